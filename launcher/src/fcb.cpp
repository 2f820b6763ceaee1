// SPDX-License-Identifier: GPL-2.0-or-later
#include "launcher/launcher.hpp"
#include "text/control.hpp"
#include "text/strings.hpp"

namespace launcher {
namespace {

using text::control::carriage_return;

// Turns the command tail text into the launcher's two default FCBs. fill_default_fcbs blanks both
// and then runs fill_field with one shared position, so the second field starts where the first
// one stopped. The text must hold a CR, since that is the byte the parser stops at; a NUL does not
// end it.
void clear_fcb(Fcb& fcb) {
    fcb.drive = 0;
    for (uint8_t& byte : fcb.name) byte = ' ';
    for (uint8_t& byte : fcb.extension) byte = ' ';
    for (uint8_t& byte : fcb.rest) byte = 0;
}

// Parses one field of the text into `fcb`: an optional drive, the name and the
// extension. False when the parse stopped at the CR.
bool fill_field(Fcb& fcb, const char*& position) {
    uint8_t byte;
    do {
        byte = next_upper_char(position);
    } while (byte == ' ');
    if (byte == carriage_return) return false;
    if (*position == ':') {
        // 'A' is 41h, so "a:" gives 1 and "b:" gives 2, while 0 stays for no drive.
        fcb.drive = static_cast<uint8_t>(byte - 0x40);
        ++position;
        byte = next_upper_char(position);
    }

    uint8_t stored = 0;
    for (;; byte = next_upper_char(position)) {
        if (byte == ' ') return true;
        if (byte == carriage_return) return false;
        if (byte == '.') break;
        if (stored < sizeof fcb.name) fcb.name[stored++] = byte;
    }
    stored = 0;
    for (;;) {
        byte = next_upper_char(position);
        if (byte == ' ') return true;
        if (byte == carriage_return) return false;
        if (stored < sizeof fcb.extension) fcb.extension[stored++] = byte;
    }
}

}  // namespace

uint8_t next_upper_char(const char*& position) {
    return static_cast<uint8_t>(text::upper(*position++));
}

void fill_default_fcbs(Launcher& launcher, const char* tail_text) {
    clear_fcb(launcher.first_fcb);
    clear_fcb(launcher.second_fcb);
    const char* position = tail_text;
    // After the CR the position is already behind the text, so the second FCB stays blank.
    if (fill_field(launcher.first_fcb, position)) fill_field(launcher.second_fcb, position);
}

}  // namespace launcher
