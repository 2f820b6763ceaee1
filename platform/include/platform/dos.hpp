// SPDX-License-Identifier: GPL-2.0-or-later
// The DOS (INT 21h) and PC BIOS video (INT 10h) services the program calls.
//
// Two implementations exist: real mode, where each call is an interrupt, and
// the emulated PC of the Linux build. A service that DOS reports through the
// carry flag returns true when the carry is clear.
#pragma once

#include <cstdint>

#include "platform/far.hpp"
#include "platform/find_record.hpp"
#include "platform/program_prefix.hpp"

namespace platform {

// Where the loader placed the program: its program segment prefix and the
// first paragraph after its code and data, where its stack begins.
struct ProgramLayout {
    uint16_t psp_segment;
    uint16_t stack_segment;
};

// The stack's size (the DOS build's linker script, dos.ld, lays it out so).
inline constexpr uint16_t stack_paragraphs = 0x40;
// What start-up keeps from the stack segment's base: the 1,024-byte stack
// and 512 bytes above its top.
inline constexpr uint16_t paragraphs_kept_from_stack = 0x60;

// Parameter block of load and execute (4Bh, AL 00h).
struct ExecBlock {
    uint16_t env_segment;
    FarPtr command_tail;
    FarPtr first_fcb;
    FarPtr second_fcb;
};

// Stack pointer and segment kept across load and execute.
struct SavedStack {
    uint16_t stack_pointer;
    uint16_t stack_segment;
};

class Dos {
  public:
    // INT 21h
    virtual void display_char(uint8_t byte) = 0;                            // 02h
    virtual uint8_t read_key() = 0;                                         // 08h
    virtual void select_drive(uint8_t drive) = 0;                           // 0Eh, 0 = A
    virtual void set_transfer_address(FarPtr area) = 0;                     // 1Ah
    virtual FarPtr get_transfer_address() = 0;                              // 2Fh
    virtual bool delete_file(const char* path) = 0;                         // 41h
    virtual bool resize_memory(uint16_t segment, uint16_t paragraphs) = 0;  // 4Ah
    virtual bool load_and_execute(const char* path, ExecBlock& block,
                                  SavedStack& saved_stack) = 0;                // 4Bh 00h
    [[noreturn]] virtual void end_program(uint8_t return_code) = 0;            // 4Ch
    virtual uint16_t child_return_code() = 0;                                  // 4Dh
    virtual bool find_first(const char* pattern, uint8_t attributes) = 0;      // 4Eh
    virtual bool find_next() = 0;                                              // 4Fh
    virtual bool rename_file(const char* old_path, const char* new_path) = 0;  // 56h

    // The command interpreter's own services are in platform/dos_shell.hpp.

    // INT 10h
    virtual uint8_t get_video_mode() = 0;                                             // 0Fh
    virtual void set_video_mode(uint8_t mode) = 0;                                    // 00h
    virtual void set_cursor_position(uint8_t page, uint8_t row, uint8_t column) = 0;  // 02h
    virtual void teletype_output(uint8_t byte) = 0;                                   // 0Eh

    // What the loader hands the program at entry.
    virtual ProgramLayout program_layout() = 0;
    virtual FarPtr far_address(uint16_t segment, uint16_t offset) = 0;

  protected:
    ~Dos() = default;
};

}  // namespace platform
