// SPDX-License-Identifier: GPL-2.0-or-later
// INT 21h, country and system: the date and time, the version, the break
// flag, verify, the extended error, the code page.
#include <ctime>

#include "platform/emulated/kernel/machine.hpp"
#include "service.hpp"

namespace platform::emulated {

namespace {

constexpr uint16_t dos_version = 0x0005;  // 5.0, minor in the high byte
constexpr uint8_t boot_drive_c = 3;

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

DosResult<> get_version(ServiceCall& call) {
    call.out.set_ax(dos_version);
    call.out.set_bx(0);
    call.out.set_cx(0);
    return served();
}

DosResult<> break_checking(ServiceCall& call) {
    call.out.set_dl(call.machine.break_state(call.note) ? 1 : 0);
    return served();
}

DosResult<> set_break_checking(ServiceCall& call) {
    call.machine.set_break_state(call.in.dl() != 0, call.note);
    return served();
}

DosResult<> boot_drive(ServiceCall& call) {
    call.out.set_dl(boot_drive_c);
    return served();
}

DosResult<> true_version(ServiceCall& call) {
    call.out.set_bx(dos_version);
    call.out.set_dx(0);
    return served();
}

// What DOS answers to the other numbers of 33h.
DosResult<> other_break_call(ServiceCall& call) {
    call.out.set_al(0xFF);
    return served();
}

constexpr Service break_services[] = {
    {0x00, "break_checking", break_checking, Report::value},
    {0x01, "set_break_checking", set_break_checking, Report::value},
    {0x05, "boot_drive", boot_drive, Report::value},
    {0x06, "true_version", true_version, Report::value},
};

DosResult<> get_verify(ServiceCall& call) {
    call.out.set_al(0);
    return served();
}

// The error of the last call that failed, its class and action.
DosResult<> extended_error(ServiceCall& call) {
    const uint16_t error = call.machine.last_error();
    if (call.note.on()) call.note.add(" -> " + Trace::hex16(error));
    call.out.set_ax(error);
    call.out.set_bx(0x0D01);  // class: unknown; action: retry later
    call.out.set_cx(static_cast<uint16_t>((call.in.ecx & 0x00FF) | 0x0100));
    return served();
}

DosResult<> get_code_page(ServiceCall& call) {
    // The code page the host chose for the PC.
    call.out.set_bx(code_page().number());
    call.out.set_dx(code_page().number());
    return served();
}

constexpr Service code_page_services[] = {
    {0x01, "get_code_page", get_code_page},
};

constexpr Service services[] = {
    {0x2A, "get_date", get_date, Report::value},
    {0x2B, "set_date", refuse_clock, Report::value},
    {0x2C, "get_time", get_time, Report::value},
    {0x2D, "set_time", refuse_clock, Report::value},
    {0x30, "get_version", get_version, Report::value},
    {0x33, "break", other_break_call, Report::value, break_services},
    {0x54, "get_verify", get_verify, Report::value},
    {0x59, "extended_error", extended_error, Report::value},
    {0x66, "code_page", invalid_function, Report::carry, code_page_services},
};

}  // namespace

Services dos_system_services() {
    return services;
}

}  // namespace platform::emulated
