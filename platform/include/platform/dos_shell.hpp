// SPDX-License-Identifier: GPL-2.0-or-later
// The DOS and BIOS services that only the command interpreter calls: drives
// and directories, and what its prompt's line editing needs. The installer
// and the DOS programs never use them, so the DOS build has no
// implementation; the emulated PC gives them beside platform::Dos.
#pragma once

#include <cstdint>

namespace platform {

// What get disk free space (36h) gives.
struct DiskSpace {
    uint16_t sectors_per_cluster;
    uint16_t free_clusters;
    uint16_t bytes_per_sector;
    uint16_t total_clusters;
};

class DosShell {
  public:
    virtual uint8_t current_drive() = 0;  // 19h, 0 = A
    // `drive`: 0 = default, 1 = A. Without drive letter and leading
    // backslash, as DOS gives it; `directory` holds 64 bytes.
    virtual bool get_current_directory(uint8_t drive, char* directory) = 0;  // 47h
    virtual bool change_directory(const char* path) = 0;                     // 3Bh
    // `drive`: 0 = default, 1 = A.
    virtual bool get_free_space(uint8_t drive, DiskSpace& space) = 0;  // 36h
    // Read key without echo and without DOS's Ctrl-C check: 03h comes back
    // as a key, so that a prompt can cancel its line rather than end. At
    // the end of the input it gives DOS's end-of-file mark 1Ah once.
    virtual uint8_t read_key_direct() = 0;  // 07h
    // INT 10h 03h, page 0.
    virtual void get_cursor_position(uint8_t& row, uint8_t& column) = 0;
    // DOS's error code of the last service that failed (0 after one that
    // succeeded), as get extended error gives it; what tells a program that
    // is not there from one that cannot be loaded.
    virtual uint16_t last_error() const = 0;  // 59h
    // Ends the interpreter as DOS's break ends a program (4Dh's high byte
    // 1): for /C, whose program DOS's break ended, so that its caller stops.
    [[noreturn]] virtual void end_by_break() = 0;

  protected:
    ~DosShell() = default;
};

}  // namespace platform
