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
    kept,  // the return code of the command it carried out stands
};

// `arguments` is the rest of the line after the command word.
using Handler = Outcome (*)(CommandData& data, const char* arguments);

namespace handlers {
Outcome break_command(CommandData& data, const char* arguments);
Outcome call(CommandData& data, const char* arguments);
Outcome cd(CommandData& data, const char* arguments);
Outcome cls(CommandData& data, const char* arguments);
Outcome copy(CommandData& data, const char* arguments);
Outcome date(CommandData& data, const char* arguments);
Outcome del(CommandData& data, const char* arguments);
Outcome dir(CommandData& data, const char* arguments);
Outcome echo(CommandData& data, const char* arguments);
Outcome exit(CommandData& data, const char* arguments);
Outcome for_command(CommandData& data, const char* arguments);
Outcome goto_label(CommandData& data, const char* arguments);
Outcome help(CommandData& data, const char* arguments);
Outcome if_command(CommandData& data, const char* arguments);
Outcome md(CommandData& data, const char* arguments);
Outcome path(CommandData& data, const char* arguments);
Outcome pause(CommandData& data, const char* arguments);
Outcome prompt(CommandData& data, const char* arguments);
Outcome rd(CommandData& data, const char* arguments);
Outcome rem(CommandData& data, const char* arguments);
Outcome ren(CommandData& data, const char* arguments);
Outcome set(CommandData& data, const char* arguments);
Outcome shift(CommandData& data, const char* arguments);
Outcome time(CommandData& data, const char* arguments);
Outcome truename(CommandData& data, const char* arguments);
Outcome type(CommandData& data, const char* arguments);
Outcome ver(CommandData& data, const char* arguments);
Outcome verify(CommandData& data, const char* arguments);
Outcome vol(CommandData& data, const char* arguments);
}  // namespace handlers

struct CommandEntry {
    const char* name;
    const char* alias;  // or null
    Handler handler;
    const char* summary;  // one line: what the command does
    const char* syntax;   // its arguments, behind the name
};

inline constexpr CommandEntry command_table[] = {
    {"BREAK", nullptr, handlers::break_command, "Shows or sets extended Ctrl-C checking.",
     "[ON | OFF]"},
    {"CALL", nullptr, handlers::call, "Runs a batch file from another one and comes back.",
     "[drive:][path]filename [batch-parameters]"},
    {"CD", "CHDIR", handlers::cd, "Shows or changes the current directory.", "[drive:][path]"},
    {"CLS", nullptr, handlers::cls, "Clears the screen.", ""},
    {"COPY", nullptr, handlers::copy, "Copies one or more files to another place.",
     "[/A | /B] source [+ source [+ ...]] [destination] [/V] [/Y | /-Y]"},
    {"DATE", nullptr, handlers::date, "Shows the date.", "[date]"},
    {"DEL", "ERASE", handlers::del, "Deletes one or more files.", "[drive:][path]filename [/P]"},
    {"DIR", nullptr, handlers::dir, "Lists the files and subdirectories of a directory.",
     "[drive:][path][filename] [/P] [/W] [/A[attribs]] [/O[order]] [/S] [/B] [/L]"},
    {"ECHO", nullptr, handlers::echo, "Shows a message, or switches command echoing on or off.",
     "[ON | OFF | message]"},
    {"EXIT", nullptr, handlers::exit, "Ends the command interpreter with a return code.", "[code]"},
    {"FOR", nullptr, handlers::for_command, "Runs a command for each file of a set.",
     "%variable IN (set) DO command"},
    {"GOTO", nullptr, handlers::goto_label, "Goes on at a labelled line of a batch file.", "label"},
    {"HELP", nullptr, handlers::help, "Lists the commands, or shows what one of them does.",
     "[command]"},
    {"IF", nullptr, handlers::if_command, "Runs a command when a condition holds.",
     "[NOT] ERRORLEVEL number | [NOT] string1==string2 | [NOT] EXIST file  command"},
    {"MD", "MKDIR", handlers::md, "Makes a directory.", "[drive:]path"},
    {"PATH", nullptr, handlers::path, "Shows or sets where programs are searched for.",
     "[[drive:]path[;...]] | ;"},
    {"PAUSE", nullptr, handlers::pause, "Waits for a key.", ""},
    {"PROMPT", nullptr, handlers::prompt, "Changes the prompt.", "[text]"},
    {"RD", "RMDIR", handlers::rd, "Removes an empty directory.", "[drive:]path"},
    {"REM", nullptr, handlers::rem, "Marks a remark in a batch file.", "[comment]"},
    {"REN", "RENAME", handlers::ren, "Renames a file or files.",
     "[drive:][path]filename1 filename2"},
    {"SET", nullptr, handlers::set, "Shows, sets or removes environment variables.",
     "[variable=[string]]"},
    {"SHIFT", nullptr, handlers::shift, "Moves a batch file's parameters down by one.", ""},
    {"TIME", nullptr, handlers::time, "Shows the time.", "[time]"},
    {"TRUENAME", nullptr, handlers::truename, "Shows the full path of a file or directory.",
     "[drive:][path][filename]"},
    {"TYPE", nullptr, handlers::type, "Shows the contents of a text file.",
     "[drive:][path]filename"},
    {"VER", nullptr, handlers::ver, "Shows the DOS version.", ""},
    {"VERIFY", nullptr, handlers::verify, "Shows or sets whether writes are verified.",
     "[ON | OFF]"},
    {"VOL", nullptr, handlers::vol, "Shows a drive's volume label.", "[drive:]"},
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
