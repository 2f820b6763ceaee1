// SPDX-License-Identifier: GPL-2.0-or-later
// The services of platform::DosFiles on a real DOS machine, each one an
// INT 21h call. The program's data, stack and prefix share one segment.
#pragma once

#include <cstdint>

#include "platform/dos_files.hpp"

namespace platform::realmode {

// Passes near pointers to DOS as offsets in the program's data segment and reads the carry flag as
// failure. It has no fields of its own: a handle from create_file or open_file carries the state
// through reads, writes and seeks until close_file. Outputs such as a handle or position stay
// unchanged on failure, but a failed transfer sets its count to 0.
class RealModeFiles final : public DosFiles {
  public:
    bool make_directory(const char* path) override;
    bool create_file(const char* path, uint16_t& handle) override;
    bool open_file(const char* path, uint8_t mode, uint16_t& handle) override;
    bool close_file(uint16_t handle) override;
    bool read_file(uint16_t handle, void* buffer, uint16_t count, uint16_t& done) override;
    bool write_file(uint16_t handle, const void* data, uint16_t count, uint16_t& done) override;
    bool delete_file(const char* path) override;
    bool rename_file(const char* from, const char* to) override;
    // The signed offset travels as two words, high in CX and low in DX: -2 goes as FFFFh and
    // FFFEh.
    bool seek_file(uint16_t handle, uint8_t origin, int32_t offset, uint32_t& position) override;
    bool get_attributes(const char* path, uint8_t& attributes) override;
    bool device_info(uint16_t handle, uint16_t& info) override;
    bool set_file_time(uint16_t handle, uint16_t time, uint16_t date) override;
    bool full_path(const char* path, char* full) override;
    bool break_checking() override;
    void set_break_checking(bool on) override;

    void write_output(const char* text, uint16_t count) override;
    // Asks for handle 0's device information on every call, and takes the 08h route only when both
    // the device and console input bits are set.
    bool read_input(uint8_t& byte) override;

    // Scans the environment for two NULs in a row, then skips 4 bytes, those NULs and the count
    // word, to reach the path.
    bool program_path(char* path, uint16_t size) override;
    // A count byte above 126 is cut to 126, so the NUL lands at tail[126] at the latest.
    void command_tail(char* tail) override;

    [[noreturn]] void end_program(uint8_t return_code) override;
};

}  // namespace platform::realmode
