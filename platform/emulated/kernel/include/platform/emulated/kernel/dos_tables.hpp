// SPDX-License-Identifier: GPL-2.0-or-later
// DOS's own tables in guest memory, where programs find them through the list
// of lists (52h): the first arena header's segment before it, the device
// chain from the NUL device in it, the drive parameter blocks, the current
// directory structures and the system file tables, laid out as the DOS
// version the machine reports has them (3.1-3.3 or 4.0 and later).
#pragma once

#include <cstdint>
#include <string>

#include "platform/dos_shell.hpp"
#include "platform/emulated/kernel/memory.hpp"

namespace platform::emulated {

// What a drive's parameter block and current directory structure say.
struct DriveTable {
    bool present = false;
    std::string current_path;  // "C:\DIR", upper case, as 47h's text after "C:\"
    DiskSpace space{};
};

// What a system file table entry says of one open file or device.
struct FileTable {
    uint16_t references = 0;
    uint16_t mode = 0;
    uint8_t attribute = 0;
    uint16_t information = 0;  // the device information word (44h 00h)
    uint16_t time = 0;
    uint16_t date = 0;
    uint32_t size = 0;
    uint32_t position = 0;
    char name[11] = {};  // FCB form: "NAME    EXT"
    uint16_t owner = 0;  // the prefix of the process that opened it
};

class DosTables {
  public:
    static constexpr uint16_t segment = Memory::dos_data;
    static constexpr uint16_t list_of_lists = Memory::list_of_lists;
    static constexpr uint8_t drive_count = 26;
    // The entries of the system file tables: five in the first, the rest in
    // the second, as many as a handle table's byte can name.
    static constexpr uint16_t first_files = 5;
    static constexpr uint16_t files = 255;

    // `major` is the DOS version's major number (3 gives 3.x's layout).
    DosTables(Memory& memory, uint8_t major) : memory_(memory), modern_(major >= 4) {}

    // The list of lists and everything it points to, drives and files
    // empty. The first arena header's word is left as it is.
    void install();
    // A drive's parameter block and current directory structure; the
    // parameter blocks are chained in drive order, and the list's count of
    // block devices follows, when link_drives() is called after the last.
    void set_drive(uint8_t drive, const DriveTable& table);
    void link_drives();
    // Only the path of a drive's current directory structure.
    void set_current_path(uint8_t drive, const std::string& path);
    // The entry of index `index` (nullptr: unused).
    void set_file(uint8_t index, const FileTable* table);

    // Offsets in `segment` of what the list points to.
    uint16_t dpb_offset(uint8_t drive) const;
    uint16_t cds_offset(uint8_t drive) const;
    uint16_t sft_offset(uint8_t index) const;
    uint16_t dpb_size() const { return modern_ ? 0x21 : 0x20; }
    uint16_t cds_size() const { return modern_ ? 0x58 : 0x51; }
    uint16_t sft_entry_size() const { return modern_ ? 0x3B : 0x35; }

    // The tables' extent in `segment`, all below the arena.
    static constexpr uint16_t end = 0x4850;
    static_assert(segment * 16u + end <= Memory::arena_start * 16u);

    // The device headers.
    static constexpr uint16_t nul_device = list_of_lists + 0x22;
    static constexpr uint16_t con_device = 0x0090;
    static constexpr uint16_t clock_device = 0x00A2;
    static constexpr uint16_t disk_device = 0x00B4;

  private:
    // The drive parameter block of set_drive().
    void set_drive_parameters(uint8_t drive, const DriveTable& table);
    void set_far(uint16_t offset, uint16_t far_segment, uint16_t far_offset);
    void set_text(uint16_t offset, const char* text, uint16_t size);
    void device_header(uint16_t offset, uint16_t next, uint16_t attributes, const char* name);
    void fill(uint16_t offset, uint16_t count, uint8_t value);

    Memory& memory_;
    bool modern_;
};

}  // namespace platform::emulated
