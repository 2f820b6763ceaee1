// SPDX-License-Identifier: GPL-2.0-or-later
// INT 21h, the system: the date and time, the version, verify, the extended
// error. The country's services are in country_services.cpp.
#include <ctime>

#include "platform/emulated/kernel/machine.hpp"
#include "service.hpp"

namespace platform::emulated {

namespace {

DosResult<> get_date(ServiceCall& call) {
    const struct tm now = local_time();
    call.out.set_cx(static_cast<uint16_t>(now.tm_year + 1900));
    call.out.set_dx(static_cast<uint16_t>((now.tm_mon + 1) << 8 | now.tm_mday));
    call.out.set_al(static_cast<uint8_t>(now.tm_wday));
    return served();
}

DosResult<> get_time(ServiceCall& call) {
    const struct tm now = local_time();
    call.out.set_cx(static_cast<uint16_t>(now.tm_hour << 8 | now.tm_min));
    call.out.set_dx(static_cast<uint16_t>(now.tm_sec << 8));
    return served();
}

// The host's clock is not the program's to set.
DosResult<> refuse_clock(ServiceCall& call) {
    call.out.set_al(0xFF);
    return served();
}

// AL major, AH minor, as --dos-version says; 33h 06h keeps the true 5.00.
DosResult<> get_version(ServiceCall& call) {
    call.out.set_ax(call.machine.dos_version());
    call.out.set_bx(0);
    call.out.set_cx(0);
    return served();
}

DosResult<> get_verify(ServiceCall& call) {
    call.out.set_al(0);
    return served();
}

// The error of the last call that failed, its class, action and locus.
DosResult<> extended_error(ServiceCall& call) {
    const Machine::ExtendedError& error = call.machine.extended_error();
    if (call.note.on()) call.note.add(" -> " + Trace::hex16(error.error));
    call.out.set_ax(error.error);
    call.out.set_bx(error.class_action);
    call.out.set_cx(static_cast<uint16_t>((call.in.ecx & 0x00FF) | error.locus << 8));
    return served();
}

constexpr Service services[] = {
    {0x2A, "get_date", get_date, Report::value},
    {0x2B, "set_date", refuse_clock, Report::value},
    {0x2C, "get_time", get_time, Report::value},
    {0x2D, "set_time", refuse_clock, Report::value},
    {0x30, "get_version", get_version, Report::value},
    {0x54, "get_verify", get_verify, Report::value},
    {0x59, "extended_error", extended_error, Report::value},
};

}  // namespace

Services dos_system_services() {
    return services;
}

}  // namespace platform::emulated
