// SPDX-License-Identifier: GPL-2.0-or-later
// The DOS services of the package's own DOS programs (the self-extracting
// archive and the setup program): file handles, directories and the console
// as standard input and output, so that redirected input answers a question.
//
// The installer needs none of these and keeps its own, smaller interface
// (platform/dos.hpp). A service that DOS reports through the carry flag
// returns true when the carry is clear.
#pragma once

#include <cstdint>

namespace platform {

namespace open_mode {
inline constexpr uint8_t read = 0x00;
inline constexpr uint8_t write = 0x01;
}  // namespace open_mode

namespace seek_origin {
inline constexpr uint8_t start = 0;
inline constexpr uint8_t current = 1;
inline constexpr uint8_t end = 2;
}  // namespace seek_origin

// Bits of the device information word (44h 00h).
namespace device_info_bit {
inline constexpr uint16_t console_input = 0x0001;
inline constexpr uint16_t device = 0x0080;
}  // namespace device_info_bit

class DosFiles {
  public:
    virtual bool make_directory(const char* path) = 0;                 // 39h
    virtual bool create_file(const char* path, uint16_t& handle) = 0;  // 3Ch, attributes 0
    virtual bool open_file(const char* path, uint8_t mode, uint16_t& handle) = 0;  // 3Dh
    virtual bool close_file(uint16_t handle) = 0;                                  // 3Eh
    // `done` is what DOS moved; a write that moves less than `count` bytes
    // found the disk full.
    virtual bool read_file(uint16_t handle, void* buffer, uint16_t count, uint16_t& done) = 0;
    virtual bool write_file(uint16_t handle, const void* data, uint16_t count,  // 40h
                            uint16_t& done) = 0;
    virtual bool delete_file(const char* path) = 0;                  // 41h
    virtual bool rename_file(const char* from, const char* to) = 0;  // 56h
    // Moves the file pointer to `offset` from `origin`; `position` is where it
    // ends up, from the start of the file.
    virtual bool seek_file(uint16_t handle, uint8_t origin, int32_t offset,  // 42h
                           uint32_t& position) = 0;
    virtual bool get_attributes(const char* path, uint8_t& attributes) = 0;  // 43h 00h
    // The device information word of an open handle (device_info_bit).
    virtual bool device_info(uint16_t handle, uint16_t& info) = 0;                  // 44h 00h
    virtual bool set_file_time(uint16_t handle, uint16_t time, uint16_t date) = 0;  // 57h 01h
    // The full, upper-case path of `path` (DOS's true name) into `full` of
    // 128 bytes, so that two spellings of one file compare equal.
    virtual bool full_path(const char* path, char* full) = 0;  // 60h
    // DOS's extended Ctrl-C checking (BREAK ON), which lets Ctrl-C end the
    // program inside any service, a file write included.
    virtual bool break_checking() = 0;             // 33h 00h
    virtual void set_break_checking(bool on) = 0;  // 33h 01h

    // Writes `count` bytes to standard output (handle 1), so that the
    // program's messages go where its output is redirected.
    virtual void write_output(const char* text, uint16_t count) = 0;
    // One byte of standard input into `byte`, without echo; false at the end
    // of a redirected input (or on an error). The console is read with 08h,
    // anything else with 3Fh on handle 0, whose 0 bytes are the only sign of
    // the end on every DOS.
    virtual bool read_input(uint8_t& byte) = 0;

    // The program's full path as DOS leaves it behind the environment block,
    // copied with its NUL into `path` of `size` bytes; false when there is
    // none or it does not fit.
    virtual bool program_path(char* path, uint16_t size) = 0;
    // The command tail's text (without count byte and CR) with a NUL, into
    // `tail` of at least 128 bytes.
    virtual void command_tail(char* tail) = 0;

    [[noreturn]] virtual void end_program(uint8_t return_code) = 0;  // 4Ch

  protected:
    ~DosFiles() = default;
};

}  // namespace platform
