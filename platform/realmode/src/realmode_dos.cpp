// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/realmode/realmode_dos.hpp"

#include "platform/realmode/layout.hpp"

// Each service is one interrupt. g++ -m16 keeps ES equal to DS and uses the
// 32-bit registers, so every register an interrupt may change is an output or
// a clobber, and a segment register loaded here is pushed and popped around
// the call. INT 10h is called with BP saved, since some BIOSes lose it when
// the teletype scrolls.

namespace platform::realmode {

namespace {

uint16_t dos_call(uint16_t ax) {
    asm volatile("int $0x21" : "+a"(ax) : : "cc", "memory");
    return ax;
}

uint16_t dos_call_dx(uint16_t ax, uint16_t dx) {
    asm volatile("int $0x21" : "+a"(ax), "+d"(dx) : : "cc", "memory");
    return ax;
}

// DS:DX = `path`; true when DOS clears the carry.
bool dos_path_call(uint16_t ax, const char* path, uint16_t cx = 0) {
    bool failed;
    asm volatile("int $0x21" : "=@ccc"(failed), "+a"(ax), "+d"(path), "+c"(cx) : : "memory");
    return !failed;
}

void bios_video(uint16_t ax, uint16_t bx = 0, uint16_t dx = 0) {
    asm volatile("pushl %%ebp\n\tint $0x10\n\tpopl %%ebp"
                 : "+a"(ax), "+b"(bx), "+d"(dx)
                 :
                 : "ecx", "esi", "edi", "cc", "memory");
}

}  // namespace

void RealModeDos::display_char(uint8_t byte) {
    dos_call_dx(0x0200, byte);
}

uint8_t RealModeDos::read_key() {
    return static_cast<uint8_t>(dos_call(0x0800));
}

void RealModeDos::select_drive(uint8_t drive) {
    dos_call_dx(0x0E00, drive);
}

void RealModeDos::set_transfer_address(FarPtr area) {
    uint16_t ax = 0x1A00;
    asm volatile("pushw %%ds\n\tmovw %w2, %%ds\n\tint $0x21\n\tpopw %%ds"
                 : "+a"(ax)
                 : "d"(area.offset), "c"(area.segment)
                 : "cc", "memory");
}

FarPtr RealModeDos::get_transfer_address() {
    uint16_t ax = 0x2F00;
    FarPtr area;
    asm volatile("pushw %%es\n\tint $0x21\n\tmovw %%es, %w2\n\tpopw %%es"
                 : "+a"(ax), "=b"(area.offset), "=d"(area.segment)
                 :
                 : "cc", "memory");
    return area;
}

bool RealModeDos::delete_file(const char* path) {
    return dos_path_call(0x4100, path);
}

bool RealModeDos::resize_memory(uint16_t segment, uint16_t paragraphs) {
    bool failed;
    uint16_t ax = 0x4A00;
    asm volatile("pushw %%es\n\tmovw %w3, %%es\n\tint $0x21\n\tpopw %%es"
                 : "=@ccc"(failed), "+a"(ax), "+b"(paragraphs)
                 : "d"(segment)
                 : "memory");
    return !failed;
}

// The child may change every register, the segment registers and the stack
// included. Before the call BP, DS and ES go on the stack and SS:SP into
// `saved_stack`, whose address is also kept in the code segment; right after
// it, with interrupts masked, DS comes back from the code segment (CS = DS in
// a COM program), SS:SP from `saved_stack`, then ES, DS and BP from the stack.
// Nothing in between touches the carry flag, which is the result.
bool RealModeDos::load_and_execute(const char* path, ExecBlock& block, SavedStack& saved_stack) {
    bool failed;
    uint16_t ax = 0x4B00;
    ExecBlock* block_address = &block;
    SavedStack* saved_address = &saved_stack;
    asm volatile(
        "pushl %%ebp\n\t"
        "pushw %%ds\n\t"
        "pushw %%es\n\t"
        "movw %%si, %%cs:quorlix_saved_stack_address\n\t"
        "movw %%sp, (%%si)\n\t"
        "movw %%ss, 2(%%si)\n\t"
        "int $0x21\n\t"
        "cli\n\t"
        "movw %%cs:quorlix_program_segment, %%ds\n\t"
        "movw %%cs:quorlix_saved_stack_address, %%si\n\t"
        "movw 2(%%si), %%ss\n\t"
        "movzwl (%%si), %%esp\n\t"
        "sti\n\t"
        "popw %%es\n\t"
        "popw %%ds\n\t"
        "popl %%ebp\n\t"
        "cld"
        : "=@ccc"(failed), "+a"(ax), "+d"(path), "+b"(block_address), "+S"(saved_address)
        :
        : "ecx", "edi", "memory");
    return !failed;
}

void RealModeDos::end_program(uint8_t return_code) {
    dos_call(static_cast<uint16_t>(0x4C00 | return_code));
    __builtin_unreachable();
}

uint16_t RealModeDos::child_return_code() {
    return dos_call(0x4D00);
}

bool RealModeDos::find_first(const char* pattern, uint8_t attributes) {
    return dos_path_call(0x4E00, pattern, attributes);
}

bool RealModeDos::find_next() {
    bool failed;
    uint16_t ax = 0x4F00;
    asm volatile("int $0x21" : "=@ccc"(failed), "+a"(ax) : : "memory");
    return !failed;
}

bool RealModeDos::rename_file(const char* old_path, const char* new_path) {
    bool failed;
    uint16_t ax = 0x5600;
    asm volatile("int $0x21"
                 : "=@ccc"(failed), "+a"(ax), "+d"(old_path), "+D"(new_path)
                 :
                 : "memory");
    return !failed;
}

uint8_t RealModeDos::get_video_mode() {
    uint16_t ax = 0x0F00;
    uint16_t bx = 0;
    asm volatile("pushl %%ebp\n\tint $0x10\n\tpopl %%ebp"
                 : "+a"(ax), "+b"(bx)
                 :
                 : "ecx", "edx", "esi", "edi", "cc", "memory");
    return static_cast<uint8_t>(ax);
}

void RealModeDos::set_video_mode(uint8_t mode) {
    bios_video(mode);
}

void RealModeDos::set_cursor_position(uint8_t page, uint8_t row, uint8_t column) {
    bios_video(0x0200, static_cast<uint16_t>(page << 8), static_cast<uint16_t>(row << 8 | column));
}

// Page 0, and grey should the screen be in a graphics mode.
void RealModeDos::teletype_output(uint8_t byte) {
    bios_video(static_cast<uint16_t>(0x0E00 | byte), 0x0007);
}

ProgramLayout RealModeDos::program_layout() {
    uint16_t ds = data_segment();
    return {ds, static_cast<uint16_t>(ds + stack_base_offset() / 16)};
}

FarPtr RealModeDos::far_address(uint16_t segment, uint16_t offset) {
    return {offset, segment};
}

}  // namespace platform::realmode
