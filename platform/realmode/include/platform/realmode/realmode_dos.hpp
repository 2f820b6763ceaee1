// SPDX-License-Identifier: GPL-2.0-or-later
// The services of platform::Dos on a real DOS machine: each one an INT 21h or
// INT 10h call. The program is a COM file: code, data and stack share the
// segment of its program segment prefix.
#pragma once

#include <cstdint>

#include "platform/dos.hpp"

namespace platform::realmode {

class RealModeDos final : public Dos {
  public:
    void display_char(uint8_t byte) override;
    uint8_t read_key() override;
    void select_drive(uint8_t drive) override;
    void set_transfer_address(FarPtr area) override;
    FarPtr get_transfer_address() override;
    bool delete_file(const char* path) override;
    bool resize_memory(uint16_t segment, uint16_t paragraphs) override;
    bool load_and_execute(const char* path, ExecBlock& block, SavedStack& saved_stack) override;
    [[noreturn]] void end_program(uint8_t return_code) override;
    uint16_t child_return_code() override;
    bool find_first(const char* pattern, uint8_t attributes) override;
    bool find_next() override;
    bool rename_file(const char* old_path, const char* new_path) override;

    uint8_t get_video_mode() override;
    void set_video_mode(uint8_t mode) override;
    void set_cursor_position(uint8_t page, uint8_t row, uint8_t column) override;
    void teletype_output(uint8_t byte) override;

    ProgramLayout program_layout() override;
    FarPtr far_address(uint16_t segment, uint16_t offset) override;
};

}  // namespace platform::realmode
