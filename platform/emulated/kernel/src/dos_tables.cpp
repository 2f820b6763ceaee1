// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/emulated/kernel/dos_tables.hpp"

#include <algorithm>

namespace platform::emulated {

namespace {

// Where the tables lie in the segment, behind the list and the devices.
constexpr uint16_t retf_code = 0x00C6;  // the device entries' strategy and interrupt
// The list of lists points here twice, from lol - 0x08 and from lol + 0x12, and install puts a
// single FFFF:FFFF pointer at this place, which reads as an empty buffer chain.
constexpr uint16_t buffer_info = 0x00D0;
// The room up to cds_area is 0x360 = 864 bytes, enough for 26 entries of at most 33 bytes. A
// longer entry would run into the directory table.
constexpr uint16_t dpb_area = 0x0100;
// Up to fcb_table there are 0x8F0 = 2288 bytes, exactly 26 entries of 88 bytes, so neither the
// entry nor the drive count can grow without moving the tables behind.
constexpr uint16_t cds_area = 0x0460;
constexpr uint16_t fcb_table = 0x0D50;
constexpr uint16_t first_sft = 0x0D60;
constexpr uint16_t second_sft = 0x0EA0;
constexpr uint16_t last_offset = 0xFFFF;  // a far pointer's offset that ends a chain

constexpr uint16_t physical_drive = 0x4000;
// Bit 15 of a device header's attributes marks a character device; clear, as here, it marks a
// block device.
constexpr uint16_t block_device = 0x0000;

// The shift that turns clusters into sectors.
uint8_t shift_of(uint16_t sectors_per_cluster) {
    // Takes the largest power of two that is not above the count: 8 sectors give 3, 6 give 2, and
    // both 0 and 1 give 0.
    uint8_t shift = 0;
    while (shift < 15 && (1u << (shift + 1)) <= sectors_per_cluster) ++shift;
    return shift;
}

}  // namespace

// A far pointer lies in memory with its offset word first and its segment word behind, while the
// arguments come in the opposite order.
void DosTables::set_far(uint16_t offset, uint16_t far_segment, uint16_t far_offset) {
    memory_.set_word(segment, offset, far_offset);
    memory_.set_word(segment, static_cast<uint16_t>(offset + 2), far_segment);
}

// Copies exactly `size` bytes, zeros included, and adds no terminator. The text must therefore
// hold that many bytes, and a caller that wants a closing zero counts it in or clears the place
// before.
void DosTables::set_text(uint16_t offset, const char* text, uint16_t size) {
    for (uint16_t i = 0; i < size; ++i)
        memory_.set_byte(segment, static_cast<uint16_t>(offset + i), static_cast<uint8_t>(text[i]));
}

void DosTables::fill(uint16_t offset, uint16_t count, uint8_t value) {
    for (uint16_t i = 0; i < count; ++i)
        memory_.set_byte(segment, static_cast<uint16_t>(offset + i), value);
}

// `next` is an offset in this same segment; last_offset becomes FFFF:FFFF and ends the chain.
// Strategy and interrupt share one far return, so a program that calls either comes straight back.
// The name must have eight characters, padded with spaces.
void DosTables::device_header(uint16_t offset, uint16_t next, uint16_t attributes,
                              const char* name) {
    set_far(offset, next == last_offset ? last_offset : segment, next);
    memory_.set_word(segment, static_cast<uint16_t>(offset + 4), attributes);
    memory_.set_word(segment, static_cast<uint16_t>(offset + 6), retf_code);
    memory_.set_word(segment, static_cast<uint16_t>(offset + 8), retf_code);
    set_text(static_cast<uint16_t>(offset + 10), name, 8);
}

// Drives count from 0, so C is 2. The result is not checked against the table's end: the drive
// must lie below drive_count.
uint16_t DosTables::dpb_offset(uint8_t drive) const {
    return static_cast<uint16_t>(dpb_area + drive * dpb_size());
}

uint16_t DosTables::cds_offset(uint8_t drive) const {
    return static_cast<uint16_t>(cds_area + drive * cds_size());
}

// The 6 bytes skipped in front of each table's entries are its header: a far pointer to the next
// table and the word with its number of entries.
uint16_t DosTables::sft_offset(uint8_t index) const {
    if (index < first_files) return static_cast<uint16_t>(first_sft + 6 + index * sft_entry_size());
    return static_cast<uint16_t>(second_sft + 6 + (index - first_files) * sft_entry_size());
}

void DosTables::install() {
    const uint16_t lol = list_of_lists;
    // Stops short of the word at lol - 2, and the second fill starts behind it, so that word keeps
    // its value. DOS has the segment of the first memory control block there.
    fill(0, lol - 2, 0);
    static_assert(second_sft + 6 + (files - first_files) * 0x3B <= end);
    fill(lol, end - lol, 0);
    // 0xCB is the x86 far return that the device headers lead to.
    memory_.set_byte(segment, retf_code, 0xCB);
    memory_.set_word(segment, lol - 0x0C, 3);  // sharing retry count
    memory_.set_word(segment, lol - 0x0A, 1);  // sharing retry delay
    set_far(lol - 0x08, segment, buffer_info);
    // The disk buffers: none in the chain.
    set_far(buffer_info, last_offset, last_offset);
    // link_drives, called last, writes this pointer again: to the first drive present, or
    // FFFF:FFFF when there is none.
    set_far(lol + 0x00, segment, dpb_area);
    set_far(lol + 0x04, segment, first_sft);
    set_far(lol + 0x08, segment, clock_device);
    set_far(lol + 0x0C, segment, con_device);
    memory_.set_word(segment, lol + 0x10, 512);  // the largest sector
    set_far(lol + 0x12, segment, buffer_info);
    set_far(lol + 0x16, segment, cds_area);
    set_far(lol + 0x1A, segment, fcb_table);
    memory_.set_byte(segment, lol + 0x21, drive_count);  // LASTDRIVE=Z
    device_header(nul_device, con_device, 0x8004, "NUL     ");
    device_header(con_device, clock_device, 0x8013, "CON     ");
    device_header(clock_device, disk_device, 0x8008, "CLOCK$  ");
    // In a block device's header the first byte of the name is its number of units. It starts as 0
    // here, and link_drives stores the count.
    device_header(disk_device, last_offset, block_device, "\0       ");
    if (modern_) {
        memory_.set_word(segment, lol + 0x3F, 15);  // BUFFERS=15
        memory_.set_byte(segment, lol + 0x43, 3);   // booted from C:
        memory_.set_byte(segment, lol + 0x44, 1);   // a 386
    }
    // The file tables: two, chained; and an empty table of FCBs.
    set_far(fcb_table, last_offset, last_offset);
    // Pointer and count together are the header that sft_offset steps over; the two counts must
    // add up to `files`.
    set_far(first_sft, segment, second_sft);
    memory_.set_word(segment, first_sft + 4, first_files);
    set_far(second_sft, last_offset, last_offset);
    memory_.set_word(segment, second_sft + 4, files - first_files);
    // The zero fill alone is not enough: link_drives takes a drive as present when its parameter
    // block starts with the drive's own number, and for A that is 0. set_drive writes 0xFF for an
    // absent drive, so it has to run before the linking.
    for (uint8_t drive = 0; drive < drive_count; ++drive) set_drive(drive, DriveTable{});
    link_drives();
}

// Rewrites both entries of a drive from nothing. That also wipes the chain pointer and unit number
// in its parameter block, so link_drives must run afterwards.
void DosTables::set_drive(uint8_t drive, const DriveTable& table) {
    const uint16_t cds = cds_offset(drive);
    fill(cds, cds_size(), 0);
    const char root[4] = {static_cast<char>('A' + drive), ':', '\\', 0};
    // 66 characters and the closing zero fill the 0x43 bytes in front of the flags word; one more
    // would spill into it.
    const std::string path = table.present ? table.current_path.substr(0, 66) : root;
    set_text(cds, path.c_str(), static_cast<uint16_t>(path.size() + 1));
    memory_.set_word(segment, cds + 0x43, table.present ? physical_drive : 0);
    set_far(cds + 0x45, segment, table.present ? dpb_offset(drive) : 0);
    memory_.set_word(segment, cds + 0x49, 0xFFFF);  // its cluster: never read
    set_far(cds + 0x4B, last_offset, last_offset);  // no redirector
    memory_.set_word(segment, cds + 0x4F, 2);       // the part CD changes: after "C:"
    set_drive_parameters(drive, table);
}

void DosTables::set_drive_parameters(uint8_t drive, const DriveTable& table) {
    const uint16_t dpb = dpb_offset(drive);
    fill(dpb, dpb_size(), 0);
    memory_.set_byte(segment, dpb, table.present ? drive : 0xFF);
    if (!table.present) return;
    const DiskSpace& space = table.space;
    // At least 1, since 0 would make the highest sector in a cluster, stored below as this less
    // one, wrap to 255.
    const uint16_t per_cluster = std::max<uint16_t>(space.sectors_per_cluster, 1);
    // A FAT16 disk of that size: its FAT, root directory and data behind.
    const uint32_t fat_sectors = (uint32_t{space.total_clusters} + 2) * 2 / 512 + 1;
    // One boot sector, then two FATs. With 65000 clusters a FAT has 65002 * 2 / 512 + 1 = 254
    // sectors, so the root directory starts at sector 509.
    const uint16_t root_sector = static_cast<uint16_t>(1 + 2 * fat_sectors);
    memory_.set_word(segment, dpb + 2, space.bytes_per_sector);
    memory_.set_byte(segment, dpb + 4, static_cast<uint8_t>(per_cluster - 1));
    memory_.set_byte(segment, dpb + 5, shift_of(per_cluster));
    memory_.set_word(segment, dpb + 6, 1);  // reserved sectors
    memory_.set_byte(segment, dpb + 8, 2);  // FATs
    memory_.set_word(segment, dpb + 9, 512);
    // The 512 root entries of 32 bytes take 32 sectors, and the data begins behind them: at 541 in
    // the example above.
    memory_.set_word(segment, dpb + 0x0B, static_cast<uint16_t>(root_sector + 32));
    // The highest cluster number, not the count: clusters are numbered from 2, so 100 of them end
    // at 101.
    memory_.set_word(segment, dpb + 0x0D, static_cast<uint16_t>(space.total_clusters + 1));
    // From here DOS 4 has a word for the FAT's sectors where 3.x has a byte.
    const uint16_t shift = modern_ ? 1 : 0;
    if (modern_) {
        memory_.set_word(segment, dpb + 0x0F, static_cast<uint16_t>(fat_sectors));
    } else {
        // Capped, because from 65278 clusters on the FAT has 256 sectors or more, and 256 cut to a
        // byte would read as 0.
        memory_.set_byte(segment, dpb + 0x0F,
                         static_cast<uint8_t>(std::min<uint32_t>(fat_sectors, 0xFF)));
    }
    memory_.set_word(segment, static_cast<uint16_t>(dpb + 0x10 + shift), root_sector);
    set_far(static_cast<uint16_t>(dpb + 0x12 + shift), segment, disk_device);
    memory_.set_byte(segment, static_cast<uint16_t>(dpb + 0x16 + shift), 0xF8);  // fixed disk
    memory_.set_byte(segment, static_cast<uint16_t>(dpb + 0x17 + shift), 0xFF);  // not read yet
    memory_.set_word(segment, static_cast<uint16_t>(dpb + 0x1E + shift), space.free_clusters);
}

void DosTables::set_current_path(uint8_t drive, const std::string& path) {
    if (drive >= drive_count) return;
    // Changes the path alone. Flags, parameter block and chain stay as they are, so no new linking
    // is needed.
    const uint16_t cds = cds_offset(drive);
    constexpr uint16_t path_room = 0x43;
    // The cleared bytes supply the terminator, as set_text gets the length without one; at most 66
    // characters are kept.
    fill(cds, path_room, 0);
    const std::string kept = path.substr(0, path_room - 1);
    set_text(cds, kept.c_str(), static_cast<uint16_t>(kept.size()));
}

// Builds the chain anew from the first byte of each parameter block. With only C and E present the
// list points to C, C to E, E to FFFF:FFFF; their units are 0 and 1, and the count is 2.
void DosTables::link_drives() {
    const uint16_t next_at = modern_ ? 0x19 : 0x18;
    const uint16_t unit_at = 1;
    uint8_t units = 0;
    uint16_t previous = 0;
    bool any = false;
    for (uint8_t drive = 0; drive < drive_count; ++drive) {
        const uint16_t dpb = dpb_offset(drive);
        if (memory_.byte(segment, dpb) != drive) continue;
        memory_.set_byte(segment, static_cast<uint16_t>(dpb + unit_at), units++);
        if (any) {
            set_far(static_cast<uint16_t>(previous + next_at), segment, dpb);
        } else {
            set_far(list_of_lists, segment, dpb);
        }
        // Every block is first written as the end of the chain; the next drive present, if there
        // is one, then overwrites this pointer through `previous`.
        set_far(static_cast<uint16_t>(dpb + next_at), last_offset, last_offset);
        previous = dpb;
        any = true;
    }
    if (!any) set_far(list_of_lists, last_offset, last_offset);
    memory_.set_byte(segment, list_of_lists + 0x20, units);
    memory_.set_byte(segment, disk_device + 10, units);
}

void DosTables::set_file(uint8_t index, const FileTable* table) {
    if (index >= files) return;
    const uint16_t entry = sft_offset(index);
    // A null table leaves the entry all zero, with a reference count of 0, which marks it free.
    fill(entry, sft_entry_size(), 0);
    if (table == nullptr) return;
    const bool device = (table->information & 0x0080) != 0;
    const uint8_t drive = static_cast<uint8_t>(table->information & 0x3F);
    memory_.set_word(segment, entry, table->references);
    memory_.set_word(segment, entry + 2, table->mode);
    memory_.set_byte(segment, entry + 4, table->attribute);
    memory_.set_word(segment, entry + 5, table->information);
    if (device) {
        const bool nul = (table->information & 0x0004) != 0;  // the NUL device's bit
        set_far(entry + 7, segment, nul ? nul_device : con_device);
    } else {
        // Six bits can name drives up to 63, beyond the table; such a number falls back to the
        // first block, so that the pointer stays inside the area.
        set_far(entry + 7, segment, dpb_offset(drive < drive_count ? drive : 0));
    }
    memory_.set_word(segment, entry + 0x0D, table->time);
    memory_.set_word(segment, entry + 0x0F, table->date);
    memory_.set_word(segment, entry + 0x11, static_cast<uint16_t>(table->size));
    memory_.set_word(segment, entry + 0x13, static_cast<uint16_t>(table->size >> 16));
    memory_.set_word(segment, entry + 0x15, static_cast<uint16_t>(table->position));
    memory_.set_word(segment, entry + 0x17, static_cast<uint16_t>(table->position >> 16));
    set_text(entry + 0x20, table->name, 11);
    memory_.set_word(segment, entry + 0x31, table->owner);  // the same in 3.x and 4.0
}

}  // namespace platform::emulated
