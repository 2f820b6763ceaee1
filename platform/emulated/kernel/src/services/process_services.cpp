// SPDX-License-Identifier: GPL-2.0-or-later
// INT 21h, memory and processes: the vectors, memory blocks, load and
// execute, the ends of a program, the program segment prefix, the list of
// lists.
#include "platform/emulated/kernel/dos_runner.hpp"
#include "platform/emulated/kernel/dos_tables.hpp"
#include "platform/emulated/kernel/machine.hpp"
#include "service.hpp"

namespace platform::emulated {

namespace {

DosResult<> end(ServiceCall& call, uint8_t return_code) {
    // Written now: the end does not come back.
    call.line.write_now();
    call.machine.end_with(return_code);
}

DosResult<> terminate_program(ServiceCall& call) {
    return end(call, 0);
}

DosResult<> end_program(ServiceCall& call) {
    if (call.note.on()) call.note.add(' ' + Trace::hex8(call.in.al()));
    return end(call, call.in.al());
}

DosResult<> stay_resident(ServiceCall& call) {
    call.line.discard();
    call.runner.fault("Unsupported service INT 21h AH=31h (stay resident)");
}

DosResult<> set_vector(ServiceCall& call) {
    const auto entry = static_cast<uint16_t>(call.in.al() * 4);
    call.memory().set_word(0, entry, call.in.dx());
    call.memory().set_word(0, static_cast<uint16_t>(entry + 2), call.in.ds);
    if (call.note.on())
        call.note.add(' ' + Trace::hex8(call.in.al()) + ' ' + Trace::hex16(call.in.ds) + ':' +
                      Trace::hex16(call.in.dx()));
    return served();
}

DosResult<> get_vector(ServiceCall& call) {
    const auto entry = static_cast<uint16_t>(call.in.al() * 4);
    call.out.set_bx(call.memory().word(0, entry));
    call.out.es = call.memory().word(0, static_cast<uint16_t>(entry + 2));
    if (call.note.on())
        call.note.add(' ' + Trace::hex8(call.in.al()) + " -> " + Trace::hex16(call.out.es) + ':' +
                      Trace::hex16(call.out.bx()));
    return served();
}

// When the memory is not enough, BX is the largest block there is.
DosResult<> allocate_memory(ServiceCall& call) {
    const DosResult<uint16_t> segment =
        call.memory().allocate(call.in.bx(), call.machine.current_process().psp_segment);
    if (call.note.on())
        call.note.add(" paragraphs=" + Trace::hex16(call.in.bx()) +
                      (segment ? " -> " + Trace::hex16(*segment) : ""));
    if (!segment && segment.error() == dos_error::not_enough_memory)
        call.out.set_bx(call.memory().largest_free());
    return call.ax(segment);
}

DosResult<> free_memory(ServiceCall& call) {
    if (call.note.on()) call.note.add(" segment=" + Trace::hex16(call.in.es));
    return call.memory().free(call.in.es);
}

// When the room is not enough, BX is the most the block could have.
DosResult<> resize_memory(ServiceCall& call) {
    const DosResult<> resized = call.machine.resize_block(call.in.es, call.in.bx(), call.note);
    if (!resized && resized.error() == dos_error::not_enough_memory)
        call.out.set_bx(call.memory().largest_resize(call.in.es));
    return resized;
}

// Carried out once the CPU has stopped (DosRunner::exec), which traces it.
DosResult<> load_and_execute(ServiceCall& call) {
    call.line.discard();
    call.runner.request_exec();
    return served();
}

// The child made the current process, its registers in the block at ES:BX.
DosResult<> load_program(ServiceCall& call) {
    return call.runner.load_only(call.in, call.note);
}

// The image at the segment the block names, relocated by its factor.
DosResult<> load_overlay(ServiceCall& call) {
    return call.runner.load_overlay(call.in, call.note);
}

constexpr Service exec_services[] = {
    {0x00, "load_and_execute", load_and_execute},
    {0x01, "load_program", load_program},
    {0x03, "load_overlay", load_overlay},
};

DosResult<> child_return_code(ServiceCall& call) {
    call.out.set_ax(call.machine.take_child_return_code(call.note));
    return served();
}

// One process at a time runs here: only its own prefix is taken.
DosResult<> set_prefix(ServiceCall&) {
    return served();
}

DosResult<> get_prefix(ServiceCall& call) {
    const uint16_t psp = call.machine.current_process().psp_segment;
    if (call.note.on()) call.note.add(" -> " + Trace::hex16(psp));
    call.out.set_bx(psp);
    return served();
}

// DOS's list of lists at ES:BX, the first arena header's segment before it.
DosResult<> list_of_lists(ServiceCall& call) {
    const FarPtr list = call.machine.list_of_lists(call.note);
    uint16_t offset = 0;
    call.memory().contains(list, call.out.es, offset);
    call.out.set_bx(offset);
    call.forget_code(DosTables::segment, 0, DosTables::end);
    return served();
}

// First fit, whatever the strategy asked for; no upper memory.
DosResult<> allocation_strategy(ServiceCall& call) {
    if (call.in.al() == 0 || call.in.al() == 2) call.out.set_ax(0);
    return served();
}

constexpr Service services[] = {
    {0x00, "terminate_program", terminate_program, Report::value},
    {0x25, "set_vector", set_vector, Report::value},
    {0x31, "stay_resident", stay_resident, Report::value},
    {0x35, "get_vector", get_vector, Report::value},
    {0x48, "allocate_memory", allocate_memory, Report::carry_quiet},
    {0x49, "free_memory", free_memory},
    {0x4A, "resize_memory", resize_memory},
    {0x4B, "load_and_execute", invalid_function, Report::carry, exec_services},
    {0x4C, "end_program", end_program, Report::value},
    {0x4D, "child_return_code", child_return_code, Report::value},
    {0x50, "set_prefix", set_prefix, Report::value},
    {0x51, "get_prefix", get_prefix, Report::value},
    {0x52, "list_of_lists", list_of_lists, Report::value},
    {0x58, "allocation_strategy", allocation_strategy},
    {0x62, "get_prefix", get_prefix, Report::value},
};

}  // namespace

Services dos_process_services() {
    return services;
}

}  // namespace platform::emulated
