// SPDX-License-Identifier: GPL-2.0-or-later
// Canonical Huffman codes for inflate: building the tables from code lengths
// and decoding one symbol. Internal to the library.
#pragma once

#include <cstdint>

#include "archive/archive.hpp"

namespace archive::detail {

// The fast-table entry of a bit pattern that is no code: a symbol no
// alphabet has, taking one bit (the point where the decoder knows).
inline constexpr uint16_t invalid_symbol = 0x3FF;
inline constexpr uint16_t invalid_entry = invalid_symbol << 4 | 1;

// A HuffmanTable of any size, as the functions below take it.
struct CodeView {
    uint16_t* fast;
    uint8_t fast_bits;
    uint16_t* count;
    uint16_t* symbol;
};

template <uint16_t Symbols, uint8_t FastBits>
CodeView view_of(HuffmanTable<Symbols, FastBits>& table) {
    return {table.fast, FastBits, table.count, table.symbol};
}

// What a set of code lengths describes. A deflate stream may use an
// incomplete code only in one form: a single code of one bit.
enum class CodeShape : uint8_t {
    complete,
    single,          // one code of length 1; the other bit pattern is invalid
    empty,           // no codes at all; every pattern is invalid
    oversubscribed,  // more codes than the lengths allow
    incomplete,      // any other incomplete code
};

// Fills `code` from `count` lengths (0 = the symbol is unused, else 1 to 15).
CodeShape build_code(const CodeView& code, const uint8_t* lengths, uint16_t count);

}  // namespace archive::detail
