// SPDX-License-Identifier: GPL-2.0-or-later
#include "console/console.hpp"

#include "text/control.hpp"

namespace console {
namespace {

using text::control::escape;
constexpr char backslash = '\\';

bool is_digit(char byte) {
    return byte >= '0' && byte <= '9';
}

// True at a backslash that begins the decimal form "\\<digits>"; `next`
// points just past the first backslash.
bool starts_decimal(const char* next) {
    return next[0] == backslash && is_digit(next[1]);
}

// `position` is at "[" or at the ";" after a parameter. Reads the parameters,
// keeping the first two, and carries out "J" with parameter 2 and "H". A final
// byte that is not acted on stays at `position` and is written as text.
void read_sequence(Console& console, const char*& position) {
    console.csi_params[0] = 1;
    console.csi_params[1] = 1;
    console.csi_write_pos = 0;
    for (;;) {
        ++position;
        if (!is_digit(*position)) break;
        const uint16_t value = read_decimal(position);
        // A third or later parameter is read and dropped: there is no room.
        if (console.csi_write_pos < 2) {
            console.csi_params[console.csi_write_pos] = value;
            ++console.csi_write_pos;
        }
        if (*position != ';') break;
    }
    platform::Dos& dos = *console.dos;
    if (*position == 'J') {
        if (console.csi_params[0] != 2) return;
        dos.set_video_mode(dos.get_video_mode());
        ++position;
    } else if (*position == 'H') {
        dos.set_cursor_position(0, static_cast<uint8_t>(console.csi_params[0] - 1),
                                static_cast<uint8_t>(console.csi_params[1] - 1));
        ++position;
    }
}

void print_bios(Console& console, const char* position) {
    for (;;) {
        uint8_t byte = static_cast<uint8_t>(*position);
        if (byte == 0) return;
        ++position;
        if (byte == escape && *position == '[') {
            read_sequence(console, position);
            continue;
        }
        if (byte == backslash) {
            if (position[0] == '#' && position[1] == '[') {
                ++position;
                read_sequence(console, position);
                continue;
            }
            if (starts_decimal(position)) {
                ++position;
                byte = static_cast<uint8_t>(read_decimal(position));
            }
        }
        console.dos->teletype_output(byte);
    }
}

void print_dos(Console& console, const char* position) {
    for (;;) {
        uint8_t byte = static_cast<uint8_t>(*position);
        if (byte == 0) return;
        ++position;
        if (byte == backslash) {
            if (*position == '#') {
                ++position;
                byte = escape;
            } else if (starts_decimal(position)) {
                ++position;
                byte = static_cast<uint8_t>(read_decimal(position));
            }
        }
        console.dos->display_char(byte);
    }
}

}  // namespace

void print_text(Console& console, const char* text) {
    if (console.output_mode == bios_mode) {
        print_bios(console, text);
    } else {
        print_dos(console, text);
    }
}

void set_bios_output(Console& console) {
    console.output_mode = bios_mode;
}
void set_dos_output(Console& console) {
    console.output_mode = dos_mode;
}
void save_output_mode(Console& console) {
    console.saved_output_mode = console.output_mode;
}
void restore_output_mode(Console& console) {
    console.output_mode = console.saved_output_mode;
}

uint16_t read_decimal(const char*& position) {
    uint16_t value = 0;
    while (is_digit(*position)) {
        value = static_cast<uint16_t>(value * 10 + (*position - '0'));
        ++position;
    }
    return value;
}

}  // namespace console
