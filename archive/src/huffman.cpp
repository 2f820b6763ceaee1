// SPDX-License-Identifier: GPL-2.0-or-later
// Canonical Huffman tables (RFC 1951, 3.2.2): codes of one length are
// consecutive numbers in symbol order, and each length's first code follows
// the last code of the length before, shifted left by one.
#include "huffman.hpp"

namespace archive::detail {
namespace {

constexpr uint8_t max_code_length = 15;

// Deflate sends a code's bits from its most significant one, but the decoder
// indexes its fast table by the next input bits in arrival order.
uint16_t reverse_bits(uint16_t code, uint8_t length) {
    uint16_t reversed = 0;
    for (uint8_t i = 0; i < length; ++i) {
        reversed = static_cast<uint16_t>(reversed << 1 | (code & 1u));
        code >>= 1;
    }
    return reversed;
}

void fill_fast_table(const CodeView& code, uint16_t entry) {
    const uint16_t size = static_cast<uint16_t>(1u << code.fast_bits);
    for (uint16_t i = 0; i < size; ++i) code.fast[i] = entry;
}

// Every code no longer than the fast table's index gets the entries whose
// low bits are that code, reversed.
void enter_short_codes(const CodeView& code) {
    const uint16_t size = static_cast<uint16_t>(1u << code.fast_bits);
    uint16_t next_code = 0;
    uint16_t index = 0;
    for (uint8_t length = 1; length <= code.fast_bits; ++length) {
        for (uint16_t i = 0; i < code.count[length]; ++i, ++index, ++next_code) {
            const uint16_t entry = static_cast<uint16_t>(code.symbol[index] << 4 | length);
            const uint16_t step = static_cast<uint16_t>(1u << length);
            for (uint16_t slot = reverse_bits(next_code, length); slot < size; slot += step) {
                code.fast[slot] = entry;
            }
        }
        next_code = static_cast<uint16_t>(next_code << 1);
    }
}

}  // namespace

CodeShape build_code(const CodeView& code, const uint8_t* lengths, uint16_t count) {
    for (uint8_t length = 0; length <= max_code_length; ++length) code.count[length] = 0;
    for (uint16_t i = 0; i < count; ++i) ++code.count[lengths[i]];
    code.count[0] = 0;

    // Codes still free at each length; below zero the lengths ask for more
    // codes than exist.
    int32_t left = 1;
    uint8_t longest = 0;
    for (uint8_t length = 1; length <= max_code_length; ++length) {
        left = left * 2 - code.count[length];
        if (left < 0) return CodeShape::oversubscribed;
        if (code.count[length] != 0) longest = length;
    }
    CodeShape shape = CodeShape::complete;
    if (longest == 0) {
        shape = CodeShape::empty;
    } else if (left > 0) {
        if (longest != 1) return CodeShape::incomplete;
        shape = CodeShape::single;
    }

    uint16_t offset[max_code_length + 1];
    offset[1] = 0;
    for (uint8_t length = 1; length < max_code_length; ++length) {
        offset[length + 1] = static_cast<uint16_t>(offset[length] + code.count[length]);
    }
    for (uint16_t i = 0; i < count; ++i) {
        if (lengths[i] != 0) code.symbol[offset[lengths[i]]++] = i;
    }
    // Entry 0 sends the decoder to the longer codes; in an incomplete code a
    // pattern no code covers is invalid instead.
    fill_fast_table(code, shape == CodeShape::complete ? 0 : invalid_entry);
    enter_short_codes(code);
    return shape;
}

}  // namespace archive::detail
