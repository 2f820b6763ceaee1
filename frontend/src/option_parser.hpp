// SPDX-License-Identifier: GPL-2.0-or-later
// The command line split into the values of each long option, the
// arguments and what no option takes, by the rules the Linux programs have
// always followed (their messages and the precedence of their errors
// included): "--name value" and "--name=value"; a value is the next word
// whatever it looks like; -h alone of the short options, which may be
// followed by more (-hx is -h -x); "-" and a word that starts with "-" and
// a digit are arguments; after "--" every word is an argument.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace frontend::option_parser {

struct OptionSpec {
    const char* name;        // "--drive"
    const char* value_name;  // "LETTER=FOLDER"; nullptr for a flag
    const char* help;        // one line for --help
    bool repeatable;         // every value kept; else given once at most
};

// What a command line gave: the values of each option in the order given
// (a flag's value is "true" unless given with "="), the arguments, and the
// words no option takes, in the order given.
struct Scan {
    std::vector<std::vector<std::string>> values;  // by the index of the option
    std::vector<std::string> arguments;
    std::vector<std::string> unexpected;
};

// The words of `argv` after the program's name, against `options`, whose
// first entry is --help (also -h). Gives the message of the first error: a
// value missing at the end of the line.
std::optional<std::string> scan(int argc, const char* const* argv,
                                std::span<const OptionSpec> options, Scan& result);

// A flag's value as a truth: true, false, a letter (t, y, f, n, ...), on,
// off, yes, no, enable, disable, + and - or a number's sign; nothing for
// anything else.
std::optional<bool> flag_truth(const std::string& value);

// A value given more than once to an option that is not repeatable.
std::string given_more_than_once(const OptionSpec& option, size_t count);
// A flag's value that is no truth: every value it was given.
std::string not_a_truth(const OptionSpec& option, const std::vector<std::string>& values);
// The words no option took, the last one first.
std::string not_expected(const std::vector<std::string>& unexpected);

// The --help text: `description`, the usage line, the arguments and
// options with their help in two columns, then `footer`.
std::string help_text(const char* name, const char* description,
                      std::span<const OptionSpec> options, const char* arguments_help,
                      const std::string& footer);

}  // namespace frontend::option_parser
