// SPDX-License-Identifier: GPL-2.0-or-later
#include "video_bios.hpp"

#include <vector>

#include "platform/emulated/kernel/dos_runner.hpp"
#include "platform/emulated/kernel/machine.hpp"

namespace platform::emulated::video_bios {

namespace {

// In the BIOS segment, above the interrupts' entries: the table of what the
// video BIOS offers (1Bh points to it) and room that the font addresses of
// 11h 30h point into (the PC's fonts are not kept: their bytes read 0).
constexpr uint16_t functionality_table = 0xE000;
constexpr uint16_t font_area = 0xE100;

}  // namespace

void write_bios_tables(Machine& machine) {
    Memory& memory = machine.memory();
    // Modes 0 to 3 and 7; 200, 350 and 400 scan lines; 8 character blocks.
    const uint8_t table[16] = {0x8F, 0, 0, 0, 0, 0, 0, 0x07, 0x08, 0x02, 0, 0, 0, 0, 0, 0};
    for (uint16_t i = 0; i < sizeof table; ++i)
        memory.set_byte(bios_segment, static_cast<uint16_t>(functionality_table + i), table[i]);
}

void set_cursor_shape(Machine& machine, CpuRegisters& registers) {
    machine.screen().set_cursor_shape(registers.ch(), registers.cl());
}

void select_page(Machine& machine, CpuRegisters& registers) {
    machine.screen().set_active_page(registers.al());
}

void palette(Machine& machine, CpuRegisters& registers) {
    // Of the palette's functions only blinking shows in text.
    if (registers.al() == 0x03) machine.screen().set_blink(registers.bl() != 0);
}

void character_generator(Machine& machine, CpuRegisters& registers) {
    Screen& screen = machine.screen();
    switch (registers.al()) {
        case 0x11:
            screen.set_font(14);
            return;
        case 0x12:
            screen.set_font(8);
            return;
        case 0x14:
            screen.set_font(16);
            return;
        case 0x30: {
            const uint8_t* bios = machine.memory().base() + 0x400;
            registers.set_cx(static_cast<uint16_t>(bios[0x85] | bios[0x86] << 8));
            registers.set_dl(static_cast<uint8_t>(screen.row_count() - 1));
            registers.es = bios_segment;
            registers.ebp = (registers.ebp & 0xFFFF0000u) | font_area;
            return;
        }
        default:
            // Fonts of the program's own or without the rows set: nothing
            // shows in the terminal.
            return;
    }
}

void alternate_select(Machine& machine, CpuRegisters& registers) {
    if (registers.bl() != 0x10) return;
    // A colour adapter (BH 0) with 256 KiB (BL 3), no feature bits, its
    // switches.
    registers.set_bx(0x0003);
    const uint8_t switches = machine.memory().byte(Machine::bios_data_segment, 0x88);
    registers.set_cx(static_cast<uint16_t>(switches & 0x0F));
}

void write_string(Machine& machine, CpuRegisters& registers) {
    const uint8_t how = registers.al();
    const bool pairs = (how & 0x02) != 0;
    const int count = registers.cx();
    // The string as the program's segment holds it, its offsets wrapping.
    std::vector<uint8_t> text(static_cast<size_t>(count) * (pairs ? 2 : 1));
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = machine.memory().byte(registers.es, static_cast<uint16_t>(registers.ebp + i));
    machine.screen().write_string(registers.bh(), text.data(), count, pairs, registers.bl(),
                                  registers.dh(), registers.dl(), (how & 0x01) != 0);
}

void display_combination(Machine&, CpuRegisters& registers) {
    if (registers.al() != 0x00) return;
    registers.set_ax(0x001A);
    registers.set_bx(0x0008);  // colour VGA, no second display
}

void state_information(Machine& machine, CpuRegisters& registers) {
    if (registers.bx() != 0x0000) return;
    uint8_t state[64];
    machine.screen().state_information(state);
    state[0] = static_cast<uint8_t>(functionality_table);
    state[1] = static_cast<uint8_t>(functionality_table >> 8);
    state[2] = static_cast<uint8_t>(bios_segment);
    state[3] = static_cast<uint8_t>(bios_segment >> 8);
    for (uint16_t i = 0; i < sizeof state; ++i)
        machine.memory().set_byte(registers.es, static_cast<uint16_t>(registers.di() + i),
                                  state[i]);
    registers.set_al(0x1B);
}

}  // namespace platform::emulated::video_bios
