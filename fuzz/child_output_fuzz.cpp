// SPDX-License-Identifier: GPL-2.0-or-later
// A host child's output on the PC's screen, from arbitrary bytes. Input: a
// split position byte, then the output. Fed whole and in two parts it gives
// the same screen; the cursor stays on the screen, and no cell ever holds a
// byte the teletype acts on (or 00h): those never show as glyphs.
#include "fuzz_support.hpp"
#include "platform/emulated/devices/child_output.hpp"

namespace {

using platform::emulated::ChildOutput;
using platform::emulated::Screen;

bool same_screen(const Screen& a, const Screen& b) {
    for (int row = 0; row < Screen::rows; ++row) {
        if (a.row_bytes(row) != b.row_bytes(row)) return false;
    }
    return a.cursor_row() == b.cursor_row() && a.cursor_column() == b.cursor_column() &&
           a.bells() == b.bells();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    if (size == 0) return 0;
    const uint8_t* output = input + 1;
    const size_t length = size - 1;
    const size_t split = length == 0 ? 0 : input[0] % (length + 1);

    Screen whole;
    ChildOutput(whole).write(output, length);
    Screen parts;
    ChildOutput in_parts(parts);
    in_parts.write(output, split);
    in_parts.write(output + split, length - split);

    FUZZ_CHECK(same_screen(whole, parts));
    FUZZ_CHECK(whole.cursor_row() >= 0 && whole.cursor_row() < Screen::rows);
    FUZZ_CHECK(whole.cursor_column() >= 0 && whole.cursor_column() < Screen::columns);
    for (int row = 0; row < Screen::rows; ++row) {
        for (int column = 0; column < Screen::columns; ++column) {
            const uint8_t cell = whole.cell(row, column);
            FUZZ_CHECK(cell != 0x00 && cell != 0x07 && cell != 0x08 && cell != 0x09 &&
                       cell != 0x0A && cell != 0x0D);
        }
    }
    return 0;
}
