// SPDX-License-Identifier: GPL-2.0-or-later
// INT 1Ah, the clock: the BIOS's tick count since midnight, the time and the
// date, from the host's clock.
#include <string>

#include "platform/emulated/kernel/machine.hpp"
#include "service.hpp"

namespace platform::emulated {

namespace {

uint8_t bcd(int value) {
    return static_cast<uint8_t>((value / 10) << 4 | (value % 10));
}

// The BIOS's tick count, as a program reads it at 0040:006Ch, and whether
// midnight passed since the last call (AL).
DosResult<> tick_count(ServiceCall& call) {
    bool midnight = false;
    const uint32_t ticks = call.machine.tick_clock().read(midnight);
    if (call.note.on())
        call.note.add(" -> " + std::to_string(ticks) + (midnight ? " midnight" : ""));
    call.out.set_cx(static_cast<uint16_t>(ticks >> 16));
    call.out.set_dx(static_cast<uint16_t>(ticks));
    call.out.set_al(midnight ? 1 : 0);
    return served();
}

// CX:DX the count from now on: the PC's own clock, not the host's.
DosResult<> set_tick_count(ServiceCall& call) {
    const uint32_t ticks = uint32_t{call.in.cx()} << 16 | call.in.dx();
    if (call.note.on()) call.note.add(' ' + std::to_string(ticks));
    call.machine.tick_clock().set(ticks);
    return served();
}

DosResult<> get_time(ServiceCall& call) {
    const struct tm now = local_time();
    call.out.set_cx(static_cast<uint16_t>(bcd(now.tm_hour) << 8 | bcd(now.tm_min)));
    call.out.set_dx(static_cast<uint16_t>(bcd(now.tm_sec) << 8));
    return served();
}

DosResult<> get_date(ServiceCall& call) {
    const struct tm now = local_time();
    const int year = now.tm_year + 1900;
    call.out.set_cx(static_cast<uint16_t>(bcd(year / 100) << 8 | bcd(year % 100)));
    call.out.set_dx(static_cast<uint16_t>(bcd(now.tm_mon + 1) << 8 | bcd(now.tm_mday)));
    return served();
}

constexpr Service services[] = {
    {0x00, "tick_count", tick_count, Report::value},
    {0x01, "set_tick_count", set_tick_count, Report::value},
    // Carry clear: the clock runs.
    {0x02, "get_time", get_time},
    {0x04, "get_date", get_date},
};

}  // namespace

Services clock_services() {
    return services;
}

}  // namespace platform::emulated
