// Inflate (RFC 1951). The decoder pulls input through a 512-byte buffer and
// a 32-bit bit buffer, and writes output into the 32 KiB window, which goes
// to the sink each time it fills and at the end; the window is at once the
// output buffer and the history that matches copy from.
//
// Where the RFC leaves room, the decoder judges a stream as zlib does, so
// that both agree on every input: at most 286 literal/length and 30
// distance codes in a dynamic header, incomplete codes refused except a
// single one-bit code, a code-length code with no codes at all reading each
// length as 0 from one bit, and no distance reaching before the output's
// first byte.
#include "huffman.hpp"

namespace archive {
namespace {

using detail::CodeShape;
using detail::CodeView;

constexpr uint16_t window_mask = window_size - 1;
constexpr uint16_t end_of_block = 256;
constexpr uint16_t max_literal_codes = 286;
constexpr uint16_t max_distance_codes = 30;

constexpr uint16_t length_base[29] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                      15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                      67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t length_extra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t distance_base[30] = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t distance_extra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                        6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which a dynamic header sends the code-length code's lengths.
constexpr uint8_t length_code_order[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                           11, 4,  12, 3, 13, 2, 14, 1, 15};

class Inflater {
  public:
    Inflater(InflateState& state, ByteSource& source, ByteSink& sink)
        : s_(state), source_(source), sink_(sink) {}

    Result run();

  private:
    bool fail(Result result) {
        status_ = result;
        return false;
    }
    // The input ran out: truncated, unless the source failed.
    bool out_of_input() { return fail(read_error_ ? Result::read_failed : Result::truncated); }

    bool next_input_byte(uint8_t& byte);
    void fill_bits();
    bool need_bits(uint8_t count);
    bool take_bits(uint8_t count, uint32_t& value);
    void drop_bits(uint8_t count) {
        s_.bit_buffer >>= count;
        s_.bit_count = static_cast<uint8_t>(s_.bit_count - count);
    }

    bool decode(const CodeView& code, uint16_t& symbol);
    bool decode_long(const CodeView& code, uint16_t& symbol);

    bool put(uint8_t byte);
    bool copy_match(uint16_t length, uint16_t distance);
    bool flush();

    bool block();
    bool stored_block();
    bool fixed_block();
    bool dynamic_block();
    bool read_length_code(uint16_t& literal_count, uint16_t& distance_count);
    bool read_code_lengths(uint16_t total);
    bool compressed_data();

    InflateState& s_;
    ByteSource& source_;
    ByteSink& sink_;
    Result status_ = Result::ok;
    bool read_error_ = false;
    bool last_block_ = false;
};

// --- input ----------------------------------------------------------------

bool Inflater::next_input_byte(uint8_t& byte) {
    if (s_.input_position == s_.input_end) {
        if (s_.input_ended) return false;
        uint16_t count = 0;
        if (!source_.read(s_.input, input_buffer_size, count)) {
            read_error_ = true;
            count = 0;
        }
        if (count > input_buffer_size) count = 0;  // a source that lies is read no further
        s_.input_position = 0;
        s_.input_end = count;
        if (count == 0) {
            s_.input_ended = true;
            return false;
        }
    }
    byte = s_.input[s_.input_position++];
    return true;
}

// Tops the bit buffer up to more than 24 bits, or as far as the input goes.
void Inflater::fill_bits() {
    uint8_t byte;
    while (s_.bit_count <= 24 && next_input_byte(byte)) {
        s_.bit_buffer |= static_cast<uint32_t>(byte) << s_.bit_count;
        s_.bit_count = static_cast<uint8_t>(s_.bit_count + 8);
    }
}

bool Inflater::need_bits(uint8_t count) {
    if (s_.bit_count < count) fill_bits();
    return s_.bit_count >= count || out_of_input();
}

bool Inflater::take_bits(uint8_t count, uint32_t& value) {
    if (!need_bits(count)) return false;
    value = s_.bit_buffer & ((1u << count) - 1u);
    drop_bits(count);
    return true;
}

// --- Huffman decoding -----------------------------------------------------

// Bits beyond bit_count are zero, so a short code at the end of the input is
// still found in the fast table; an entry longer than the bits at hand means
// the input ended inside the code.
bool Inflater::decode(const CodeView& code, uint16_t& symbol) {
    if (s_.bit_count < 15) fill_bits();
    const uint16_t entry = code.fast[s_.bit_buffer & ((1u << code.fast_bits) - 1u)];
    const uint8_t length = entry & 0x0Fu;
    if (length == 0) return decode_long(code, symbol);
    if (length > s_.bit_count) return out_of_input();
    drop_bits(length);
    symbol = static_cast<uint16_t>(entry >> 4);
    return symbol != detail::invalid_symbol || fail(Result::corrupt);
}

// A code longer than the fast table: one bit at a time, comparing with the
// first code of each length.
bool Inflater::decode_long(const CodeView& code, uint16_t& symbol) {
    uint32_t bits = s_.bit_buffer;
    int32_t value = 0;
    int32_t first = 0;
    int32_t index = 0;
    for (uint8_t length = 1; length <= 15; ++length) {
        if (length > s_.bit_count) return out_of_input();
        value |= static_cast<int32_t>(bits & 1u);
        bits >>= 1;
        const int32_t count = code.count[length];
        if (value - first < count) {
            symbol = code.symbol[index + value - first];
            drop_bits(length);
            return true;
        }
        index += count;
        first = (first + count) * 2;
        value *= 2;
    }
    return fail(Result::corrupt);
}

// --- output ---------------------------------------------------------------

bool Inflater::flush() {
    if (s_.window_position == 0) return true;
    if (!sink_.write(s_.window, s_.window_position)) return fail(Result::write_failed);
    s_.total_out += s_.window_position;
    s_.window_position = 0;
    return true;
}

bool Inflater::put(uint8_t byte) {
    s_.window[s_.window_position++] = byte;
    return s_.window_position != window_size || flush();
}

bool Inflater::copy_match(uint16_t length, uint16_t distance) {
    // Until the window first fills, the output so far is all of it.
    if (s_.total_out == 0 && distance > s_.window_position) return fail(Result::corrupt);
    uint16_t from = static_cast<uint16_t>((s_.window_position - distance) & window_mask);
    while (length != 0) {
        // As far as neither end wraps; byte by byte, since a match may
        // overlap the bytes it is writing.
        uint16_t run = static_cast<uint16_t>(window_size - s_.window_position);
        const uint16_t source_room = static_cast<uint16_t>(window_size - from);
        if (source_room < run) run = source_room;
        if (length < run) run = length;
        uint8_t* to = s_.window + s_.window_position;
        const uint8_t* source = s_.window + from;
        for (uint16_t i = 0; i < run; ++i) to[i] = source[i];
        length = static_cast<uint16_t>(length - run);
        from = static_cast<uint16_t>((from + run) & window_mask);
        s_.window_position = static_cast<uint16_t>(s_.window_position + run);
        if (s_.window_position == window_size && !flush()) return false;
    }
    return true;
}

// --- blocks ---------------------------------------------------------------

bool Inflater::stored_block() {
    drop_bits(s_.bit_count % 8);
    uint32_t length;
    uint32_t complement;
    if (!take_bits(16, length) || !take_bits(16, complement)) return false;
    if (length != (~complement & 0xFFFFu)) return fail(Result::corrupt);
    // Whole bytes still in the bit buffer come first, then the input buffer.
    for (; length != 0 && s_.bit_count >= 8; --length) {
        const uint8_t byte = static_cast<uint8_t>(s_.bit_buffer);
        drop_bits(8);
        if (!put(byte)) return false;
    }
    for (uint8_t byte; length != 0; --length) {
        if (!next_input_byte(byte)) return out_of_input();
        if (!put(byte)) return false;
    }
    return true;
}

bool Inflater::fixed_block() {
    uint16_t i = 0;
    for (; i < 144; ++i) s_.lengths[i] = 8;
    for (; i < 256; ++i) s_.lengths[i] = 9;
    for (; i < 280; ++i) s_.lengths[i] = 7;
    for (; i < 288; ++i) s_.lengths[i] = 8;
    detail::build_code(view_of(s_.literal_code), s_.lengths, 288);
    for (i = 0; i < 32; ++i) s_.lengths[i] = 5;
    detail::build_code(view_of(s_.distance_code), s_.lengths, 32);
    return compressed_data();
}

bool Inflater::read_length_code(uint16_t& literal_count, uint16_t& distance_count) {
    uint32_t literals;
    uint32_t distances;
    uint32_t length_codes;
    if (!take_bits(5, literals) || !take_bits(5, distances) || !take_bits(4, length_codes)) {
        return false;
    }
    literal_count = static_cast<uint16_t>(literals + 257);
    distance_count = static_cast<uint16_t>(distances + 1);
    if (literal_count > max_literal_codes || distance_count > max_distance_codes) {
        return fail(Result::corrupt);
    }
    for (uint8_t i = 0; i < 19; ++i) s_.lengths[i] = 0;
    for (uint32_t i = 0; i < length_codes + 4; ++i) {
        uint32_t length;
        if (!take_bits(3, length)) return false;
        s_.lengths[length_code_order[i]] = static_cast<uint8_t>(length);
    }
    const CodeView code = view_of(s_.length_code);
    const CodeShape shape = detail::build_code(code, s_.lengths, 19);
    if (shape == CodeShape::empty) {
        for (uint16_t& entry : s_.length_code.fast) entry = 0 << 4 | 1;
        return true;
    }
    return shape == CodeShape::complete || fail(Result::corrupt);
}

// The literal/length and distance code lengths, one run of `total`: codes
// 0 to 15 are lengths, 16 repeats the last length 3 to 6 times, 17 and 18
// give 3 to 10 and 11 to 138 zeros.
bool Inflater::read_code_lengths(uint16_t total) {
    const CodeView code = view_of(s_.length_code);
    uint16_t have = 0;
    while (have < total) {
        uint16_t symbol;
        if (!decode(code, symbol)) return false;
        if (symbol < 16) {
            s_.lengths[have++] = static_cast<uint8_t>(symbol);
            continue;
        }
        uint32_t extra;
        uint8_t repeated = 0;
        uint16_t repeat;
        if (symbol == 16) {
            if (!take_bits(2, extra)) return false;
            if (have == 0) return fail(Result::corrupt);
            repeated = s_.lengths[have - 1];
            repeat = static_cast<uint16_t>(3 + extra);
        } else if (symbol == 17) {
            if (!take_bits(3, extra)) return false;
            repeat = static_cast<uint16_t>(3 + extra);
        } else {
            if (!take_bits(7, extra)) return false;
            repeat = static_cast<uint16_t>(11 + extra);
        }
        if (repeat > total - have) return fail(Result::corrupt);
        for (; repeat != 0; --repeat) s_.lengths[have++] = repeated;
    }
    return true;
}

bool Inflater::dynamic_block() {
    uint16_t literal_count;
    uint16_t distance_count;
    if (!read_length_code(literal_count, distance_count)) return false;
    if (!read_code_lengths(static_cast<uint16_t>(literal_count + distance_count))) return false;
    if (s_.lengths[end_of_block] == 0) return fail(Result::corrupt);
    const CodeShape literal_shape =
        detail::build_code(view_of(s_.literal_code), s_.lengths, literal_count);
    if (literal_shape != CodeShape::complete && literal_shape != CodeShape::single) {
        return fail(Result::corrupt);
    }
    const CodeShape distance_shape =
        detail::build_code(view_of(s_.distance_code), s_.lengths + literal_count, distance_count);
    if (distance_shape == CodeShape::oversubscribed || distance_shape == CodeShape::incomplete) {
        return fail(Result::corrupt);
    }
    return compressed_data();
}

bool Inflater::compressed_data() {
    const CodeView literals = view_of(s_.literal_code);
    const CodeView distances = view_of(s_.distance_code);
    for (;;) {
        uint16_t symbol;
        if (!decode(literals, symbol)) return false;
        if (symbol < 256) {
            if (!put(static_cast<uint8_t>(symbol))) return false;
            continue;
        }
        if (symbol == end_of_block) return true;
        symbol = static_cast<uint16_t>(symbol - 257);
        if (symbol >= 29) return fail(Result::corrupt);
        uint32_t extra;
        if (!take_bits(length_extra[symbol], extra)) return false;
        const uint16_t length = static_cast<uint16_t>(length_base[symbol] + extra);
        if (!decode(distances, symbol)) return false;
        if (symbol >= 30) return fail(Result::corrupt);
        if (!take_bits(distance_extra[symbol], extra)) return false;
        if (!copy_match(length, static_cast<uint16_t>(distance_base[symbol] + extra))) return false;
    }
}

bool Inflater::block() {
    uint32_t header;
    if (!take_bits(3, header)) return false;
    last_block_ = (header & 1u) != 0;
    switch (header >> 1) {
        case 0:
            return stored_block();
        case 1:
            return fixed_block();
        case 2:
            return dynamic_block();
        default:
            return fail(Result::corrupt);
    }
}

Result Inflater::run() {
    s_.bit_buffer = 0;
    s_.bit_count = 0;
    s_.input_ended = false;
    s_.input_position = 0;
    s_.input_end = 0;
    s_.window_position = 0;
    s_.total_out = 0;
    while (block() && !last_block_) {
    }
    // What was decoded before an error still goes out, as far as the sink
    // takes it; the first error is the one reported.
    const Result decoded = status_;
    if (decoded == Result::write_failed) return decoded;
    if (!flush() && decoded == Result::ok) return Result::write_failed;
    return decoded;
}

}  // namespace

Result inflate(InflateState& state, ByteSource& source, ByteSink& sink) {
    Inflater inflater(state, source, sink);
    return inflater.run();
}

}  // namespace archive
