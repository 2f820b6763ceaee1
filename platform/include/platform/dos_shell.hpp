// SPDX-License-Identifier: GPL-2.0-or-later
// The DOS and BIOS services that only the command interpreter calls: drives
// and directories, and what its prompt's line editing needs. The installer
// and the DOS programs never use them, so the DOS build has no
// implementation; the emulated PC gives them beside platform::Dos.
#pragma once

#include <cstdint>

#include "platform/dos_files.hpp"

namespace platform {

// What get disk free space (36h) gives.
struct DiskSpace {
    uint16_t sectors_per_cluster;
    uint16_t free_clusters;
    uint16_t bytes_per_sector;
    uint16_t total_clusters;
};

// What get date (2Ah) and get time (2Ch) give.
struct DosDate {
    uint16_t year;
    uint8_t month;
    uint8_t day;
    uint8_t weekday;  // 0 = Sunday
};
struct DosTime {
    uint8_t hour;
    uint8_t minute;
    uint8_t second;
    uint8_t hundredths;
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
    // The version DOS reports, as 30h gives it: the major number in the low
    // byte, the minor in the high byte.
    virtual uint16_t dos_version() const = 0;  // 30h
    // Ends the interpreter as DOS's break ends a program (4Dh's high byte
    // 1): for /C, whose program DOS's break ended, so that its caller stops.
    [[noreturn]] virtual void end_by_break() = 0;

    // The file services (handles, attributes, true names) of the same DOS.
    virtual DosFiles& files() = 0;
    // 45h: a second handle on the file `handle` stands for.
    virtual bool duplicate(uint16_t handle, uint16_t& copy) = 0;
    // 46h: makes `target` stand for what `handle` stands for, closing it first.
    virtual bool force_duplicate_handle(uint16_t handle, uint16_t target) = 0;
    virtual bool remove_directory(const char* path) = 0;  // 3Ah
    // 57h 00h: the file's time and date words.
    virtual bool get_file_time(uint16_t handle, uint16_t& time, uint16_t& date) = 0;
    // A new, empty file of a name no other file has, in the directory
    // `path` names (empty, or ending in a backslash); the name is appended
    // to `path`, which holds 80 bytes. A pipe's file: DOS removes it when the
    // program that made it ends, should the program not have deleted it.
    virtual bool create_pipe_file(char* path, uint16_t& handle) = 0;
    // 48h and 49h: a block of `paragraphs` owned by the program.
    virtual bool allocate_memory(uint16_t paragraphs, uint16_t& segment) = 0;
    virtual bool free_memory(uint16_t segment) = 0;
    virtual void get_date(DosDate& date) = 0;  // 2Ah
    virtual void get_time(DosTime& time) = 0;  // 2Ch
    virtual bool verify() = 0;                 // 54h
    virtual void set_verify(bool on) = 0;      // 2Eh
    // Without waiting: a Ctrl-C typed and not read yet, taken with the keys
    // typed before it, as DOS's check between two batch lines takes it.
    virtual bool take_break() = 0;
    // The last 1Ah that read_key_direct gave was the end of the input, not
    // a Ctrl-Z typed.
    virtual bool input_ended() = 0;
    // A key from the keyboard whatever standard input is, as read_key_direct
    // gives it: what MORE, reading a pipe, waits for between two pages.
    virtual uint8_t read_console_key() = 0;

  protected:
    ~DosShell() = default;
};

}  // namespace platform
