// SPDX-License-Identifier: GPL-2.0-or-later
// The base of the test doubles of the DOS and BIOS services: every service
// does nothing and answers neutrally, so that a double overrides only the
// services its tests look at.
#pragma once

#include <cstdint>
#include <stdexcept>

#include "platform/dos.hpp"

namespace testing_support {

// Output is dropped, keys read as 0, the file and program services fail,
// memory resizes succeed, the video mode is 3 and far addresses are null.
// Ending the program throws, since a test must not run past it.
class NeutralDos : public platform::Dos {
  public:
    void display_char(uint8_t) override {}
    uint8_t read_key() override { return 0; }
    void select_drive(uint8_t) override {}
    void set_transfer_address(platform::FarPtr) override {}
    platform::FarPtr get_transfer_address() override { return {}; }
    bool delete_file(const char*) override { return false; }
    bool resize_memory(uint16_t, uint16_t) override { return true; }
    bool load_and_execute(const char*, platform::ExecBlock&, platform::SavedStack&) override {
        return false;
    }
    [[noreturn]] void end_program(uint8_t) override { throw std::logic_error("end_program"); }
    uint16_t child_return_code() override { return 0; }
    bool find_first(const char*, uint8_t) override { return false; }
    bool find_next() override { return false; }
    bool rename_file(const char*, const char*) override { return false; }

    uint8_t get_video_mode() override { return 3; }
    void set_video_mode(uint8_t) override {}
    void set_cursor_position(uint8_t, uint8_t, uint8_t) override {}
    void teletype_output(uint8_t) override {}

    platform::ProgramLayout program_layout() override { return {}; }
    platform::FarPtr far_address(uint16_t, uint16_t) override { return {}; }

  protected:
    ~NeutralDos() = default;
};

}  // namespace testing_support
