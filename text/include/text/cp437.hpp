// SPDX-License-Identifier: GPL-2.0-or-later
// Code page 437, the PC's character set: the glyph of each byte, and back.
#pragma once

#include <cstdint>

namespace text {

// The UTF-8 text of the glyph that code page 437 shows for `byte`, control
// bytes included; 00h shows as a blank.
const char* cp437_glyph(uint8_t byte);
// The length in bytes of that text (1 to 3).
uint8_t cp437_glyph_length(uint8_t byte);
// A glyph's UTF-8 bytes in the first three of four, then its length: a
// writer copies four bytes and moves on by the length.
struct PackedGlyph {
    char text[3];
    uint8_t length;
};
static_assert(sizeof(PackedGlyph) == 4);
// The 256 glyphs so packed, indexed by byte.
const PackedGlyph* cp437_packed_glyphs();
// The code page 437 byte whose glyph is `code_point`, or 0 when there is
// none (the blank is 20h).
uint8_t cp437_byte(uint32_t code_point);

}  // namespace text
