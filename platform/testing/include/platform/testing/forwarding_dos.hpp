// SPDX-License-Identifier: GPL-2.0-or-later
// A double that hands every service to another implementation, for tests
// that watch some services of a real one.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "platform/dos.hpp"

namespace testing_support {

// Each service overridden here goes straight to the wrapped platform::Dos, and the target's answer
// comes back unchanged. A test double derives from this class and overrides the services it wants
// to watch, so the others still reach the target. The only state is the reference to that target,
// so anything a service sets lives there and not in the double. Calls the target makes on itself
// do not pass through the derived double.
class ForwardingDos : public platform::Dos {
  public:
    // Keeps a reference, not a copy, so the target must outlive this object.
    explicit ForwardingDos(platform::Dos& target) : target_(target) {}

    void display_char(uint8_t byte) override { target_.display_char(byte); }
    uint8_t read_key() override { return target_.read_key(); }
    void select_drive(uint8_t drive) override { target_.select_drive(drive); }
    void set_transfer_address(platform::FarPtr area) override {
        target_.set_transfer_address(area);
    }
    platform::FarPtr get_transfer_address() override { return target_.get_transfer_address(); }
    bool delete_file(const char* path) override { return target_.delete_file(path); }
    bool resize_memory(uint16_t segment, uint16_t paragraphs) override {
        return target_.resize_memory(segment, paragraphs);
    }
    bool load_and_execute(const char* path, platform::ExecBlock& block,
                          platform::SavedStack& saved) override {
        return target_.load_and_execute(path, block, saved);
    }
    // The compiler does not carry the attribute through a virtual call.
    [[noreturn]] void end_program(uint8_t code) override {
        target_.end_program(code);
        // Reached only if the target returns; a target that ends by throwing unwinds past it.
        // Returning from a [[noreturn]] function would be undefined behaviour.
        std::abort();
    }
    uint16_t child_return_code() override { return target_.child_return_code(); }
    bool find_first(const char* pattern, uint8_t attributes) override {
        return target_.find_first(pattern, attributes);
    }
    bool find_next() override { return target_.find_next(); }
    bool rename_file(const char* old_path, const char* new_path) override {
        return target_.rename_file(old_path, new_path);
    }

    uint8_t get_video_mode() override { return target_.get_video_mode(); }
    void set_video_mode(uint8_t mode) override { target_.set_video_mode(mode); }
    void set_cursor_position(uint8_t page, uint8_t row, uint8_t column) override {
        target_.set_cursor_position(page, row, column);
    }
    void teletype_output(uint8_t byte) override { target_.teletype_output(byte); }

    platform::ProgramLayout program_layout() override { return target_.program_layout(); }
    platform::FarPtr far_address(uint16_t segment, uint16_t offset) override {
        return target_.far_address(segment, offset);
    }

  protected:
    // Protected and not virtual, so an object cannot be deleted through a ForwardingDos pointer.
    ~ForwardingDos() = default;

  private:
    platform::Dos& target_;
};

}  // namespace testing_support
