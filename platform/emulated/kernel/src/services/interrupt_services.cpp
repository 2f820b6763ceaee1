// SPDX-License-Identifier: GPL-2.0-or-later
// Every interrupt that a program on the CPU reaches a default vector with:
// DOS (INT 21h) and the BIOS (10h, 16h, 1Ah) with their tables, the other
// services each a row of its own, and the CPU's exceptions that come as
// interrupts (divide error, single step, breakpoint, overflow). Its other
// faults (BOUND, invalid opcode, no coprocessor, segment limits) end the
// run unless the program took their vector (DosRunner::takes_fault).
#include <algorithm>
#include <vector>

#include "platform/emulated/kernel/dos_runner.hpp"
#include "platform/emulated/kernel/machine.hpp"
#include "service.hpp"

namespace platform::emulated {

namespace {

constexpr uint16_t bios_data = 0x40;
constexpr uint16_t equipment_word = 0x10;
constexpr uint16_t memory_size_word = 0x13;
constexpr uint8_t fail_the_call = 3;

std::string at(const CpuRegisters& registers) {
    return Trace::hex16(registers.cs).substr(0, 4) + ':' + Trace::hex16(registers.ip).substr(0, 4);
}

DosResult<> divide_overflow(ServiceCall& call) {
    call.line.discard();
    call.runner.fault("Divide overflow at " + at(call.in));
}

// The CPU's traps whose vector is still the default one: no debugger is
// there to take them, so the program ends, as at its faults. IP is past the
// instruction that trapped.
DosResult<> single_step(ServiceCall& call) {
    call.line.discard();
    call.runner.fault("Single-step trap (TF set) after the instruction before " + at(call.in));
}

DosResult<> breakpoint(ServiceCall& call) {
    call.line.discard();
    call.runner.fault("Breakpoint (INT 3) before " + at(call.in));
}

DosResult<> overflow(ServiceCall& call) {
    call.line.discard();
    call.runner.fault("Overflow (INTO) before " + at(call.in));
}

DosResult<> unsupported(ServiceCall& call) {
    call.line.discard();
    call.runner.fault("Unsupported service INT " + Trace::hex8(call.interrupt) +
                      " AH=" + Trace::hex8(call.in.ah()) + " at " + at(call.in));
}

DosResult<> equipment_list(ServiceCall& call) {
    call.out.set_ax(call.memory().word(bios_data, equipment_word));
    if (call.note.on()) call.note.add(" -> " + Trace::hex16(call.out.ax()));
    return served();
}

DosResult<> memory_size(ServiceCall& call) {
    call.out.set_ax(call.memory().word(bios_data, memory_size_word));
    if (call.note.on()) call.note.add(" -> " + Trace::hex16(call.out.ax()));
    return served();
}

DosResult<> end_program(ServiceCall& call) {
    call.line.write_now();
    throw ProgramEnd{0, termination::normal};
}

// DOS's own break handler: the program ends as at Ctrl-C.
DosResult<> break_handler(ServiceCall& call) {
    call.line.write_now();
    throw ProgramEnd{0, termination::ctrl_c};
}

DosResult<> critical_error(ServiceCall& call) {
    call.out.set_al(fail_the_call);
    return served();
}

// INT 2Fh with no multiplex handler installed: AL=00h asks whether one is
// there, and stays 00h, "not installed"; every other call is left as it came.
DosResult<> multiplex(ServiceCall& call) {
    call.line.renumber("2F." + Trace::hex8(call.in.ah()).substr(0, 2) +
                       Trace::hex8(call.in.al()).substr(0, 2));
    if (call.in.al() != 0) {
        call.note.add(" -> not served");
        return served();
    }
    call.line.rename("installation_check");
    call.note.add(" -> not installed");
    return served();
}

// An INT 21h function no row serves: AL=00h, as DOS 5 answers it.
DosResult<> unknown_dos_function(ServiceCall& call) {
    call.out.set_al(0);
    call.note.add(" -> AL=00h");
    return served();
}

// The families' rows in one table, by function number.
Services dos_services() {
    static const std::vector<Service> rows = [] {
        std::vector<Service> all;
        for (const Services family :
             {dos_console_services(), dos_file_services(), dos_directory_services(),
              dos_process_services(), dos_system_services(), dos_country_services(),
              dos_fcb_services()})
            all.insert(all.end(), family.begin(), family.end());
        std::sort(all.begin(), all.end(),
                  [](const Service& a, const Service& b) { return a.number < b.number; });
        return all;
    }();
    return rows;
}

}  // namespace

Services interrupt_services() {
    static const Service rows[] = {
        {0x00, "divide_overflow", divide_overflow, Report::value},
        {0x01, "single_step", single_step, Report::value},
        {0x03, "breakpoint", breakpoint, Report::value},
        {0x04, "overflow", overflow, Report::value},
        {0x10, "video", no_answer, Report::value, video_services()},
        {0x11, "equipment_list", equipment_list, Report::value},
        {0x12, "memory_size", memory_size, Report::value},
        {0x13, "disk", unsupported, Report::value},
        {0x16, "keyboard", no_answer, Report::value, keyboard_services()},
        {0x1A, "clock", no_answer, Report::value, clock_services()},
        {0x20, "end_program", end_program, Report::value},
        {0x21, "dos", unknown_dos_function, Report::value, dos_services()},
        {0x23, "break", break_handler, Report::value},
        {0x24, "critical_error", critical_error, Report::value},
        {0x25, "absolute_disk_read", unsupported, Report::value},
        {0x26, "absolute_disk_write", unsupported, Report::value},
        {0x27, "stay_resident", unsupported, Report::value},
        {0x2F, "multiplex", multiplex, Report::value},
    };
    return rows;
}

struct tm local_time() {
    const time_t now = std::time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    return local;
}

}  // namespace platform::emulated
