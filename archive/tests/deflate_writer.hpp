// SPDX-License-Identifier: GPL-2.0-or-later
// Writing deflate streams bit by bit, for tests that need streams no
// compressor makes: codes of chosen lengths, invalid headers, bad matches.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace archive_testing {

class BitWriter {
  public:
    // `count` bits of `value`, least significant first (header fields,
    // extra bits).
    void bits(uint32_t value, int count) {
        for (int i = 0; i < count; ++i) bit((value >> i) & 1u);
    }
    // A Huffman code of `length` bits, most significant first.
    void code(uint32_t value, int length) {
        for (int i = length - 1; i >= 0; --i) bit((value >> i) & 1u);
    }
    void align() {
        while (used_ != 0) bit(0);
    }
    void bytes(const std::string& data) {
        align();
        text_ += data;
    }
    std::string text() const { return used_ == 0 ? text_ : text_ + static_cast<char>(partial_); }

  private:
    void bit(uint32_t b) {
        partial_ = static_cast<uint8_t>(partial_ | b << used_);
        if (++used_ == 8) {
            text_ += static_cast<char>(partial_);
            partial_ = 0;
            used_ = 0;
        }
    }
    std::string text_;
    uint8_t partial_ = 0;
    int used_ = 0;
};

// The canonical codes of a set of code lengths (RFC 1951, 3.2.2).
inline std::vector<uint32_t> canonical_codes(const std::vector<uint8_t>& lengths) {
    uint32_t count[16] = {};
    for (uint8_t length : lengths) ++count[length];
    count[0] = 0;
    uint32_t next[16] = {};
    uint32_t code = 0;
    for (int length = 1; length < 16; ++length) {
        code = (code + count[length - 1]) << 1;
        next[length] = code;
    }
    std::vector<uint32_t> codes(lengths.size());
    for (size_t i = 0; i < lengths.size(); ++i) {
        if (lengths[i] != 0) codes[i] = next[lengths[i]]++;
    }
    return codes;
}

// A Huffman code for writing: lengths by symbol and their codes.
struct Code {
    explicit Code(std::vector<uint8_t> symbol_lengths)
        : lengths(std::move(symbol_lengths)), codes(canonical_codes(lengths)) {}
    void write(BitWriter& out, size_t symbol) const { out.code(codes[symbol], lengths[symbol]); }
    std::vector<uint8_t> lengths;
    std::vector<uint32_t> codes;
};

// Code lengths of `count` symbols, all 0 except the ones listed.
inline std::vector<uint8_t> lengths_of(size_t count,
                                       std::initializer_list<std::pair<size_t, uint8_t>> set) {
    std::vector<uint8_t> lengths(count, 0);
    for (const auto& [symbol, length] : set) lengths[symbol] = length;
    return lengths;
}

// The code-length code the dynamic headers below use: a complete code in
// which 0 to 15 take five bits, 16 and 17 three and 18 two.
inline std::vector<uint8_t> standard_length_code() {
    std::vector<uint8_t> lengths(19, 5);
    lengths[16] = 3;
    lengths[17] = 3;
    lengths[18] = 2;
    return lengths;
}

inline constexpr uint8_t length_code_order[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                  11, 4,  12, 3, 13, 2, 14, 1, 15};

// The start of a dynamic block: its header and the code-length code.
inline void dynamic_block_start(BitWriter& out, bool final, size_t literal_count,
                                size_t distance_count, const std::vector<uint8_t>& length_code) {
    out.bits(final ? 1 : 0, 1);
    out.bits(2, 2);
    out.bits(static_cast<uint32_t>(literal_count - 257), 5);
    out.bits(static_cast<uint32_t>(distance_count - 1), 5);
    out.bits(19 - 4, 4);
    for (uint8_t symbol : length_code_order) out.bits(length_code[symbol], 3);
}

// A whole dynamic block header that sends every length as it stands.
inline void dynamic_header(BitWriter& out, bool final, const std::vector<uint8_t>& literals,
                           const std::vector<uint8_t>& distances) {
    const Code length_code(standard_length_code());
    dynamic_block_start(out, final, literals.size(), distances.size(), length_code.lengths);
    for (uint8_t length : literals) length_code.write(out, length);
    for (uint8_t length : distances) length_code.write(out, length);
}

}  // namespace archive_testing
