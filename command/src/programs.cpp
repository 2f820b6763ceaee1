// SPDX-License-Identifier: GPL-2.0-or-later
// Running a program as DOS's COMMAND.COM finds it: a name with a directory
// only there, else the current directory and then each PATH entry; in each
// place NAME.COM, NAME.EXE and NAME.BAT, in that order, and a name given with
// any other extension is no program. The first file found is the program:
// one that cannot be loaded ends the search with what DOS says of it.
#include "commands.hpp"
#include "output.hpp"

namespace command {
namespace {

// The codes of DOS's errors that the search tells apart.
namespace dos_error {
constexpr uint16_t access_denied = 0x05;
constexpr uint16_t not_enough_memory = 0x08;
constexpr uint16_t invalid_format = 0x0B;
}  // namespace dos_error

constexpr const char* extensions[] = {".com", ".exe", ".bat"};
constexpr uint16_t batch_extension = 2;
// Child ended by DOS's break: the high byte of get child return code.
constexpr uint16_t ended_by_ctrl_c = 0x0100;

bool ends_with_extension(const char* name, const char* extension) {
    const uint16_t length = text_length(name);
    if (length < 4) return false;
    for (uint16_t i = 0; i < 4; ++i) {
        if (upper(name[length - 4 + i]) != upper(extension[i])) return false;
    }
    return true;
}

// The extension that `name` (its last part) has: -1 for none, 3 for one that
// names no program, else its index in `extensions`.
int extension_of(const char* name) {
    const char* last = name + text::name_start(name);
    bool dot = false;
    for (const char* c = last; *c != 0; ++c) dot = dot || *c == '.';
    if (!dot) return -1;
    for (int i = 0; i < 3; ++i) {
        if (ends_with_extension(last, extensions[i])) return i;
    }
    return 3;
}

// A file (no directory, no volume label) is at `path`.
bool file_there(CommandData& data, const char* path) {
    uint8_t attributes = 0;
    if (!data.handles->get_attributes(path, attributes)) return false;
    return (attributes & (platform::attribute::directory | 0x08)) == 0;
}

// Tries `directory` (empty, or ending in a backslash or colon) for the
// program; its path is left in `program_path`.
int try_place(CommandData& data, const char* directory, const char* name, int extension) {
    const uint16_t directory_length = text_length(directory);
    const uint16_t name_length = text_length(name);
    if (directory_length + name_length + 5u > sizeof data.program_path) return -1;
    char* path = data.program_path;
    for (uint16_t i = 0; i < directory_length; ++i) path[i] = directory[i];
    for (uint16_t i = 0; i <= name_length; ++i) path[directory_length + i] = name[i];
    if (extension >= 0) return file_there(data, path) ? extension : -1;
    for (int i = 0; i < 3; ++i) {
        for (uint16_t j = 0; j <= 4; ++j)
            path[directory_length + name_length + j] = extensions[i][j];
        if (file_there(data, path)) return i;
    }
    return -1;
}

// Finds the program; gives the index of its extension, or -1.
int find_program(CommandData& data, const char* name) {
    const int extension = extension_of(name);
    if (extension == 3) return -1;
    int found = try_place(data, "", name, extension);
    if (found >= 0 || text::name_start(name) != 0 || (name[0] != 0 && name[1] == ':')) return found;
    if (!get_variable(data, "PATH", data.second_argument, line_size)) return -1;
    char directory[path_size];
    for (const char* entry = data.second_argument; *entry != 0;) {
        uint16_t length = 0;
        for (; *entry != 0 && *entry != ';'; ++entry) {
            if (length + 1 < path_size) directory[length] = *entry;
            ++length;
        }
        if (*entry == ';') ++entry;
        if (length == 0 || length + 2 > path_size) continue;
        if (directory[length - 1] != '\\' && directory[length - 1] != ':')
            directory[length++] = '\\';
        directory[length] = 0;
        found = try_place(data, directory, name, extension);
        if (found >= 0) return found;
    }
    return -1;
}

// "Access denied - C:\BIN\TOOL.COM": what DOS says for the error, and the
// program's path.
void write_load_failure(CommandData& data, uint16_t error) {
    switch (error) {
        case dos_error::access_denied:
            write_text(data, "Access denied");
            break;
        case dos_error::not_enough_memory:
            write_text(data, "Program too big to fit in memory");
            break;
        case dos_error::invalid_format:
            write_text(data, "Invalid program file format");
            break;
        default:
            write_text(data, "Program cannot be loaded, DOS error ");
            write_number(data, error, 0);
            break;
    }
    write_text(data, " - ");
    write_line(data, data.program_path);
}

// Loads and runs the program at `program_path` with `arguments` as its
// tail, never more than DOS's 126 bytes.
void execute(CommandData& data, const char* arguments) {
    uint16_t length = text_length(arguments);
    if (length > max_line_length) length = max_line_length;
    uint8_t* count = data.area.transfer_area;
    char* tail = reinterpret_cast<char*>(count + 1);
    for (uint16_t i = 0; i < length; ++i) tail[i] = arguments[i];
    tail[length] = carriage_return;
    tail[length + 1] = 0;
    *count = static_cast<uint8_t>(length);
    launcher::Launcher& launcher = data.launcher;
    launcher::fill_default_fcbs(launcher, tail);
    launcher.exec_block.env_segment = data.environment;
    launcher.exec_block.command_tail = platform::far_from_near(count);
    launcher.exec_block.first_fcb = platform::far_from_near(&launcher.first_fcb);
    launcher.exec_block.second_fcb = platform::far_from_near(&launcher.second_fcb);
    platform::Dos& dos = *data.area.dos;
    if (dos.load_and_execute(data.program_path, launcher.exec_block, launcher.saved_stack)) {
        const uint16_t status = dos.child_return_code();
        data.return_code = static_cast<uint8_t>(status & 0xFF);
        data.errorlevel = data.return_code;
        data.ended_by_break = (status & 0xFF00) == ended_by_ctrl_c;
        return;
    }
    write_load_failure(data, data.shell->last_error());
    data.return_code = return_code::not_loaded;
}

}  // namespace

void run_external(CommandData& data, const char* arguments, bool call) {
    data.ended_by_break = false;
    const int found = find_program(data, data.program_name);
    if (found == static_cast<int>(batch_extension)) {
        start_batch(data, arguments, call);
        return;
    }
    if (found < 0) {
        write_line(data, "Bad command or file name");
        data.return_code = return_code::not_found;
        return;
    }
    execute(data, arguments);
}

}  // namespace command
