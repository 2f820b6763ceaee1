// SPDX-License-Identifier: GPL-2.0-or-later
// What the video BIOS keeps in its own segment (F000h): the table of what it
// offers, which INT 10h 1Bh points to, and room that the font addresses of
// INT 10h 11h 30h point into (the PC's fonts are not kept: their bytes read
// 0).
#pragma once

#include <cstdint>

namespace platform::emulated {

class Memory;

namespace video_bios {

inline constexpr uint16_t functionality_table = 0xE000;
inline constexpr uint16_t font_area = 0xE100;

// Writes the table, with the vectors.
void write_bios_tables(Memory& memory);
// The far pointer to the table at the start of 1Bh's state (`state`).
void point_to_functionality(uint8_t* state);

}  // namespace video_bios

}  // namespace platform::emulated
