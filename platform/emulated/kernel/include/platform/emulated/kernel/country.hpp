// SPDX-License-Identifier: GPL-2.0-or-later
// Country information as DOS gives it for the United States on code page
// 437 (38h, 65h): the record of formats and separators, the upper-case,
// file name, terminator, collating and double-byte tables, and the case-map
// routine that programs call far. The tables and the routine lie in DOS's
// own data below the memory arena, where programs read them through the
// pointers DOS hands out.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::emulated {

class Memory;

namespace country {

inline constexpr uint16_t united_states = 1;
inline constexpr uint16_t code_page = 437;

// The 34-byte record of 38h (and of 65h 01h behind its header).
inline constexpr uint16_t info_size = 34;
inline constexpr uint16_t case_map_offset = 0x12;  // the far pointer in the record
// 65h 01h: ID byte, size word, country and code page, then the record.
inline constexpr uint16_t extended_header = 7;
inline constexpr uint16_t extended_size = extended_header + info_size;
// 65h 02h-07h: the ID byte and a far pointer.
inline constexpr uint16_t table_pointer_size = 5;

// Where DOS's country data lies: the paragraphs of segment `data_segment`
// below the memory arena, which nothing else uses.
inline constexpr uint16_t data_segment = 0x0060;
namespace place {
inline constexpr uint16_t critical_error_flag = 0x000;
inline constexpr uint16_t in_dos_flag = 0x001;  // 34h's ES:BX; the critical error flag before it
inline constexpr uint16_t case_map = 0x010;
inline constexpr uint16_t upper_table = 0x020;
inline constexpr uint16_t file_name_upper_table = 0x0B0;
inline constexpr uint16_t terminator_table = 0x140;
inline constexpr uint16_t collating_table = 0x160;
inline constexpr uint16_t double_byte_table = 0x270;
inline constexpr uint16_t end = 0x280;
}  // namespace place

// Writes the tables and the case-map routine into DOS's data.
void install(Memory& memory);

// The record of 38h, with the case-map routine's far pointer.
void write_info(uint8_t* record);

// A byte in upper case as the country's table maps it: a-z, and the
// accented letters of code page 437.
uint8_t upper(uint8_t c);
// A byte in the order that the collating table sorts it.
uint8_t collating_weight(uint8_t c);

// 65h 23h: 0 for no, 1 for yes, 2 for neither.
uint16_t yes_no(uint8_t c);

// 65h 02h-07h: where the table of `id` lies (an offset in data_segment);
// 0 for an ID that has none.
uint16_t table_offset(uint8_t id);

}  // namespace country
}  // namespace platform::emulated
