// SPDX-License-Identifier: GPL-2.0-or-later
#include "unpack/console.hpp"

#include "text/control.hpp"
#include "text/strings.hpp"

namespace unpack {

void write_text(platform::DosFiles& files, const char* text) {
    const uint16_t count = text::text_length(text);
    if (count != 0) files.write_output(text, count);
}

void write_line(platform::DosFiles& files, const char* first, const char* second,
                const char* third) {
    write_text(files, first);
    write_text(files, second);
    write_text(files, third);
    write_text(files, "\r\n");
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
    write_line(files, "N");
    return false;
}

}  // namespace unpack
