// SPDX-License-Identifier: GPL-2.0-or-later
#include "output.hpp"

namespace command {

// The NUL is tested only after both characters matched, so it ends both names; "DIR" against
// "DIRX" already fails where NUL meets 'X'.
bool names_equal(const char* first, const char* second) {
    for (;; ++first, ++second) {
        if (upper(*first) != upper(*second)) return false;
        if (*first == 0) return true;
    }
}

void write_char(CommandData& data, char c) {
    data.area.dos->display_char(static_cast<uint8_t>(c));
}

void write_text(CommandData& data, const char* text) {
    for (; *text != 0; ++text) write_char(data, *text);
}

void new_line(CommandData& data) {
    write_char(data, '\r');
    write_char(data, '\n');
}

void write_line(CommandData& data, const char* text) {
    write_text(data, text);
    new_line(data);
}

void write_padded(CommandData& data, const char* text, uint16_t width) {
    write_text(data, text);
    // A text of `width` characters or more is written whole, with no space behind it.
    for (uint16_t length = text_length(text); length < width; ++length) write_char(data, ' ');
}

void write_number(CommandData& data, uint32_t value, uint16_t width) {
    const char* digits = text::decimal_text(value, data.number_text, true);
    // The separators count towards `width`: 1234567 takes nine characters, so a width of 10 puts
    // one space before it.
    for (uint16_t length = text_length(digits); length < width; ++length) write_char(data, ' ');
    write_text(data, digits);
}

void write_two_digits(CommandData& data, uint16_t value) {
    // Higher digits are dropped: 1994 gives "94", and 7 gives "07".
    write_char(data, static_cast<char>('0' + value / 10 % 10));
    write_char(data, static_cast<char>('0' + value % 10));
}

void write_version(CommandData& data) {
    const uint16_t version = data.shell->dos_version();
    write_text(data, "QUORLIX emulated PC, DOS version ");
    write_text(data, text::decimal_text(version & 0xFFu, data.number_text, false));
    write_char(data, '.');
    write_two_digits(data, version >> 8);
}

void write_current_directory(CommandData& data, uint8_t drive_letter) {
    // DOS counts drives from 1 here, so 'C' gives 3; the letter must be upper case.
    const uint8_t drive = static_cast<uint8_t>(drive_letter - 'A' + 1);
    // On failure the directory is emptied, so only the root, such as "C:\", is written.
    if (!data.shell->get_current_directory(drive, data.directory)) data.directory[0] = 0;
    write_char(data, static_cast<char>(drive_letter));
    write_text(data, ":\\");
    write_text(data, data.directory);
}

}  // namespace command
