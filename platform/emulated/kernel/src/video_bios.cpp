// SPDX-License-Identifier: GPL-2.0-or-later
#include "video_bios.hpp"

#include "platform/emulated/kernel/dos_runner.hpp"
#include "platform/emulated/kernel/memory.hpp"

namespace platform::emulated::video_bios {

// Places the 16-byte functionality table in the BIOS segment of emulated memory and fills in the
// far pointer that leads to it.
void write_bios_tables(Memory& memory) {
    // Modes 0 to 3 and 7; 200, 350 and 400 scan lines; 8 character blocks;
    // 2 blocks at once.
    const uint8_t table[16] = {0x8F, 0, 0, 0, 0, 0, 0, 0x07, 0x08, 0x02, 0, 0, 0, 0, 0, 0};
    for (uint16_t i = 0; i < sizeof table; ++i)
        memory.set_byte(bios_segment, static_cast<uint16_t>(functionality_table + i), table[i]);
}

void point_to_functionality(uint8_t* state) {
    // Offset before segment, each low byte first, as a far pointer lies in memory: offset E000h is
    // stored as 00h, E0h.
    state[0] = static_cast<uint8_t>(functionality_table);
    state[1] = static_cast<uint8_t>(functionality_table >> 8);
    state[2] = static_cast<uint8_t>(bios_segment);
    state[3] = static_cast<uint8_t>(bios_segment >> 8);
}

}  // namespace platform::emulated::video_bios
