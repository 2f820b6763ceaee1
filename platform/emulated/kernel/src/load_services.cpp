// SPDX-License-Identifier: GPL-2.0-or-later
// Load and execute's other forms for DOS programs on the CPU: load without
// running (4Bh 01h), for a program that starts the child itself, and load
// overlay (4Bh 03h), an image put at a segment the program names.
#include <algorithm>

#include "platform/emulated/kernel/dos_runner.hpp"
#include "platform/emulated/kernel/loader.hpp"
#include "platform/emulated/kernel/machine.hpp"

namespace platform::emulated {

namespace {

// Where the parameter block of 4Bh 01h gets the child's registers.
constexpr uint16_t stack_at = 0x0E;
constexpr uint16_t entry_at = 0x12;
// In a program segment prefix: the terminate address and the parent's
// stack as load and execute saves it.
constexpr uint16_t terminate_address = 0x0A;
constexpr uint16_t saved_stack = 0x2E;

ExecBlock exec_block(Memory& memory, uint16_t es, uint16_t bx) {
    const auto far_at = [&](uint16_t offset) {
        return memory.far(memory.word(es, static_cast<uint16_t>(bx + offset + 2)),
                          memory.word(es, static_cast<uint16_t>(bx + offset)));
    };
    return ExecBlock{memory.word(es, bx), far_at(2), far_at(6), far_at(10)};
}

// What a child finds in AL and AH: FFh for an FCB whose drive is not there.
uint8_t drive_validity(const Drives& drives, const uint8_t* fcb) {
    const uint8_t drive = fcb[0];
    if (drive == 0) return 0;
    return drives.has_drive(static_cast<uint8_t>(drive - 1)) ? 0 : 0xFF;
}

}  // namespace

DosResult<> DosRunner::load_only(const CpuRegisters& registers, CallNote& note) {
    const std::string path = guest_string(registers.ds, registers.dx());
    if (note.on()) note.add(' ' + Trace::quote(path.c_str()));
    std::string full;
    const DosResult<DosImage> image = Loader::read_image(machine_, path.c_str(), full);
    if (!image) return failure_of(image);
    ProgramStart start =
        Loader::program_start(exec_block(machine_.memory(), registers.es, registers.bx()));
    start.program_path = full;
    const std::string name = full.substr(full.find_last_of('\\') + 1);
    const uint16_t parent = machine_.current_process().psp_segment;
    const DosResult<uint16_t> loaded = machine_.load_process(
        BuiltinProgram{name.c_str(), nullptr, image_paragraphs(*image)}, start);
    if (!loaded) return failure_of(loaded);
    place_loaded_child(registers, *image, start, *loaded, parent);
    if (note.on()) note.add_after_carry(" psp=" + Trace::hex16(*loaded));
    return {};
}

void DosRunner::place_loaded_child(const CpuRegisters& registers, const DosImage& image,
                                   const ProgramStart& start, uint16_t psp, uint16_t parent) {
    Memory& memory = machine_.memory();
    const uint16_t es = registers.es;
    const uint16_t bx = registers.bx();
    const uint16_t paragraphs = memory.block(psp)->paragraphs;
    const ProgramEntry16 entry = place_image(image, memory, psp, paragraphs);
    // AX as the child is to start with, on its stack.
    const auto sp = static_cast<uint16_t>(entry.sp - 2);
    memory.set_word(
        entry.ss, sp,
        static_cast<uint16_t>(drive_validity(machine_.drives(), start.first_fcb) |
                              drive_validity(machine_.drives(), start.second_fcb) << 8));
    forget_code(psp, 0, uint32_t{paragraphs} * 16);
    memory.set_word(es, static_cast<uint16_t>(bx + stack_at), sp);
    memory.set_word(es, static_cast<uint16_t>(bx + stack_at + 2), entry.ss);
    memory.set_word(es, static_cast<uint16_t>(bx + entry_at), entry.ip);
    memory.set_word(es, static_cast<uint16_t>(bx + entry_at + 2), entry.cs);
    forget_code_in_segment(es, static_cast<uint16_t>(bx + stack_at), 8);
    // Its end comes back behind the call, on the caller's stack.
    memory.set_word(psp, terminate_address, registers.ip);
    memory.set_word(psp, terminate_address + 2, registers.cs);
    memory.set_word(0, 0x22 * 4, registers.ip);
    memory.set_word(0, 0x22 * 4 + 2, registers.cs);
    memory.set_word(parent, saved_stack, registers.sp());
    memory.set_word(parent, saved_stack + 2, registers.ss);
}

DosResult<> DosRunner::load_overlay(const CpuRegisters& registers, CallNote& note) {
    Memory& memory = machine_.memory();
    const std::string path = guest_string(registers.ds, registers.dx());
    const uint16_t segment = memory.word(registers.es, registers.bx());
    const uint16_t factor = memory.word(registers.es, static_cast<uint16_t>(registers.bx() + 2));
    if (note.on())
        note.add(' ' + Trace::quote(path.c_str()) + " segment=" + Trace::hex16(segment) +
                 " factor=" + Trace::hex16(factor));
    std::string full;
    const DosResult<DosImage> image = Loader::read_image(machine_, path.c_str(), full);
    if (!image) return failure_of(image);
    place_overlay(*image, segment, factor);
    return {};
}

// The image from segment:0 on, as the CPU reaches it: past 1 MiB it goes on
// at the start (the A20 wrap).
void DosRunner::place_overlay(const DosImage& image, uint16_t segment, uint16_t factor) {
    uint8_t* base = machine_.memory().base();
    const bool com = image.format == DosImage::Format::com;
    const uint32_t start = com ? 0 : image.load_start;
    const uint32_t size = com ? static_cast<uint32_t>(image.bytes.size()) : image.load_size;
    const uint32_t first = uint32_t{segment} * 16;
    for (uint32_t i = 0; i < size; ++i)
        base[(first + i) % Memory::first_megabyte] = image.bytes[start + i];
    for (uint16_t i = 0; !com && i < image.relocation_count; ++i) {
        const uint32_t entry = image.relocation_start + i * 4u;
        const auto word_at = [&](uint32_t at) {
            return static_cast<uint16_t>(image.bytes[at] | image.bytes[at + 1] << 8);
        };
        const uint32_t at = (uint32_t{segment} + word_at(entry + 2)) * 16 + word_at(entry);
        uint8_t& low = base[at % Memory::first_megabyte];
        uint8_t& high = base[(at + 1) % Memory::first_megabyte];
        const auto moved = static_cast<uint16_t>((low | high << 8) + factor);
        low = static_cast<uint8_t>(moved);
        high = static_cast<uint8_t>(moved >> 8);
    }
    const uint32_t below_wrap = std::min(size, Memory::first_megabyte - first);
    forget_code(segment, 0, below_wrap);
    if (size > below_wrap) forget_code(0, 0, size - below_wrap);
}

bool DosRunner::end_loaded_child(CpuRegisters& registers, const ProgramEnd& end) {
    if (!machine_.has_process() || !machine_.current_process().loaded_only) return false;
    Memory& memory = machine_.memory();
    const uint16_t child = machine_.current_process().psp_segment;
    const uint16_t ip = memory.word(child, terminate_address);
    const uint16_t cs = memory.word(child, terminate_address + 2);
    machine_.end_loaded_process(end.return_code, end.how);
    const uint16_t parent = machine_.current_process().psp_segment;
    registers.set_sp(memory.word(parent, saved_stack));
    registers.ss = memory.word(parent, saved_stack + 2);
    registers.cs = cs;
    registers.ip = ip;
    pending_ = Pending::none;
    chained_iret_ = no_iret;
    return true;
}

}  // namespace platform::emulated
