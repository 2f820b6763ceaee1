// SPDX-License-Identifier: GPL-2.0-or-later
// The BIOS for DOS programs on the CPU: video (INT 10h) on the machine's
// screen, the keyboard (INT 16h) and the clock (INT 1Ah).
#include <algorithm>
#include <ctime>
#include <utility>

#include "platform/emulated/kernel/dos_runner.hpp"
#include "platform/emulated/kernel/machine.hpp"
#include "video_bios.hpp"

namespace platform::emulated {

namespace {

// Two decimal digits, one per nibble: 59 gives 59h. The value must be 0 to 99; 100 would give A0h,
// which is no BCD number.
uint8_t bcd(int value) {
    return static_cast<uint8_t>((value / 10) << 4 | (value % 10));
}

}  // namespace

// AH picks the function, and results go straight into the caller's registers; those a function
// doesn't set come back as they were.
void DosRunner::video_service(CpuRegisters& registers) {
    Screen& screen = machine_.screen();
    switch (registers.ah()) {
        case 0x00:
            machine_.set_video_mode(registers.al());
            return;
        case 0x02:
            machine_.set_cursor_position(registers.bh(), registers.dh(), registers.dl());
            return;
        case 0x03: {
            // The trace's line; the page asked for may be another.
            uint8_t row = 0;
            uint8_t column = 0;
            machine_.get_cursor_position(row, column);
            const int cursor = screen.cursor_of(registers.bh());
            // The cursor is one number, row * 256 + column, split into DH and DL: 0510h is row 5,
            // column 16.
            registers.set_dx(static_cast<uint16_t>(cursor / 256 << 8 | cursor % 256));
            registers.set_cx(screen.cursor_shape());
            return;
        }
        case 0x06:
        case 0x07:
            // 06h scrolls up and 07h down, so the comparison passes the direction; the rest of the
            // arguments are the same for both.
            screen.scroll(registers.ah() == 0x06, registers.al(), registers.bh(), registers.ch(),
                          registers.cl(), registers.dh(), registers.dl());
            return;
        case 0x08:
            registers.set_ax(screen.read_cell(registers.bh()));
            return;
        case 0x09:
        case 0x0A: {
            // At the cursor, which stays; no control byte acts.
            const uint8_t attribute = registers.bl();
            // Only 09h brings an attribute in BL; for 0Ah a null pointer goes in its place.
            screen.write_cells(registers.bh(), registers.al(),
                               registers.ah() == 0x09 ? &attribute : nullptr, registers.cx());
            return;
        }
        case 0x0E:
            machine_.teletype_output(registers.al());
            return;
        case 0x0F:
            registers.set_al(machine_.get_video_mode());
            registers.set_ah(static_cast<uint8_t>(screen.column_count()));
            // The function returns the page in BH only, so BL is put back as it came.
            registers.set_bx(static_cast<uint16_t>(screen.active_page() << 8 | registers.bl()));
            return;
        case 0x01:
            video_bios::set_cursor_shape(machine_, registers);
            return;
        case 0x05:
            video_bios::select_page(machine_, registers);
            return;
        case 0x10:
            video_bios::palette(machine_, registers);
            return;
        case 0x11:
            video_bios::character_generator(machine_, registers);
            return;
        case 0x12:
            video_bios::alternate_select(machine_, registers);
            return;
        case 0x13:
            video_bios::write_string(machine_, registers);
            return;
        case 0x1A:
            video_bios::display_combination(machine_, registers);
            return;
        case 0x1B:
            video_bios::state_information(machine_, registers);
            return;
        default:
            return;
    }
}

// The key for AX. An ordinary key is its character in AL with AH = 0. A character of 0 announces
// an extended key whose code is read next and goes to AH: F1 arrives as 0, 3Bh and gives 3B00h.
uint16_t DosRunner::bios_key() {
    // A peeked key goes out first and leaves the slot empty in the same step, so no key is
    // delivered twice or out of order. -1 can mean empty because no 16-bit key value is negative.
    if (peeked_key_ >= 0) return static_cast<uint16_t>(std::exchange(peeked_key_, -1));
    const uint8_t character = machine_.read_key_direct();
    if (character != 0) return character;
    return static_cast<uint16_t>(machine_.read_key_direct() << 8);
}

void DosRunner::keyboard_service(CpuRegisters& registers) {
    switch (registers.ah()) {
        case 0x00:
        case 0x10:
            registers.set_ax(bios_key());
            return;
        // A second peek gets the same key: bios_key() takes it out of the slot and it is stored
        // again at once.
        case 0x01:
        case 0x11:
            // Waits for the key, which the next read then takes.
            peeked_key_ = bios_key();
            registers.set_ax(static_cast<uint16_t>(peeked_key_));
            // A clear zero flag means a key is there. As the call has waited for one, the "no key"
            // answer never occurs.
            registers.eflags &= ~cpu_flag::zero;
            return;
        case 0x02:
        case 0x12:
            // No shift or lock key is reported as pressed.
            registers.set_ax(0);
            return;
        default:
            return;
    }
}

void DosRunner::clock_service(CpuRegisters& registers) {
    // Host local time, taken afresh at each call but used only by 02h and 04h; the tick count
    // comes from the machine's own clock.
    const time_t now = std::time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    switch (registers.ah()) {
        case 0x00: {
            // The BIOS's tick count, as a program reads it at 0040:006Ch.
            bool midnight = false;
            const uint32_t ticks = machine_.tick_clock().read(midnight);
            // The 32-bit count is split with its high word in CX: 123456h gives CX = 0012h and DX
            // = 3456h.
            registers.set_cx(static_cast<uint16_t>(ticks >> 16));
            registers.set_dx(static_cast<uint16_t>(ticks));
            registers.set_al(midnight ? 1 : 0);
            return;
        }
        case 0x01:
            // CX is widened before the shift; as a plain 16-bit value it would become a signed
            // int, and 8000h or more would shift into the sign.
            machine_.tick_clock().set(uint32_t{registers.cx()} << 16 | registers.dx());
            return;
        case 0x02:
            registers.set_cx(static_cast<uint16_t>(bcd(local.tm_hour) << 8 | bcd(local.tm_min)));
            // Seconds go to DH; DL, the daylight saving flag, is 0.
            registers.set_dx(static_cast<uint16_t>(bcd(local.tm_sec) << 8));
            // A clear carry tells the program that the clock is running and the values count.
            registers.eflags &= ~cpu_flag::carry;
            return;
        case 0x04: {
            // tm_year counts from 1900 and tm_mon from 0, hence the additions. Century and year
            // are converted apart because bcd() holds two digits: 2024 gives CH = 20h, CL = 24h.
            const int year = local.tm_year + 1900;
            registers.set_cx(static_cast<uint16_t>(bcd(year / 100) << 8 | bcd(year % 100)));
            registers.set_dx(
                static_cast<uint16_t>(bcd(local.tm_mon + 1) << 8 | bcd(local.tm_mday)));
            registers.eflags &= ~cpu_flag::carry;
            return;
        }
        // Setting the time or date (03h, 05h) ends here too: the clock and all registers, the
        // carry included, stay as they were.
        default:
            return;
    }
}

}  // namespace platform::emulated
