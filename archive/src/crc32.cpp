// SPDX-License-Identifier: GPL-2.0-or-later
// CRC-32 as ZIP and zlib compute it: polynomial EDB88320h in reflected bit
// order, register preset to all ones and inverted at the end.
#include "archive/archive.hpp"

namespace archive {
namespace {

constexpr uint32_t polynomial = 0xEDB88320u;

// The CRC of each four-bit value: half a byte a lookup. 64 bytes of table
// instead of the 1 KiB of a byte-wide one, which matters in a DOS program's
// one segment.
struct NibbleTable {
    uint32_t entry[16];
};

constexpr NibbleTable make_nibble_table() {
    NibbleTable table{};
    for (uint32_t value = 0; value < 16; ++value) {
        uint32_t crc = value;
        for (int bit = 0; bit < 4; ++bit)
            crc = (crc & 1u) != 0 ? (crc >> 1) ^ polynomial : crc >> 1;
        table.entry[value] = crc;
    }
    return table;
}

constexpr NibbleTable nibble_table = make_nibble_table();

}  // namespace

uint32_t crc32(uint32_t crc, const uint8_t* data, uint32_t length) {
    crc = ~crc;
    for (uint32_t i = 0; i < length; ++i) {
        crc ^= data[i];
        crc = (crc >> 4) ^ nibble_table.entry[crc & 0x0Fu];
        crc = (crc >> 4) ^ nibble_table.entry[crc & 0x0Fu];
    }
    return ~crc;
}

}  // namespace archive
