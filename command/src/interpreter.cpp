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

bool ends_command_word(char c) {
    return c == 0 || is_blank(c) || c == '/' || c == ',' || c == ';' || c == '=' || c == '+';
}

// The command word ends at a blank or a slash ("dir/w" is DIR with /W); it
// is copied into `program_name`. An internal command's name followed by a
// dot or a backslash ends there too ("cd..", "cd\", "echo."). Gives where
// the arguments begin.
const char* take_command_word(CommandData& data, const char* position, uint16_t& length) {
    length = 0;
    while (!ends_command_word(position[length]) && length + 1 < line_size) {
        data.program_name[length] = position[length];
        ++length;
    }
    data.program_name[length] = 0;
    if (find_command(data.program_name) != nullptr) return position + length;
    for (uint16_t end = 1; end < length; ++end) {
        const char c = data.program_name[end];
        if (c != '.' && c != '\\' && c != '"') continue;
        data.program_name[end] = 0;
        if (find_command(data.program_name) != nullptr) {
            length = end;
            return position + end;
        }
        data.program_name[end] = c;
    }
    return position + length;
}

bool record(CommandData& data, Outcome outcome) {
    if (outcome == Outcome::exit) return false;
    if (outcome == Outcome::kept) return true;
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

void copy_text(char* destination, const char* source, uint16_t size) {
    uint16_t i = 0;
    for (; source[i] != 0 && i + 1 < size; ++i) destination[i] = source[i];
    destination[i] = 0;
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
    data.handles = &shell.files();
    data.console.dos = &dos;
    data.console.output_mode = console::dos_mode;
    data.files.area = &data.area;
    data.launcher.area = &data.area;
    // Keep only the interpreter's own memory, as the installer does at start-up,
    // so that the programs it runs can be loaded; a child may hold all of it.
    launcher::take_own_memory_and_environment(data.launcher);
    take_environment(data);
    data.return_code = return_code::success;
    data.echo_off = false;
}

bool execute_command(CommandData& data) {
    const char* position = data.line;
    while (is_blank(*position)) ++position;
    // A leading '@' keeps a batch file's line from being echoed; here it is
    // only taken off.
    if (*position == '@') ++position;
    while (is_blank(*position)) ++position;
    if (*position == 0) return true;
    uint16_t length = 0;
    const char* arguments = take_command_word(data, position, length);
    if (is_drive_change(data.program_name, length))
        return record(data, change_drive(data, data.program_name[0]));
    const CommandEntry* entry = find_command(data.program_name);
    if (entry == nullptr) {
        run_external(data, arguments, data.calling);
        if (data.ended_by_break) ask_terminate_batch(data);
        return true;
    }
    if (asks_for_help(arguments)) {
        write_command_help(data, *entry);
        return record(data, Outcome::done);
    }
    return record(data, entry->handler(data, arguments));
}

namespace {

// Whether the command word of `line` is FOR, whose redirection belongs to
// each run of its command.
bool is_for(const char* line) {
    while (is_blank(*line) || *line == '@') ++line;
    return upper(line[0]) == 'F' && upper(line[1]) == 'O' && upper(line[2]) == 'R' &&
           is_blank(line[3]);
}

// One command of a line, with its own redirection and a pipe's files.
bool execute_segment(CommandData& data, const char* pipe_input, const char* pipe_output) {
    Redirection redirection;
    redirection.input[0] = 0;
    redirection.output[0] = 0;
    redirection.append = false;
    if (!is_for(data.line) && !take_redirections(data.line, redirection)) {
        write_line(data, "Syntax error");
        data.return_code = return_code::failed;
        return true;
    }
    if (redirection.input[0] == 0 && pipe_input != nullptr)
        copy_text(redirection.input, pipe_input, path_size);
    if (redirection.output[0] == 0 && pipe_output != nullptr) {
        copy_text(redirection.output, pipe_output, path_size);
        redirection.append = false;
    }
    if (!redirect(data, redirection)) {
        data.return_code = return_code::failed;
        return true;
    }
    const bool going_on = execute_command(data);
    restore(data, redirection);
    return going_on;
}

// The first '|' at or after `from`, or the end.
uint16_t pipe_at(const char* line, uint16_t from) {
    while (line[from] != 0 && line[from] != '|') ++from;
    return from;
}

}  // namespace

bool execute_line(CommandData& data) {
    if (data.line[pipe_at(data.line, 0)] == 0) return execute_segment(data, nullptr, nullptr);
    copy_text(data.pipeline, data.line, line_size);
    bool going_on = true;
    const char* input = nullptr;
    uint16_t start = 0;
    for (uint16_t stage = 0;; ++stage) {
        const uint16_t end = pipe_at(data.pipeline, start);
        const bool last = data.pipeline[end] == 0;
        uint16_t i = 0;
        for (; start + i < end; ++i) data.line[i] = data.pipeline[start + i];
        data.line[i] = 0;
        char* output = last ? nullptr : data.pipe_files[stage % 2];
        if (output != nullptr) {
            if (output[0] != 0) data.handles->delete_file(output);
            if (!make_pipe_file(data, output)) {
                write_line(data, "Intermediate file error during pipe");
                data.return_code = return_code::failed;
                break;
            }
        }
        data.ended_by_break = false;
        going_on = execute_segment(data, input, output);
        // A program ended by Ctrl-C ends the line.
        if (!going_on || last || data.ended_by_break) break;
        input = output;
        start = static_cast<uint16_t>(end + 1);
    }
    delete_pipe_files(data);
    return going_on;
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
        const bool going_on = execute_line(data);
        // The user broke off the program: so is the command carried out.
        if (data.ended_by_break) data.shell->end_by_break();
        if (going_on) run_batch(data);
        return data.return_code;
    }
    for (;;) {
        if (!data.echo_off) {
            new_line(data);
            write_prompt(data);
        }
        read_line(data);
        if (!execute_line(data)) break;
        // A batch file started at the prompt: its first line comes after a
        // blank one, as every command's output does.
        data.blank_line_pending = data.batch_depth > 0 && !data.echo_off;
        if (!run_batch(data) || data.editor.input_ended) break;
    }
    return data.return_code;
}

}  // namespace command
