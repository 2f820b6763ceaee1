// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/emulated/kernel/country.hpp"

#include "platform/emulated/kernel/memory.hpp"

namespace platform::emulated::country {

namespace {

// Upper case of 80h-FFh on code page 437: the accented small letters that
// have a capital of their own take it, the others their plain capital.
constexpr uint8_t upper_high[128] = {
    0x80, 0x9A, 0x90, 0x41, 0x8E, 0x41, 0x8F, 0x80, 0x45, 0x45, 0x45, 0x49, 0x49, 0x49, 0x8E, 0x8F,
    0x90, 0x92, 0x92, 0x4F, 0x99, 0x4F, 0x55, 0x55, 0x59, 0x99, 0x9A, 0x9B, 0x9C, 0x9D, 0x9E, 0x9F,
    0x41, 0x49, 0x4F, 0x55, 0xA5, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF,
    0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF,
    0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xCF,
    0xD0, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF,
    0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xEB, 0xEC, 0xED, 0xEE, 0xEF,
    0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF,
};

// The letters of 80h-A5h sort with their plain capital; the rest by value.
constexpr uint8_t plain_letter_high[0x26] = {
    'C', 'U',  'E',  'A',  'A',  'A',  'A', 'C', 'E', 'E', 'E', 'I', 'I',
    'I', 'A',  'A',  'E',  'A',  'A',  'O', 'O', 'O', 'U', 'U', 'Y', 'O',
    'U', 0x9B, 0x9C, 0x9D, 0x9E, 0x9F, 'A', 'I', 'O', 'U', 'N', 'N',
};

// 65h 05h: what a file name may not hold. A permitted range (00h-FFh), an
// excluded range (00h-20h) and the bytes that are never part of a name.
constexpr uint8_t terminators[] = {0x01, 0x00, 0xFF, 0x00, 0x00, 0x20, 0x02, 0x0E, '.', '"', '/',
                                   '\\', '[',  ']',  ':',  '|',  '<',  '>',  '+',  '=', ';', ','};

// The case-map routine, called far with the byte in AL: bytes from 80h up
// go through the upper-case table of the same segment (CS: XLAT with BX
// set so that AL = 80h lands on its first entry), the rest come back as
// they are.
constexpr uint8_t case_map_code[] = {
    0x3C, 0x80,        // cmp al, 80h
    0x72, 0x07,        // jb done
    0x53,              // push bx
    0xBB, 0x00, 0x00,  // mov bx, table - 80h (set below)
    0x2E, 0xD7,        // cs xlat
    0x5B,              // pop bx
    0xCB,              // done: retf
};
constexpr uint16_t case_map_table_operand = 6;

// Format 0 (month day year), "$" before the amount with two decimals, a
// 12-hour clock, "," and "." for thousands and decimals, "-" and ":" in
// dates and times, "," between list items.
constexpr uint8_t united_states_info[info_size] = {
    0x00, 0x00, '$', 0,    0,    0,    0, ',', 0, '.', 0,   '-',
    0,    ':',  0,   0x00, 0x02, 0x00, 0, 0,   0, 0,   ',', 0,
};

void put_word(Memory& memory, uint16_t offset, uint16_t value) {
    memory.set_word(data_segment, offset, value);
}

void put_bytes(Memory& memory, uint16_t offset, const uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i)
        memory.set_byte(data_segment, static_cast<uint16_t>(offset + i), bytes[i]);
}

}  // namespace

uint8_t upper(uint8_t c) {
    if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 'a' + 'A');
    return c >= 0x80 ? upper_high[c - 0x80] : c;
}

uint8_t collating_weight(uint8_t c) {
    if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 'a' + 'A');
    if (c >= 0x80 && c < 0x80 + sizeof plain_letter_high) return plain_letter_high[c - 0x80];
    return c;
}

uint16_t yes_no(uint8_t c) {
    if (c == 'y' || c == 'Y') return 1;
    if (c == 'n' || c == 'N') return 0;
    return 2;
}

uint16_t table_offset(uint8_t id) {
    switch (id) {
        case 0x02:
            return place::upper_table;
        case 0x04:
            return place::file_name_upper_table;
        case 0x05:
            return place::terminator_table;
        case 0x06:
            return place::collating_table;
        case 0x07:
            return place::double_byte_table;
        default:
            return 0;
    }
}

void write_info(uint8_t* record) {
    for (uint16_t i = 0; i < info_size; ++i) record[i] = united_states_info[i];
    record[case_map_offset] = static_cast<uint8_t>(place::case_map);
    record[case_map_offset + 1] = static_cast<uint8_t>(place::case_map >> 8);
    record[case_map_offset + 2] = static_cast<uint8_t>(data_segment);
    record[case_map_offset + 3] = static_cast<uint8_t>(data_segment >> 8);
}

void install(Memory& memory) {
    memory.set_byte(data_segment, place::critical_error_flag, 0);
    memory.set_byte(data_segment, place::in_dos_flag, 0);

    put_bytes(memory, place::case_map, case_map_code, sizeof case_map_code);
    put_word(memory, place::case_map + case_map_table_operand,
             static_cast<uint16_t>(place::upper_table + 2 - 0x80));

    for (uint16_t table : {place::upper_table, place::file_name_upper_table}) {
        put_word(memory, table, sizeof upper_high);
        put_bytes(memory, static_cast<uint16_t>(table + 2), upper_high, sizeof upper_high);
    }
    put_word(memory, place::terminator_table, sizeof terminators);
    put_bytes(memory, place::terminator_table + 2, terminators, sizeof terminators);

    put_word(memory, place::collating_table, 0x100);
    for (uint16_t c = 0; c < 0x100; ++c)
        memory.set_byte(data_segment, static_cast<uint16_t>(place::collating_table + 2 + c),
                        collating_weight(static_cast<uint8_t>(c)));
    // No double-byte ranges: a length of 0, then the end mark.
    put_word(memory, place::double_byte_table, 0);
    put_word(memory, place::double_byte_table + 2, 0);
}

}  // namespace platform::emulated::country
