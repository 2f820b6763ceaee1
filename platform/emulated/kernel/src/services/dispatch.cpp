// SPDX-License-Identifier: GPL-2.0-or-later
// The one dispatcher of the services that programs on the CPU call: it finds
// a call's row from the interrupt's number, AH and AL, runs its function,
// writes the result into the registers and traces the call's line.
#include <algorithm>

#include "platform/emulated/kernel/dos_runner.hpp"
#include "platform/emulated/kernel/machine.hpp"
#include "service.hpp"

namespace platform::emulated {

namespace {

// The interrupts as the root of the tables; an interrupt without a row gets
// no answer.
const Service& root() {
    static const Service every{0, "", no_answer, Report::value, interrupt_services()};
    return every;
}

// A call's place in the tables: the rows met from the interrupt's down, and
// whether the number below the last one has no row (the last row's handler
// answers it).
struct Found {
    const Service* rows[3] = {};
    int depth = 0;
    bool missing = false;
    const Service& row() const { return depth == 0 ? root() : *rows[depth - 1]; }
};

Found find_call(const CpuRegisters& registers, uint8_t number) {
    const uint8_t numbers[] = {number, registers.ah(), registers.al()};
    Found found;
    while (found.depth < 3 && !found.row().sub.empty()) {
        const Service* next = find_service(found.row().sub, numbers[found.depth]);
        if (next == nullptr) {
            found.missing = true;
            break;
        }
        found.rows[found.depth++] = next;
    }
    return found;
}

std::string two_digits(uint8_t value) {
    return Trace::hex8(value).substr(0, 2);
}

// "21.3D open_file", "20 end_program", "21.44 unknown", "2F unknown",
// "21.3300 break_flag".
std::string call_name(const Found& found, const CpuRegisters& registers, uint8_t number) {
    std::string name = two_digits(number);
    if (found.depth >= 2 || (found.depth == 1 && found.missing))
        name += '.' + two_digits(registers.ah());
    const bool with_al = found.depth >= 2 && found.rows[1]->number_with_al;
    if (with_al) name += two_digits(registers.al());
    if (!found.missing) return name + ' ' + found.row().name;
    return name + ' ' + (with_al ? found.row().name : "unknown");
}

}  // namespace

const Service* find_service(Services services, uint8_t number) {
    const auto row = std::lower_bound(
        services.begin(), services.end(), number,
        [](const Service& service, uint8_t wanted) { return service.number < wanted; });
    return row != services.end() && row->number == number ? &*row : nullptr;
}

void DosRunner::serve(CpuRegisters& registers, uint8_t number) {
    // DOS looks for a break typed meanwhile at each console call.
    if (number == 0x21 && break_typed_ && registers.ah() >= 0x01 && registers.ah() <= 0x0C)
        take_break(registers, true);
    const Found found = find_call(registers, number);
    const Service& row = found.row();
    Trace& trace = machine_.trace();
    TracedCall line(trace, trace.on() ? call_name(found, registers, number) : std::string(),
                    row.report);
    if (found.missing && found.depth == 2 && !row.number_with_al && line.note.on())
        line.note.add(" AL=" + Trace::hex8(registers.al()));
    ServiceCall call(*this, machine_, number, registers, line);
    const DosResult<> result = row.handler(call);
    reply(registers, row.report, result);
    line.finish(result);
}

void DosRunner::reply(CpuRegisters& registers, Report report, const DosResult<>& result) {
    if (!result) {
        registers.eflags |= cpu_flag::carry;
        registers.set_ax(result.error());
        machine_.set_extended_error(result.error());
    } else if (report != Report::value) {
        registers.eflags &= ~cpu_flag::carry;
    }
}

Memory& ServiceCall::memory() const {
    return machine.memory();
}

std::string ServiceCall::string_at(uint16_t segment, uint16_t offset) const {
    return runner.guest_string(segment, offset);
}

uint8_t* ServiceCall::bytes(uint16_t segment, uint16_t offset) const {
    return machine.memory().at(segment, offset);
}

void ServiceCall::forget_code(uint16_t segment, uint16_t offset, uint32_t count) const {
    runner.forget_code(segment, offset, count);
}

void ServiceCall::forget_code_in_segment(uint16_t segment, uint16_t offset, uint32_t count) const {
    runner.forget_code_in_segment(segment, offset, count);
}

}  // namespace platform::emulated
