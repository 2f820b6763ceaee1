// SPDX-License-Identifier: GPL-2.0-or-later
#include "command/command.hpp"
#include "commands.hpp"
#include "output.hpp"

namespace command {
namespace {

using platform::far_add;
using platform::far_get;

// Copies the program's command tail into `line`, NUL-terminated.
void take_command_tail(CommandData& data) {
    platform::Dos& dos = *data.area.dos;
    const platform::ProgramPrefix prefix(dos.far_address(dos.program_layout().psp_segment, 0));
    uint8_t count = prefix.tail_count();
    if (count > max_line_length) count = max_line_length;
    uint16_t length = 0;
    for (; length < count; ++length) {
        const char c = static_cast<char>(far_get(far_add(prefix.tail_text(), length)));
        if (c == carriage_return) break;
        data.line[length] = c;
    }
    data.line[length] = 0;
}

void write_prompt(CommandData& data) {
    write_current_directory(data, static_cast<uint8_t>('A' + data.shell->current_drive()));
    write_char(data, '>');
}

bool is_drive_change(const char* word, uint16_t length) {
    return length == 2 && word[1] == ':';
}

Outcome change_drive(CommandData& data, char letter) {
    platform::Dos& dos = *data.area.dos;
    const uint8_t drive = static_cast<uint8_t>(upper(letter) - 'A');
    dos.select_drive(drive);
    if (data.shell->current_drive() == drive) return Outcome::done;
    write_line(data, "Invalid drive specification");
    return Outcome::failed;
}

// The command word ends at a blank or a slash ("dir/w" is DIR with /W); it
// is copied into `program_name`. Gives where the arguments begin.
const char* take_command_word(CommandData& data, const char* position, uint16_t& length) {
    length = 0;
    while (position[length] != 0 && !is_blank(position[length]) && position[length] != '/') {
        data.program_name[length] = position[length];
        ++length;
    }
    data.program_name[length] = 0;
    return position + length;
}

bool record(CommandData& data, Outcome outcome) {
    if (outcome == Outcome::exit) return false;
    data.return_code = outcome == Outcome::done ? return_code::success : return_code::failed;
    return true;
}

// COMMAND /?: the interpreter's own help, in the form of each command's.
void write_interpreter_help(CommandData& data) {
    write_line(data, "Starts the command interpreter.");
    new_line(data);
    write_line(data, "COMMAND [/C command]");
    new_line(data);
    write_line(data, "  /C command  Carries out the command, then ends with its return code.");
    write_line(data, "Without /C it reads commands at the prompt until EXIT or the end of the");
    write_line(data, "input. HELP lists the commands.");
}

}  // namespace

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

bool next_argument(const char*& position, char* out) {
    while (is_blank(*position)) ++position;
    if (*position == 0) return false;
    uint16_t length = 0;
    out[length++] = *position++;
    while (*position != 0 && !is_blank(*position) && *position != '/') out[length++] = *position++;
    out[length] = 0;
    return true;
}

void bind(CommandData& data, platform::Dos& dos, platform::DosShell& shell) {
    data.area.dos = &dos;
    data.shell = &shell;
    data.console.dos = &dos;
    data.console.output_mode = console::dos_mode;
    data.files.area = &data.area;
    data.launcher.area = &data.area;
    data.program_search.data = &data;
    data.launcher.load_failures = &data.program_search;
    // Keep only the interpreter's own memory, as the installer does at start-up,
    // so that the programs it runs can be loaded; a child may hold all of it.
    launcher::take_own_memory_and_environment(data.launcher);
    data.return_code = return_code::success;
    data.echo_off = false;
}

bool execute_line(CommandData& data) {
    const char* position = data.line;
    while (is_blank(*position)) ++position;
    // A leading '@' keeps the line from being echoed; the prompt echoes each
    // key as it is typed, so here it is only taken off.
    if (*position == '@') ++position;
    while (is_blank(*position)) ++position;
    if (*position == 0) return true;
    uint16_t length = 0;
    const char* arguments = take_command_word(data, position, length);
    if (is_drive_change(data.program_name, length))
        return record(data, change_drive(data, data.program_name[0]));
    const CommandEntry* entry = find_command(data.program_name);
    if (entry == nullptr) {
        run_external(data, arguments);
        return true;
    }
    if (asks_for_help(arguments)) {
        write_command_help(data, *entry);
        return record(data, Outcome::done);
    }
    return record(data, entry->handler(data, arguments));
}

uint8_t command_main(CommandData& data) {
    take_command_tail(data);
    const char* position = data.line;
    while (is_blank(*position)) ++position;
    if (position[0] == '/' && position[1] == '?') {
        write_interpreter_help(data);
        return return_code::success;
    }
    if (position[0] == '/' && upper(position[1]) == 'C') {
        // Move the command to the start of the line and carry it out.
        char* destination = data.line;
        for (const char* source = position + 2;; ++source) {
            *destination++ = *source;
            if (*source == 0) break;
        }
        execute_line(data);
        // The user broke off the program: so is the command carried out.
        if (data.ended_by_break) data.shell->end_by_break();
        return data.return_code;
    }
    for (;;) {
        if (!data.echo_off) {
            new_line(data);
            write_prompt(data);
        }
        read_line(data);
        if (!execute_line(data) || data.editor.input_ended) break;
    }
    return data.return_code;
}

}  // namespace command
