// SPDX-License-Identifier: GPL-2.0-or-later
// The console device while standard input is redirected: its keyboard is
// not the redirected input but a keyboard of its own (the terminal), as on
// DOS, where `MORE < FILE` reads the file through handle 0 and the keypress
// from CON through handle 2.
#include <algorithm>

#include "platform/emulated/kernel/machine.hpp"
#include "text/control.hpp"

namespace platform::emulated {

namespace {
constexpr uint16_t raw_bit = 0x0020;
constexpr size_t longest_line = 126;
}  // namespace

DosResult<uint16_t> Machine::read_console_keyboard(uint8_t* buffer, uint16_t count) {
    show_before_key_read();
    uint16_t done = 0;
    uint8_t byte = 0;
    if ((console_raw_ & raw_bit) != 0) {
        // Raw: the bytes as they come, no echo, Ctrl-C among them.
        while (done < count && console_keyboard_.read_byte(byte)) buffer[done++] = byte;
        return done;
    }
    std::string line;
    while (true) {
        if (!console_keyboard_.read_byte(byte)) return uint16_t{0};  // no keyboard: the end
        if (byte == '\r') break;
        byte = break_checked(console_keyboard_.scan_code_pending(), byte);
        if (byte == 0) {
            (void)console_keyboard_.read_byte(byte);  // an extended key's scan code: no text
            continue;
        }
        if (byte == text::control::backspace) {
            if (!line.empty()) {
                line.pop_back();
                for (const uint8_t shown : {uint8_t{'\b'}, uint8_t{' '}, uint8_t{'\b'}})
                    screen_.teletype(shown);
            }
            continue;
        }
        if (line.size() < longest_line) {
            line += static_cast<char>(byte);
            screen_.teletype(byte);
        }
    }
    screen_.teletype('\r');
    screen_.teletype('\n');
    line += "\r\n";
    done = static_cast<uint16_t>(std::min<size_t>(line.size(), count));
    std::copy_n(line.begin(), done, buffer);
    return done;
}

}  // namespace platform::emulated
