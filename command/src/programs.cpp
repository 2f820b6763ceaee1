// SPDX-License-Identifier: GPL-2.0-or-later
// Running a program: the search that ends at the first program found, and
// what the interpreter says when it is not there or cannot be loaded.
#include "commands.hpp"
#include "output.hpp"

namespace command {
namespace {

// The codes of DOS's errors that the search tells apart.
namespace dos_error {
constexpr uint16_t file_not_found = 0x02;
constexpr uint16_t path_not_found = 0x03;
constexpr uint16_t access_denied = 0x05;
constexpr uint16_t not_enough_memory = 0x08;
constexpr uint16_t invalid_format = 0x0B;
constexpr uint16_t invalid_drive = 0x0F;
}  // namespace dos_error

// The high byte of 4Dh's word for a program that DOS's break ended.
constexpr uint16_t break_end = 1;

// No file of that name at that place: a PATH entry may name a directory or
// drive that is not there.
bool nothing_there(uint16_t error) {
    return error == dos_error::file_not_found || error == dos_error::path_not_found ||
           error == dos_error::invalid_drive;
}

void copy_path(char* destination, const char* path, uint16_t size) {
    uint16_t i = 0;
    for (; i + 1 < size && path[i] != 0; ++i) destination[i] = path[i];
    destination[i] = 0;
}

// "Access denied - C:\BIN\TOOL.COM": what DOS says for the error, and the
// program's path.
void write_load_failure(CommandData& data) {
    switch (data.load_error) {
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
            write_number(data, data.load_error, 0);
            break;
    }
    write_text(data, " - ");
    write_line(data, data.program_path);
}

}  // namespace

bool ProgramSearch::ends_search(const char* path) {
    // Taken at once: the directory probe below is a DOS call of its own.
    const uint16_t error = data->shell->last_error();
    if (nothing_there(error)) return false;
    if (error == dos_error::access_denied && filecmd::names_directory(data->files, path))
        return false;
    data->load_error = error;
    copy_path(data->program_path, path, sizeof data->program_path);
    return true;
}

void run_external(CommandData& data, const char* arguments) {
    const uint16_t length = text_length(arguments);
    // The tail text, its CR and its NUL behind the transfer area's count byte.
    const bool fits = length + 2 <= static_cast<uint16_t>(sizeof data.area.transfer_area - 1);
    char* tail = reinterpret_cast<char*>(data.area.transfer_area + 1);
    if (fits) {
        for (uint16_t i = 0; i < length; ++i) tail[i] = arguments[i];
        tail[length] = carriage_return;
        tail[length + 1] = 0;
    }
    data.ended_by_break = false;
    if (fits && launcher::run_program(data.launcher, data.program_name, tail)) {
        data.return_code = static_cast<uint8_t>(data.area.status_word & 0xFF);
        data.ended_by_break = (data.area.status_word >> 8) == break_end;
    } else if (fits && data.launcher.search_ended) {
        write_load_failure(data);
        data.return_code = return_code::not_loaded;
    } else {
        write_line(data, "Bad command or file name");
        data.return_code = return_code::not_found;
    }
}

}  // namespace command
