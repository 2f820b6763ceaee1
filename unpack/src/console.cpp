// SPDX-License-Identifier: GPL-2.0-or-later
#include "unpack/console.hpp"

#include "text/control.hpp"
#include "text/strings.hpp"

namespace unpack {

namespace {

// Puts text on standard output and reads a yes or no from standard input. write_text does the
// escaping for the other writers; only the CR LF of write_line goes out directly, as write_text
// would show it as ^M^J.
bool is_control(char c) {
    return static_cast<uint8_t>(c) < 0x20 || c == text::control::del;
}

// A control byte as ^ and the character 40h above it (^[ for ESC, ^? for 7Fh).
void write_escaped(platform::DosFiles& files, char c) {
    // Flipping bit 40h serves both cases: 1Bh gives 5Bh, and 7Fh gives 3Fh, where adding 40h would
    // give BFh.
    const char shown[2] = {'^', static_cast<char>(c ^ 0x40)};
    files.write_output(shown, 2);
}

}  // namespace

void write_text(platform::DosFiles& files, const char* text) {
    while (*text != 0) {
        uint16_t run = 0;
        while (text[run] != 0 && !is_control(text[run])) ++run;
        // Plain bytes go out as one run, so "AB", ESC, "C" takes three writes: "AB", "^[" and "C".
        if (run != 0) files.write_output(text, run);
        text += run;
        if (*text != 0) write_escaped(files, *text++);
    }
}

void write_line(platform::DosFiles& files, const char* first, const char* second,
                const char* third) {
    write_text(files, first);
    write_text(files, second);
    write_text(files, third);
    files.write_output("\r\n", 2);
}

void write_number(platform::DosFiles& files, uint16_t value) {
    char digits[text::decimal_size];
    write_text(files, text::decimal_text(value, digits, false));
}

namespace {

using text::control::ctrl_c;
using text::control::end_of_file;
using text::control::escape;
constexpr uint8_t max_other_bytes = 64;

}  // namespace

bool ask_yes_no(platform::DosFiles& files, const char* question, const char* subject) {
    write_text(files, question);
    write_text(files, subject);
    write_text(files, " (Y/N)? ");
    uint8_t key = 0;
    for (uint8_t others = 0; others < max_other_bytes && files.read_input(key); ++others) {
        if (key == 'y' || key == 'Y') {
            write_line(files, "Y");
            return true;
        }
        if (key == 'n' || key == 'N' || key == end_of_file || key == escape || key == ctrl_c) {
            break;
        }
    }
    // Reached on a no, on failed input and after 64 other bytes.
    write_line(files, "N");
    return false;
}

}  // namespace unpack
