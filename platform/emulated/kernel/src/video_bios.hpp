// SPDX-License-Identifier: GPL-2.0-or-later
// The functions of INT 10h beyond the teletype and the cursor: the cursor's
// shape, pages, blinking, fonts and their rows, the adapter's description,
// strings, the display combination and the video state.
#pragma once

#include "platform/emulated/cpu/cpu.hpp"

namespace platform::emulated {

class Machine;

namespace video_bios {

void set_cursor_shape(Machine& machine, CpuRegisters& registers);     // 01h
void select_page(Machine& machine, CpuRegisters& registers);          // 05h
void palette(Machine& machine, CpuRegisters& registers);              // 10h (03h: blink)
void character_generator(Machine& machine, CpuRegisters& registers);  // 11h
void alternate_select(Machine& machine, CpuRegisters& registers);     // 12h (10h: EGA information)
void write_string(Machine& machine, CpuRegisters& registers);         // 13h
void display_combination(Machine& machine, CpuRegisters& registers);  // 1Ah
void state_information(Machine& machine, CpuRegisters& registers);    // 1Bh

// Where the BIOS keeps its fonts' addresses and the table of what it
// offers, in its own segment (F000h): set up with the vectors.
void write_bios_tables(Machine& machine);

}  // namespace video_bios

}  // namespace platform::emulated
