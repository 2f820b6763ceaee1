// SPDX-License-Identifier: GPL-2.0-or-later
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

bool fail(InflateState& s, Result result) {
    s.status = result;
    return false;
}

// The input ran out: truncated, unless the source failed.
bool out_of_input(InflateState& s) {
    return fail(s, s.read_error ? Result::read_failed : Result::truncated);
}

void drop_bits(InflateState& s, uint8_t count) {
    s.bit_buffer >>= count;
    s.bit_count = static_cast<uint8_t>(s.bit_count - count);
}

bool decode_long(InflateState& s, const CodeView& code, uint16_t& symbol);
bool flush(InflateState& s);
bool compressed_data(InflateState& s);

// --- input ----------------------------------------------------------------

// Up to `capacity` bytes of the source into `to`: how many, or 0 once the
// input has ended. A failed read ends it, and so does a source that lies
// about the count: it is read no further.
uint16_t read_source(InflateState& s, uint8_t* to, uint16_t capacity) {
    if (s.input_ended) return 0;
    uint16_t count = 0;
    if (!s.source->read(to, capacity, count)) {
        s.read_error = true;
        count = 0;
    }
    if (count > capacity) count = 0;
    if (count == 0) s.input_ended = true;
    return count;
}

bool next_input_byte(InflateState& s, uint8_t& byte) {
    if (s.input_position == s.input_end) {
        const uint16_t count = read_source(s, s.input, input_buffer_size);
        s.input_position = 0;
        s.input_end = count;
        if (count == 0) return false;
    }
    byte = s.input[s.input_position++];
    return true;
}

// Tops the bit buffer up to more than 24 bits, or as far as the input goes.
void fill_bits(InflateState& s) {
    uint8_t byte;
    while (s.bit_count <= 24 && next_input_byte(s, byte)) {
        s.bit_buffer |= static_cast<uint32_t>(byte) << s.bit_count;
        s.bit_count = static_cast<uint8_t>(s.bit_count + 8);
    }
}

bool need_bits(InflateState& s, uint8_t count) {
    if (s.bit_count < count) fill_bits(s);
    return s.bit_count >= count || out_of_input(s);
}

bool take_bits(InflateState& s, uint8_t count, uint32_t& value) {
    if (!need_bits(s, count)) return false;
    value = s.bit_buffer & ((1u << count) - 1u);
    drop_bits(s, count);
    return true;
}

// --- Huffman decoding -----------------------------------------------------

// Bits beyond bit_count are zero, so a short code at the end of the input is
// still found in the fast table; an entry longer than the bits at hand means
// the input ended inside the code.
bool decode(InflateState& s, const CodeView& code, uint16_t& symbol) {
    if (s.bit_count < 15) fill_bits(s);
    const uint16_t entry = code.fast[s.bit_buffer & ((1u << code.fast_bits) - 1u)];
    const uint8_t length = entry & 0x0Fu;
    if (length == 0) return decode_long(s, code, symbol);
    if (length > s.bit_count) return out_of_input(s);
    drop_bits(s, length);
    symbol = static_cast<uint16_t>(entry >> 4);
    return symbol != detail::invalid_symbol || fail(s, Result::corrupt);
}

// A code longer than the fast table: one bit at a time, comparing with the
// first code of each length.
bool decode_long(InflateState& s, const CodeView& code, uint16_t& symbol) {
    uint32_t bits = s.bit_buffer;
    int32_t value = 0;
    int32_t first = 0;
    int32_t index = 0;
    for (uint8_t length = 1; length <= 15; ++length) {
        if (length > s.bit_count) return out_of_input(s);
        value |= static_cast<int32_t>(bits & 1u);
        bits >>= 1;
        const int32_t count = code.count[length];
        if (value - first < count) {
            symbol = code.symbol[index + value - first];
            drop_bits(s, length);
            return true;
        }
        index += count;
        first = (first + count) * 2;
        value *= 2;
    }
    return fail(s, Result::corrupt);
}

// --- output ---------------------------------------------------------------

bool flush(InflateState& s) {
    if (s.window_position == 0) return true;
    if (!s.sink->write(s.window, s.window_position)) return fail(s, Result::write_failed);
    s.total_out += s.window_position;
    s.window_position = 0;
    return true;
}

bool put(InflateState& s, uint8_t byte) {
    s.window[s.window_position++] = byte;
    return s.window_position != window_size || flush(s);
}

bool copy_match(InflateState& s, uint16_t length, uint16_t distance) {
    // Until the window first fills, the output so far is all of it.
    if (s.total_out == 0 && distance > s.window_position) return fail(s, Result::corrupt);
    uint16_t from = static_cast<uint16_t>((s.window_position - distance) & window_mask);
    while (length != 0) {
        // As far as neither end wraps; byte by byte, since a match may
        // overlap the bytes it is writing.
        uint16_t run = static_cast<uint16_t>(window_size - s.window_position);
        const uint16_t source_room = static_cast<uint16_t>(window_size - from);
        if (source_room < run) run = source_room;
        if (length < run) run = length;
        uint8_t* to = s.window + s.window_position;
        const uint8_t* source = s.window + from;
        for (uint16_t i = 0; i < run; ++i) to[i] = source[i];
        length = static_cast<uint16_t>(length - run);
        from = static_cast<uint16_t>((from + run) & window_mask);
        s.window_position = static_cast<uint16_t>(s.window_position + run);
        if (s.window_position == window_size && !flush(s)) return false;
    }
    return true;
}

// --- blocks ---------------------------------------------------------------

// The rest of a stored block, in runs: what the input buffer still holds,
// then straight from the source into the window.
bool copy_stored_bytes(InflateState& s, uint16_t length) {
    while (length != 0) {
        uint16_t count = static_cast<uint16_t>(window_size - s.window_position);
        if (length < count) count = length;
        uint8_t* to = s.window + s.window_position;
        const uint16_t buffered = static_cast<uint16_t>(s.input_end - s.input_position);
        if (buffered != 0) {
            if (buffered < count) count = buffered;
            __builtin_memcpy(to, s.input + s.input_position, count);
            s.input_position = static_cast<uint16_t>(s.input_position + count);
        } else {
            count = read_source(s, to, count);
            if (count == 0) return out_of_input(s);
        }
        length = static_cast<uint16_t>(length - count);
        s.window_position = static_cast<uint16_t>(s.window_position + count);
        if (s.window_position == window_size && !flush(s)) return false;
    }
    return true;
}

bool stored_block(InflateState& s) {
    drop_bits(s, s.bit_count % 8);
    uint32_t length;
    uint32_t complement;
    if (!take_bits(s, 16, length) || !take_bits(s, 16, complement)) return false;
    if (length != (~complement & 0xFFFFu)) return fail(s, Result::corrupt);
    // Whole bytes still in the bit buffer come first, then the input buffer.
    for (; length != 0 && s.bit_count >= 8; --length) {
        const uint8_t byte = static_cast<uint8_t>(s.bit_buffer);
        drop_bits(s, 8);
        if (!put(s, byte)) return false;
    }
    return copy_stored_bytes(s, static_cast<uint16_t>(length));
}

bool fixed_block(InflateState& s) {
    uint16_t i = 0;
    for (; i < 144; ++i) s.lengths[i] = 8;
    for (; i < 256; ++i) s.lengths[i] = 9;
    for (; i < 280; ++i) s.lengths[i] = 7;
    for (; i < 288; ++i) s.lengths[i] = 8;
    detail::build_code(view_of(s.literal_code), s.lengths, 288);
    for (i = 0; i < 32; ++i) s.lengths[i] = 5;
    detail::build_code(view_of(s.distance_code), s.lengths, 32);
    return compressed_data(s);
}

bool read_length_code(InflateState& s, uint16_t& literal_count, uint16_t& distance_count) {
    uint32_t literals;
    uint32_t distances;
    uint32_t length_codes;
    if (!take_bits(s, 5, literals) || !take_bits(s, 5, distances) ||
        !take_bits(s, 4, length_codes)) {
        return false;
    }
    literal_count = static_cast<uint16_t>(literals + 257);
    distance_count = static_cast<uint16_t>(distances + 1);
    if (literal_count > max_literal_codes || distance_count > max_distance_codes) {
        return fail(s, Result::corrupt);
    }
    for (uint8_t i = 0; i < 19; ++i) s.lengths[i] = 0;
    for (uint32_t i = 0; i < length_codes + 4; ++i) {
        uint32_t length;
        if (!take_bits(s, 3, length)) return false;
        s.lengths[length_code_order[i]] = static_cast<uint8_t>(length);
    }
    const CodeView code = view_of(s.length_code);
    const CodeShape shape = detail::build_code(code, s.lengths, 19);
    if (shape == CodeShape::empty) {
        for (uint16_t& entry : s.length_code.fast) entry = 0 << 4 | 1;
        return true;
    }
    return shape == CodeShape::complete || fail(s, Result::corrupt);
}

// The literal/length and distance code lengths, one run of `total`: codes
// 0 to 15 are lengths, 16 repeats the last length 3 to 6 times, 17 and 18
// give 3 to 10 and 11 to 138 zeros.
bool read_code_lengths(InflateState& s, uint16_t total) {
    const CodeView code = view_of(s.length_code);
    uint16_t have = 0;
    while (have < total) {
        uint16_t symbol;
        if (!decode(s, code, symbol)) return false;
        if (symbol < 16) {
            s.lengths[have++] = static_cast<uint8_t>(symbol);
            continue;
        }
        uint32_t extra;
        uint8_t repeated = 0;
        uint16_t repeat;
        if (symbol == 16) {
            if (!take_bits(s, 2, extra)) return false;
            if (have == 0) return fail(s, Result::corrupt);
            repeated = s.lengths[have - 1];
            repeat = static_cast<uint16_t>(3 + extra);
        } else if (symbol == 17) {
            if (!take_bits(s, 3, extra)) return false;
            repeat = static_cast<uint16_t>(3 + extra);
        } else {
            if (!take_bits(s, 7, extra)) return false;
            repeat = static_cast<uint16_t>(11 + extra);
        }
        if (repeat > total - have) return fail(s, Result::corrupt);
        for (; repeat != 0; --repeat) s.lengths[have++] = repeated;
    }
    return true;
}

bool dynamic_block(InflateState& s) {
    uint16_t literal_count;
    uint16_t distance_count;
    if (!read_length_code(s, literal_count, distance_count)) return false;
    if (!read_code_lengths(s, static_cast<uint16_t>(literal_count + distance_count))) return false;
    if (s.lengths[end_of_block] == 0) return fail(s, Result::corrupt);
    const CodeShape literal_shape =
        detail::build_code(view_of(s.literal_code), s.lengths, literal_count);
    if (literal_shape != CodeShape::complete && literal_shape != CodeShape::single) {
        return fail(s, Result::corrupt);
    }
    const CodeShape distance_shape =
        detail::build_code(view_of(s.distance_code), s.lengths + literal_count, distance_count);
    if (distance_shape == CodeShape::oversubscribed || distance_shape == CodeShape::incomplete) {
        return fail(s, Result::corrupt);
    }
    return compressed_data(s);
}

bool compressed_data(InflateState& s) {
    const CodeView literals = view_of(s.literal_code);
    const CodeView distances = view_of(s.distance_code);
    for (;;) {
        uint16_t symbol;
        if (!decode(s, literals, symbol)) return false;
        if (symbol < 256) {
            if (!put(s, static_cast<uint8_t>(symbol))) return false;
            continue;
        }
        if (symbol == end_of_block) return true;
        symbol = static_cast<uint16_t>(symbol - 257);
        if (symbol >= 29) return fail(s, Result::corrupt);
        uint32_t extra;
        if (!take_bits(s, length_extra[symbol], extra)) return false;
        const uint16_t length = static_cast<uint16_t>(length_base[symbol] + extra);
        if (!decode(s, distances, symbol)) return false;
        if (symbol >= 30) return fail(s, Result::corrupt);
        if (!take_bits(s, distance_extra[symbol], extra)) return false;
        if (!copy_match(s, length, static_cast<uint16_t>(distance_base[symbol] + extra)))
            return false;
    }
}

bool block(InflateState& s) {
    uint32_t header;
    if (!take_bits(s, 3, header)) return false;
    s.last_block = (header & 1u) != 0;
    switch (header >> 1) {
        case 0:
            return stored_block(s);
        case 1:
            return fixed_block(s);
        case 2:
            return dynamic_block(s);
        default:
            return fail(s, Result::corrupt);
    }
}

Result run(InflateState& s) {
    s.bit_buffer = 0;
    s.bit_count = 0;
    s.input_ended = false;
    s.input_position = 0;
    s.input_end = 0;
    s.window_position = 0;
    s.total_out = 0;
    while (block(s) && !s.last_block) {
    }
    // What was decoded before an error still goes out, as far as the sink
    // takes it; the first error is the one reported.
    const Result decoded = s.status;
    if (decoded == Result::write_failed) return decoded;
    if (!flush(s) && decoded == Result::ok) return Result::write_failed;
    return decoded;
}

}  // namespace

Result inflate(InflateState& state, ByteSource& source, ByteSink& sink) {
    state.source = &source;
    state.sink = &sink;
    state.status = Result::ok;
    state.read_error = false;
    state.last_block = false;
    return run(state);
}

}  // namespace archive
