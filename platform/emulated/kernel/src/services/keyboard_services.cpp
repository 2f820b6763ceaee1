// SPDX-License-Identifier: GPL-2.0-or-later
// INT 16h, the keyboard: reads, and the status, which answers at once; a key
// it saw is the next read's. None reports through the carry.
#include <optional>

#include "platform/emulated/kernel/dos_runner.hpp"
#include "platform/emulated/kernel/machine.hpp"
#include "service.hpp"

namespace platform::emulated {

namespace {

DosResult<> read_key(ServiceCall& call) {
    const uint16_t key = call.runner.bios_key();
    if (call.note.on()) call.note.add(" -> " + Trace::hex16(key));
    call.out.set_ax(key);
    return served();
}

// At once: ZF set when no key is there; a key seen stays for the next read.
DosResult<> key_status(ServiceCall& call) {
    const std::optional<uint16_t> key = call.runner.peek_bios_key();
    if (!key) {
        call.note.add(" -> none");
        call.out.set_ax(0);
        call.out.eflags |= cpu_flag::zero;
        return served();
    }
    if (call.note.on()) call.note.add(" -> " + Trace::hex16(*key));
    call.out.set_ax(*key);
    call.out.eflags &= ~cpu_flag::zero;
    return served();
}

// The flags as the BIOS data area holds them: the terminal tells only the
// Insert key's toggle; a program may have set others there.
uint8_t flags_byte(ServiceCall& call, uint16_t offset) {
    return call.machine.memory().byte(Machine::bios_data_segment, offset);
}

DosResult<> shift_flags(ServiceCall& call) {
    call.out.set_ax(flags_byte(call, BiosKeyRing::shift_flags));
    return served();
}

// AH: the keys held down, from 0018h (Ctrl, Alt and the lock keys where
// 12h has them; SysRq, bit 2 there, is bit 7 here).
DosResult<> extended_shift_flags(ServiceCall& call) {
    const uint8_t held = flags_byte(call, BiosKeyRing::shift_flags_2);
    const auto high = static_cast<uint8_t>((held & 0x73) | (held & 0x04) << 5);
    call.out.set_ax(static_cast<uint16_t>(high << 8 | flags_byte(call, BiosKeyRing::shift_flags)));
    return served();
}

constexpr Service services[] = {
    {0x00, "read_key", read_key, Report::value},
    {0x01, "key_status", key_status, Report::value},
    {0x02, "shift_flags", shift_flags, Report::value},
    {0x10, "read_extended_key", read_key, Report::value},
    {0x11, "extended_key_status", key_status, Report::value},
    {0x12, "extended_shift_flags", extended_shift_flags, Report::value},
};

}  // namespace

Services keyboard_services() {
    return services;
}

}  // namespace platform::emulated
