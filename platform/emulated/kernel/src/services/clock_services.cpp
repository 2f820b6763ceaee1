// SPDX-License-Identifier: GPL-2.0-or-later
// INT 1Ah, the clock: the tick count since midnight, the time and the date,
// from the host's clock.
#include "service.hpp"

namespace platform::emulated {

namespace {

constexpr long ticks_per_day = 1573040L;
constexpr long seconds_per_day = 86400L;

uint8_t bcd(int value) {
    return static_cast<uint8_t>((value / 10) << 4 | (value % 10));
}

DosResult<> tick_count(ServiceCall& call) {
    const struct tm now = local_time();
    const long seconds = now.tm_hour * 3600L + now.tm_min * 60L + now.tm_sec;
    const auto ticks = static_cast<uint32_t>(seconds * ticks_per_day / seconds_per_day);
    call.out.set_cx(static_cast<uint16_t>(ticks >> 16));
    call.out.set_dx(static_cast<uint16_t>(ticks));
    call.out.set_al(0);  // midnight not passed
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
    // Carry clear: the clock runs.
    {0x02, "get_time", get_time},
    {0x04, "get_date", get_date},
};

}  // namespace

Services clock_services() {
    return services;
}

}  // namespace platform::emulated
