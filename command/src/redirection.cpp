// SPDX-License-Identifier: GPL-2.0-or-later
// Redirection and pipes: "<", ">" and ">>" taken out of a command's line
// and carried out by duplicating handles 0 and 1 onto files opened through
// the drives, restored after the command; "|" through pipe files in the
// TEMP folder (else the current directory), one command after the other as
// DOS runs them, the files deleted once the line is done.
#include "commands.hpp"
#include "output.hpp"

namespace command {
namespace {

constexpr uint16_t no_handle = 0xFFFF;

bool ends_name(char c) {
    return c == 0 || is_blank(c) || c == '<' || c == '>' || c == '|';
}

// Devices that a PC without printer or serial ports does not have.
bool is_absent_device(const char* path) {
    const char* name = path + text::name_start(path);
    char base[9];
    uint16_t length = 0;
    for (; name[length] != 0 && name[length] != '.' && length < 8; ++length)
        base[length] = upper(name[length]);
    base[length] = 0;
    if (names_equal(base, "PRN") || names_equal(base, "AUX")) return true;
    if (length == 4 && base[3] >= '1' && base[3] <= '4')
        return (base[0] == 'L' && base[1] == 'P' && base[2] == 'T') ||
               (base[0] == 'C' && base[1] == 'O' && base[2] == 'M');
    return false;
}

// Takes the name after a redirection sign at `c` into `name`; gives the
// position after it.
char* take_name(char* c, char* name) {
    while (is_blank(*c)) ++c;
    uint16_t length = 0;
    for (; !ends_name(*c); ++c) {
        if (length + 1 < path_size) name[length++] = *c;
    }
    name[length] = 0;
    return c;
}

bool open_output(CommandData& data, const Redirection& redirection, uint16_t& handle) {
    platform::DosFiles& files = *data.handles;
    if (redirection.append &&
        files.open_file(redirection.output, platform::open_mode::write, handle)) {
        uint32_t position = 0;
        files.seek_file(handle, platform::seek_origin::end, 0, position);
        return true;
    }
    return files.create_file(redirection.output, handle);
}

// "Not ready error writing device PRN", and DOS's question about it.
void device_not_ready(CommandData& data, const char* path) {
    write_text(data, "Not ready error writing device ");
    for (const char* c = path + text::name_start(path); *c != 0 && *c != '.'; ++c)
        write_char(data, upper(*c));
    new_line(data);
    write_text(data, "Abort, Retry, Ignore, Fail?");
    const char key = read_input_key(data).character;
    if (static_cast<uint8_t>(key) >= 0x20) write_char(data, key);
    new_line(data);
}

}  // namespace

bool take_redirections(char* line, Redirection& redirection) {
    char* out = line;
    for (char* c = line; *c != 0;) {
        if (*c == '<') {
            c = take_name(c + 1, redirection.input);
            if (redirection.input[0] == 0) return false;
        } else if (*c == '>') {
            redirection.append = c[1] == '>';
            c = take_name(c + (redirection.append ? 2 : 1), redirection.output);
            if (redirection.output[0] == 0) return false;
        } else {
            *out++ = *c++;
        }
    }
    *out = 0;
    return true;
}

bool redirect(CommandData& data, Redirection& redirection) {
    platform::DosFiles& files = *data.handles;
    platform::DosShell& shell = *data.shell;
    redirection.saved_input = no_handle;
    redirection.saved_output = no_handle;
    uint16_t handle = 0;
    if (redirection.input[0] != 0) {
        if (!files.open_file(redirection.input, platform::open_mode::read, handle)) {
            write_line(data, "File not found");
            return false;
        }
        // Without a copy of the old handle 0 it could not come back.
        if (!shell.duplicate(0, redirection.saved_input)) {
            redirection.saved_input = no_handle;
            files.close_file(handle);
            write_line(data, "Too many open files");
            return false;
        }
        shell.force_duplicate_handle(handle, 0);
        files.close_file(handle);
    }
    if (redirection.output[0] != 0) {
        if (is_absent_device(redirection.output)) {
            device_not_ready(data, redirection.output);
            restore(data, redirection);
            return false;
        }
        if (!open_output(data, redirection, handle)) {
            write_line(data, "File creation error");
            restore(data, redirection);
            return false;
        }
        if (!shell.duplicate(1, redirection.saved_output)) {
            redirection.saved_output = no_handle;
            files.close_file(handle);
            restore(data, redirection);
            write_line(data, "Too many open files");
            return false;
        }
        shell.force_duplicate_handle(handle, 1);
        files.close_file(handle);
    }
    return true;
}

void restore(CommandData& data, Redirection& redirection) {
    for (uint16_t standard = 0; standard < 2; ++standard) {
        uint16_t& saved = standard == 0 ? redirection.saved_input : redirection.saved_output;
        if (saved == no_handle) continue;
        data.shell->force_duplicate_handle(saved, standard);
        data.handles->close_file(saved);
        saved = no_handle;
    }
    redirection.input[0] = 0;
    redirection.output[0] = 0;
}

// A pipe file in the TEMP folder or, without one, the current directory.
bool make_pipe_file(CommandData& data, char* path) {
    path[0] = 0;
    if (get_variable(data, "TEMP", path, pipe_path_size - 14) && path[0] != 0) {
        const uint16_t length = text_length(path);
        if (path[length - 1] != '\\' && path[length - 1] != ':') {
            path[length] = '\\';
            path[length + 1] = 0;
        }
    }
    uint16_t handle = 0;
    if (!data.shell->create_pipe_file(path, handle)) {
        path[0] = 0;
        if (!data.shell->create_pipe_file(path, handle)) return false;
    }
    data.handles->close_file(handle);
    return true;
}

void delete_pipe_files(CommandData& data) {
    for (char* path : data.pipe_files) {
        if (path[0] != 0) data.handles->delete_file(path);
        path[0] = 0;
    }
}

}  // namespace command
