// SPDX-License-Identifier: GPL-2.0-or-later
// The internal commands of the interpreter: names, handlers and the help
// that "/?" and HELP show, in the order HELP lists them.
#pragma once

#include <cstdint>

#include "text/strings.hpp"

namespace command {

struct CommandData;

enum class Outcome : uint8_t {
    done,
    failed,  // the message is written
    exit,
};

// `arguments` is the rest of the line after the command word.
using Handler = Outcome (*)(CommandData& data, const char* arguments);

namespace handlers {
Outcome cd(CommandData& data, const char* arguments);
Outcome cls(CommandData& data, const char* arguments);
Outcome del(CommandData& data, const char* arguments);
Outcome dir(CommandData& data, const char* arguments);
Outcome echo(CommandData& data, const char* arguments);
Outcome exit(CommandData& data, const char* arguments);
Outcome help(CommandData& data, const char* arguments);
Outcome ren(CommandData& data, const char* arguments);
Outcome ver(CommandData& data, const char* arguments);
}  // namespace handlers

struct CommandEntry {
    const char* name;
    const char* alias;  // or null
    Handler handler;
    const char* summary;  // one line: what the command does
    const char* syntax;   // its arguments, behind the name
};

inline constexpr CommandEntry command_table[] = {
    {"CD", "CHDIR", handlers::cd, "Shows or changes the current directory.", "[drive:][path]"},
    {"CLS", nullptr, handlers::cls, "Clears the screen.", ""},
    {"DEL", "ERASE", handlers::del, "Deletes one or more files.", "[drive:][path]filename"},
    {"DIR", nullptr, handlers::dir, "Lists the files and subdirectories of a directory.",
     "[drive:][path][filename] [/W] [/P]"},
    {"ECHO", nullptr, handlers::echo, "Shows a message, or switches the prompt on or off.",
     "[ON | OFF | message]"},
    {"EXIT", nullptr, handlers::exit, "Ends the command interpreter with a return code.", "[code]"},
    {"HELP", nullptr, handlers::help, "Lists the commands, or shows what one of them does.",
     "[command]"},
    {"REN", "RENAME", handlers::ren, "Renames a file or files.",
     "[drive:][path]filename1 filename2"},
    {"VER", nullptr, handlers::ver, "Shows the DOS version.", ""},
};

// The width of the names column in HELP's list: "REN, RENAME" and two blanks.
inline constexpr uint16_t help_name_width = 13;

namespace table_checks {
using text::text_length;
// Each line of HELP fits in the 80 columns of the screen, without wrapping.
constexpr bool help_lines_fit() {
    for (const CommandEntry& entry : command_table) {
        const uint16_t names =
            text_length(entry.name) + (entry.alias != nullptr ? 2 + text_length(entry.alias) : 0);
        if (names + 2 > help_name_width || help_name_width + text_length(entry.summary) > 79)
            return false;
        if (text_length(entry.alias != nullptr ? entry.alias : entry.name) + 1 +
                text_length(entry.syntax) >
            79)
            return false;
    }
    return true;
}
static_assert(help_lines_fit());
}  // namespace table_checks

// The entry whose name or alias is `word`, case aside; null when none is.
const CommandEntry* find_command(const char* word);

}  // namespace command
