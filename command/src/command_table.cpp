// SPDX-License-Identifier: GPL-2.0-or-later
// Looking commands up in the table, and the help it holds.
#include "commands.hpp"
#include "output.hpp"

namespace command {

// Tries each entry's name, then its alias, so RENAME gives the REN entry. The pointer refers to
// the constant table and stays valid.
const CommandEntry* find_command(const char* word) {
    for (const CommandEntry& entry : command_table) {
        if (names_equal(word, entry.name)) return &entry;
        if (entry.alias != nullptr && names_equal(word, entry.alias)) return &entry;
    }
    return nullptr;
}

// Finds the two characters anywhere in the text, even inside a word: "a/?b" counts. Reading `c[1]`
// stays within the string, since `c[0]` is not its ending NUL.
bool asks_for_help(const char* arguments) {
    for (const char* c = arguments; c[0] != 0; ++c) {
        if (c[0] == '/' && c[1] == '?') return true;
    }
    return false;
}

namespace {

void write_syntax(CommandData& data, const char* name, const char* syntax) {
    write_text(data, name);
    // CLS and VER have an empty syntax and get no trailing blank.
    if (syntax[0] != 0) write_char(data, ' ');
    write_line(data, syntax);
}

}  // namespace

void write_command_help(CommandData& data, const CommandEntry& entry) {
    write_line(data, entry.summary);
    new_line(data);
    write_syntax(data, entry.name, entry.syntax);
    if (entry.alias != nullptr) write_syntax(data, entry.alias, entry.syntax);
}

namespace handlers {

// Only the first argument is looked up; what follows it is ignored. Without one, the whole table
// is listed.
Outcome help(CommandData& data, const char* arguments) {
    const char* position = arguments;
    if (next_argument(position, data.argument)) {
        const CommandEntry* entry = find_command(data.argument);
        if (entry == nullptr) {
            write_text(data, "Help not available for this command - ");
            write_line(data, data.argument);
            return Outcome::failed;
        }
        write_command_help(data, *entry);
        return Outcome::done;
    }
    for (const CommandEntry& entry : command_table) {
        uint16_t width = text_length(entry.name);
        write_text(data, entry.name);
        if (entry.alias != nullptr) {
            write_text(data, ", ");
            write_text(data, entry.alias);
            // The 2 counts the comma and blank: "REN, RENAME" is 3 + 2 + 6 = 11 wide, leaving two
            // blanks to reach column 13. The table's static_assert guarantees at least two for
            // each entry.
            width = static_cast<uint16_t>(width + 2 + text_length(entry.alias));
        }
        for (; width < help_name_width; ++width) write_char(data, ' ');
        write_line(data, entry.summary);
    }
    new_line(data);
    write_line(data, "A drive letter and a colon (D:) makes that drive the current one.");
    write_line(data, "Any other command is run as a program, from the current directory or PATH.");
    write_line(data, "HELP and a command, or the command and /?, shows what it does.");
    return Outcome::done;
}

}  // namespace handlers
}  // namespace command
