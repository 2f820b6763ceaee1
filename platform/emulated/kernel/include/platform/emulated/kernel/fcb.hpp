// SPDX-License-Identifier: GPL-2.0-or-later
// File control blocks: their layout in a program's memory, parse file name
// (29h), the rename target of a wildcard rename, and the directory entry
// that a search through an FCB leaves in the transfer area.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/emulated/kernel/dos_name.hpp"

namespace platform::emulated::fcb {

// An extended FCB begins with FFh, five reserved bytes and the attributes;
// the ordinary FCB follows.
inline constexpr uint8_t extended_flag = 0xFF;
inline constexpr uint16_t extended_header = 7;
inline constexpr uint16_t extended_attributes = 6;

// Offsets in the ordinary FCB.
namespace field {
inline constexpr uint16_t drive = 0x00;  // 0: the current drive, 1: A
inline constexpr uint16_t name = 0x01;   // eight name and three extension bytes
inline constexpr uint16_t current_block = 0x0C;
inline constexpr uint16_t record_size = 0x0E;
inline constexpr uint16_t file_size = 0x10;
inline constexpr uint16_t date = 0x14;
inline constexpr uint16_t time = 0x16;
inline constexpr uint16_t reserved = 0x18;  // eight bytes of DOS's own
inline constexpr uint16_t current_record = 0x20;
inline constexpr uint16_t random_record = 0x21;
// A rename's new name, in the same FCB.
inline constexpr uint16_t new_name = 0x11;
// An unopened FCB's search state lies where an open one keeps its block,
// record size and file size.
inline constexpr uint16_t search_state = current_block;
}  // namespace field
inline constexpr uint16_t block_size = 0x25;

inline constexpr uint16_t default_record_size = 0x80;
inline constexpr uint16_t records_per_block = 0x80;

// The results in AL.
inline constexpr uint8_t done = 0x00;
inline constexpr uint8_t failed = 0xFF;
inline constexpr uint8_t end_of_file = 0x01;  // a read found no data; a write found no room
inline constexpr uint8_t transfer_wraps = 0x02;
inline constexpr uint8_t partial_record = 0x03;

// Parse file name (29h): AL's option bits.
namespace parse_option {
inline constexpr uint8_t skip_separator = 0x01;
inline constexpr uint8_t keep_drive = 0x02;
inline constexpr uint8_t keep_name = 0x04;
inline constexpr uint8_t keep_extension = 0x08;
}  // namespace parse_option

struct ParseResult {
    uint8_t al;     // 00h, 01h wildcards, FFh a drive that is not there
    uint16_t used;  // bytes of the text taken
};

// Parses `text` (`length` bytes; a NUL or the end of them ends it) into
// `block`, the drive byte and the eleven name bytes of an FCB. `drives`
// has bit n set for every drive n (0 = A) that is there.
ParseResult parse_file_name(const uint8_t* text, size_t length, uint8_t options, uint8_t* block,
                            uint32_t drives);

// The name a wildcard rename gives `found`: each '?' of `target` takes the
// byte of `found` in its place, as DOS's FCB rename does.
FcbName rename_target(const FcbName& found, const FcbName& target);

// The 32-byte directory entry of a search's result (name, attributes,
// time, date, size; no cluster) into `entry`.
inline constexpr uint16_t directory_entry_size = 0x20;
void write_directory_entry(uint8_t* entry, const FcbName& found, uint8_t attributes, uint16_t time,
                           uint16_t date, uint32_t size);

// Where the next record lies: block and record from a record number, and
// back.
struct RecordPosition {
    uint16_t block;
    uint8_t record;
};
RecordPosition position_of(uint32_t record_number);
uint32_t record_number(uint16_t block, uint8_t record);

}  // namespace platform::emulated::fcb
