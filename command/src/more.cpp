// SPDX-License-Identifier: GPL-2.0-or-later
#include "command/more.hpp"

#include "platform/dos_files.hpp"
#include "text/control.hpp"

namespace command {
namespace {

using text::control::ctrl_c;
using text::control::end_of_file;

constexpr uint16_t columns = 80;
// A screen less the row of the pause.
constexpr uint16_t rows_per_screen = 24;
constexpr uint16_t standard_input = 0;
constexpr uint16_t standard_output = 1;

void write(MoreData& data, const char* text, uint16_t count) {
    uint16_t done = 0;
    data.shell->files().write_file(standard_output, text, count, done);
}

// "-- More --" and a key; false when Ctrl-C ends the showing. Once the keys
// have run out there is no pause any more.
bool pause(MoreData& data) {
    data.rows = 0;
    if (!data.pausing) return true;
    write(data, "-- More --", 10);
    const uint8_t key = data.shell->read_console_key();
    if (key == 0) (void)data.shell->read_console_key();  // an extended key's scan code
    if (key == ctrl_c) {
        write(data, "^C\r\n", 4);
        return false;
    }
    if (key == end_of_file && data.shell->input_ended()) data.pausing = false;
    write(data, "\r\n", 2);
    return true;
}

// Moves the column and row on past `c`; true when a screen is full.
bool fills_screen(MoreData& data, char c) {
    if (c == '\n') {
        data.column = 0;
        ++data.rows;
    } else if (c == '\r') {
        data.column = 0;
    } else if (c == '\t') {
        data.column = static_cast<uint16_t>((data.column / 8 + 1) * 8);
    } else if (c != '\b') {
        ++data.column;
    }
    if (data.column >= columns) {
        data.column = 0;
        ++data.rows;
    }
    return data.rows >= rows_per_screen;
}

// Shows the open `handle` to its end or its Ctrl-Z.
void show(MoreData& data, uint16_t handle) {
    platform::DosFiles& files = data.shell->files();
    uint16_t done = 0;
    while (files.read_file(handle, data.buffer, sizeof data.buffer, done) && done > 0) {
        uint16_t start = 0;
        for (uint16_t i = 0; i < done; ++i) {
            if (data.buffer[i] == end_of_file) {
                write(data, data.buffer + start, static_cast<uint16_t>(i - start));
                return;
            }
            if (!fills_screen(data, data.buffer[i])) continue;
            write(data, data.buffer + start, static_cast<uint16_t>(i + 1 - start));
            start = static_cast<uint16_t>(i + 1);
            if (!pause(data)) return;
        }
        write(data, data.buffer + start, static_cast<uint16_t>(done - start));
    }
}

}  // namespace

uint8_t more_main(MoreData& data) {
    platform::DosFiles& files = data.shell->files();
    files.command_tail(data.tail);
    const char* name = data.tail;
    while (*name == ' ' || *name == '\t') ++name;
    char* end = const_cast<char*>(name);
    while (*end != 0 && *end != ' ' && *end != '\t') ++end;
    *end = 0;
    data.pausing = true;
    if (*name == 0) {
        show(data, standard_input);
        return 0;
    }
    uint16_t handle = 0;
    if (!files.open_file(name, platform::open_mode::read, handle)) {
        const char message[] = "File not found - ";
        write(data, message, sizeof message - 1);
        uint16_t length = 0;
        while (name[length] != 0) ++length;
        write(data, name, length);
        write(data, "\r\n", 2);
        return 1;
    }
    show(data, handle);
    files.close_file(handle);
    return 0;
}

}  // namespace command
