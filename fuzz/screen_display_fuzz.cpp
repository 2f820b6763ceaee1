// SPDX-License-Identifier: GPL-2.0-or-later
// A program's screen, from arbitrary bytes, shown on a terminal. Input: the
// video state of the BIOS data (0040:0049 on, 66 bytes), video memory, then
// a list of operations (teletype, set mode, font, page, cursor, shape,
// blink, scroll, repeated cells) of four bytes each. Whatever they are, no
// service writes outside the BIOS data and video memory, the cursor stays
// on the screen, and the terminal gets only the mirror's own sequences: an
// escape is always a CSI of digits and semicolons ended by a letter, and no
// other byte below 20h but the bell, CR and LF goes out.
#include <unistd.h>

#include <cstring>
#include <vector>

#include "fuzz_support.hpp"
#include "platform/emulated/devices/screen.hpp"
#include "platform/host/terminal.hpp"

namespace {

using platform::emulated::Screen;
using platform::host::TerminalCapabilities;
using platform::host::TerminalMirror;

TerminalCapabilities ansi_colours() {
    TerminalCapabilities terminal;
    terminal.reset_attributes = "\x1b[0m";
    terminal.bold = "\x1b[1m";
    terminal.blink = "\x1b[5m";
    terminal.underline = "\x1b[4m";
    terminal.reverse = "\x1b[7m";
    terminal.hide_cursor = "\x1b[?25l";
    terminal.show_cursor = "\x1b[?25h";
    terminal.colours = 16;
    for (int colour = 0; colour < 16; ++colour) {
        terminal.foreground[colour] = "\x1b[" + std::to_string(30 + colour) + "m";
        terminal.background[colour] = "\x1b[" + std::to_string(40 + colour) + "m";
    }
    return terminal;
}

// Only the mirror's own sequences: ESC [ (?)digits;... letter.
bool only_own_sequences(const std::string& out) {
    for (size_t at = 0; at < out.size(); ++at) {
        const auto byte = static_cast<unsigned char>(out[at]);
        if (byte == 0x1B) {
            if (++at >= out.size() || out[at] != '[') return false;
            ++at;
            if (at < out.size() && out[at] == '?') ++at;
            while (at < out.size() && ((out[at] >= '0' && out[at] <= '9') || out[at] == ';')) ++at;
            if (at >= out.size() ||
                !((out[at] >= 'A' && out[at] <= 'Z') || (out[at] >= 'a' && out[at] <= 'z')))
                return false;
            continue;
        }
        if (byte < 0x20 && byte != '\a' && byte != '\r' && byte != '\n') return false;
    }
    return true;
}

void operate(Screen& screen, const uint8_t* op) {
    const uint8_t a = op[1];
    const uint8_t b = op[2];
    const uint8_t c = op[3];
    switch (op[0] % 10) {
        case 0:
            screen.teletype(a);
            screen.teletype(b);
            screen.teletype(c);
            return;
        case 1:
            screen.set_mode(a);
            return;
        case 2:
            screen.set_font(a % 20);
            return;
        case 3:
            screen.set_active_page(a);
            return;
        case 4:
            screen.set_cursor_on(a, b, c);
            return;
        case 5:
            screen.set_cursor_shape(a, b);
            return;
        case 6:
            screen.set_blink((a & 1) != 0);
            return;
        case 7:
            screen.scroll((a & 1) != 0, a >> 1, b, c >> 4, c & 0x0F, b,
                          static_cast<uint8_t>(a * 3));
            return;
        case 8:
            screen.write_cells(a & 7, b, &c, static_cast<int>(c) * 64);
            return;
        default:
            screen.teletype_with(a, b);
            return;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    constexpr size_t bios_bytes = 66;
    constexpr size_t video_bytes = 4096;
    constexpr size_t guard = 4096;
    std::vector<uint8_t> memory(Screen::memory_needed + guard);
    Screen screen(nullptr, memory.data());
    const size_t bios = size < bios_bytes ? size : bios_bytes;
    std::memcpy(memory.data() + 0x449, input, bios);
    const size_t video = size - bios < video_bytes ? size - bios : video_bytes;
    std::memcpy(memory.data() + Screen::colour_memory, input + bios, video);
    const TerminalCapabilities terminal = ansi_colours();
    const int null_fd = 1;  // never flushed: the buffer is looked at
    TerminalMirror mirror(null_fd, &terminal, true);
    std::string shown;
    for (size_t at = bios + video; at + 4 <= size; at += 4) {
        operate(screen, input + at);
        mirror.update(screen);
        shown += mirror.pending();
        mirror.detach(screen);  // drops the buffer; the next update starts afresh
    }
    mirror.update(screen);
    shown += mirror.pending();
    FUZZ_CHECK(only_own_sequences(shown));
    FUZZ_CHECK(screen.cursor_row() < screen.row_count());
    FUZZ_CHECK(screen.cursor_column() < screen.column_count());
    for (size_t i = Screen::memory_needed; i < memory.size(); ++i) FUZZ_CHECK(memory[i] == 0);
    for (size_t i = 0x500; i < Screen::mono_memory; ++i) FUZZ_CHECK(memory[i] == 0);
    return 0;
}
