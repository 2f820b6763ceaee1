// SPDX-License-Identifier: GPL-2.0-or-later
// The options of the Linux programs as --help lists them.
#pragma once

#include <cstddef>
#include <span>
#include <string>

namespace frontend {

struct OptionRow {
    const char* name;        // "drive", as getopt_long matches it
    const char* value_name;  // "LETTER=FOLDER"; nullptr for an option without a value
    const char* help;        // one line for --help
    bool repeatable;         // every value kept; else given once at most
};

// The width of every line of --help.
inline constexpr size_t help_width = 80;

// `words` filled into lines of help_width columns, each behind `indent`
// blanks and ended by a line end.
std::string wrapped(const std::string& words, size_t indent);

// The --help text: `description`, the usage line, the arguments and the
// options with their help in two columns (the first option, --help, also
// as -h), how options are written, then `footer`.
std::string help_text(const char* name, const char* description, std::span<const OptionRow> options,
                      const char* arguments_help, const std::string& footer);

}  // namespace frontend
