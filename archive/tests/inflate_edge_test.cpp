// SPDX-License-Identifier: GPL-2.0-or-later
// Inflate on streams written by hand: each case names what it holds and the
// verdict it must get, and zlib must reach the same verdict and output.
// Then every prefix of valid streams, and sources and sinks that fail.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "deflate_writer.hpp"
#include "memory_streams.hpp"

namespace {

using archive::Result;
using namespace archive_testing;

// The literal/length code of fixed blocks, built on the first call and then shared. All 288
// symbols are needed for the codes to come out right, even 286 and 287, which stand for no length.
// The 24 codes of seven bits start at 0 with symbol 256, so those of eight bits start at 24 * 2 =
// 48 with symbol 0, and symbol 280 gets 48 + 144 = 192.
const Code& fixed_literals() {
    static const Code code([] {
        std::vector<uint8_t> lengths(288, 8);
        for (size_t i = 144; i < 256; ++i) lengths[i] = 9;
        for (size_t i = 256; i < 280; ++i) lengths[i] = 7;
        return lengths;
    }());
    return code;
}

// All 32 codes have five bits, so each symbol's code is its own number. Symbols 30 and 31 have
// codes but stand for no distance, which fixed_distance_code_30 relies on.
const Code& fixed_distances() {
    static const Code code(std::vector<uint8_t>(32, 5));
    return code;
}

// Writes the final flag and then block type 1 in two bits. The symbols follow at once, with no
// alignment.
void fixed_block_start(BitWriter& out, bool final) {
    out.bits(final ? 1 : 0, 1);
    out.bits(1, 2);
}

// Writes a whole stored block. The length goes into 16 bits, so data may be at most 65535 bytes;
// the high bits of a longer size would be lost. The block ends on a byte boundary, so other bytes
// can be appended to the text of the writer.
void stored_block(BitWriter& out, bool final, const std::string& data) {
    out.bits(final ? 1 : 0, 1);
    out.bits(0, 2);
    // The length of a stored block starts on a byte boundary, so the rest of the byte with the
    // three header bits is filled with zeros.
    out.align();
    const auto length = static_cast<uint32_t>(data.size());
    out.bits(length, 16);
    // The length again with all its bits inverted, which the decoder checks: 5 is followed by
    // 0xFFFA.
    out.bits(~length & 0xFFFFu, 16);
    out.bytes(data);
}

// A literal/length code for small dynamic blocks: 'a' in one bit, end of
// block and length 3 (symbol 257) in two.
const std::vector<uint8_t> a_end_and_length3 = lengths_of(258, {{'a', 1}, {256, 2}, {257, 2}});

// One stream and the verdict that both the decoder under test and zlib must give on it.
struct StreamCase {
    const char* name;
    // Builds the stream when the test calls it, so listing the cases costs little even where a
    // stream is long.
    std::function<std::string()> make;
    Result expected;
};

// Runs a writing function on a fresh BitWriter and returns the bytes. Bits left over at the end go
// out as a last byte padded with zeros, and a decoder sees that padding as input.
std::string written(const std::function<void(BitWriter&)>& write) {
    BitWriter out;
    write(out);
    return out.text();
}

// The list is a static inside a function because the test suite is instantiated during static
// initialization and asks for its size then; the first call builds it.
const std::vector<StreamCase>& stream_cases() {
    static const std::vector<StreamCase> cases = {
        {"empty_input", [] { return std::string(); }, Result::truncated},
        {"block_type_3", [] { return written([](BitWriter& o) { o.bits(7, 3); }); },
         Result::corrupt},
        {"stored_empty_final_block",
         [] { return written([](BitWriter& o) { stored_block(o, true, ""); }); }, Result::ok},
        {"stored_blocks_then_final",
         [] {
             return written([](BitWriter& o) {
                 stored_block(o, false, "first ");
                 // An empty stored block in the middle adds no output and must not end the stream.
                 stored_block(o, false, "");
                 stored_block(o, true, "last");
             });
         },
         Result::ok},
        {"stored_length_not_matching_its_complement",
         [] {
             return written([](BitWriter& o) {
                 // Final flag 1 and block type 0 in one go.
                 o.bits(1, 3);
                 o.align();
                 o.bits(5, 16);
                 // The complement of 5 is 0xFFFA, so this is wrong in a single bit. The five data
                 // bytes are all there, which leaves the length check as the only reason to
                 // refuse.
                 o.bits(0xFFFB, 16);
                 o.bytes("abcde");
             });
         },
         Result::corrupt},
        {"stored_data_cut_short",
         [] { return written([](BitWriter& o) { stored_block(o, true, "abcdef"); }).substr(0, 8); },
         Result::truncated},
        {"stored_block_larger_than_the_window",
         [] {
             return written([](BitWriter& o) {
                 // 65535 bytes is the most one stored block can hold. Both blocks exceed the 32768
                 // bytes that a deflate distance can reach back.
                 stored_block(o, false, std::string(65535, 's'));
                 stored_block(o, true, std::string(40000, 't'));
             });
         },
         Result::ok},
        {"fixed_match_reaching_before_the_first_byte",
         [] {
             return written([](BitWriter& o) {
                 fixed_block_start(o, true);
                 fixed_literals().write(o, 'a');
                 // Symbol 257 is length 3. Only one byte has been put out, so distance 2 points
                 // one byte before the start of the output.
                 fixed_literals().write(o, 257);
                 fixed_distances().write(o, 1);  // distance 2
                 fixed_literals().write(o, 256);
             });
         },
         Result::corrupt},
        {"fixed_match_from_the_first_byte",
         [] {
             return written([](BitWriter& o) {
                 fixed_block_start(o, true);
                 fixed_literals().write(o, 'a');
                 fixed_literals().write(o, 'b');
                 fixed_literals().write(o, 284);  // lengths 227 to 257, 5 extra bits
                 // 227 + 30 gives a length of 257 at distance 2. The match overlaps itself and
                 // repeats "ab", reading bytes it has just written, for 259 bytes of output in
                 // all.
                 o.bits(30, 5);
                 fixed_distances().write(o, 1);  // distance 2
                 fixed_literals().write(o, 256);
             });
         },
         Result::ok},
        {"fixed_match_of_258_at_distance_32768",
         [] {
             return written([](BitWriter& o) {
                 // 20000 + 12768 + 2 makes 32770 bytes of output before the match. Going back
                 // 32768 lands on offset 2, so the match copies 258 times 'x'; a start wrong by
                 // more than two bytes backwards would leave the output.
                 stored_block(o, false, std::string(20000, 'x') + std::string(12768, 'y') + "zz");
                 fixed_block_start(o, true);
                 // Symbol 285 is length 258 and takes no extra bits, so the distance code follows
                 // directly.
                 fixed_literals().write(o, 285);
                 fixed_distances().write(o, 29);  // 24577 and 13 extra bits
                 // The value is 8191, all 13 bits set, for the largest distance deflate has.
                 o.bits(32768 - 24577, 13);
                 fixed_literals().write(o, 256);
             });
         },
         Result::ok},
        {"fixed_literal_length_code_286",
         [] {
             return written([](BitWriter& o) {
                 fixed_block_start(o, true);
                 // The symbol has a code of eight bits, 198, so it decodes; it must be refused
                 // because it stands for no length.
                 fixed_literals().write(o, 286);
             });
         },
         Result::corrupt},
        {"fixed_distance_code_30",
         [] {
             return written([](BitWriter& o) {
                 fixed_block_start(o, true);
                 fixed_literals().write(o, 'a');
                 fixed_literals().write(o, 257);
                 // Code 30 decodes but has no distance, so the match cannot be carried out.
                 fixed_distances().write(o, 30);
             });
         },
         Result::corrupt},
        {"fixed_block_without_its_end",
         [] {
             return written([](BitWriter& o) {
                 fixed_block_start(o, true);
                 // The header and the literal take 11 bits, and padding adds five zeros. End of
                 // block is seven zero bits, so the padding is too short to pass for it and the
                 // stream is truncated.
                 fixed_literals().write(o, 'a');
             });
         },
         Result::truncated},
        {"bytes_after_the_final_block_left_alone",
         [] { return written([](BitWriter& o) { stored_block(o, true, "end"); }) + "trailing"; },
         Result::ok},
        {"dynamic_287_literal_length_codes",
         [] {
             return written([](BitWriter& o) {
                 // The count is sent as 287 - 257 = 30, which fits its five bits, but deflate
                 // allows at most 286. No code lengths follow, so the verdict has to come from the
                 // count, before the input runs out.
                 dynamic_block_start(o, true, 287, 1, standard_length_code());
             });
         },
         Result::corrupt},
        {"dynamic_31_distance_codes",
         [] {
             return written([](BitWriter& o) {
                 // The field can carry 31 as 30, yet only 30 distance codes are allowed.
                 dynamic_block_start(o, true, 257, 31, standard_length_code());
             });
         },
         Result::corrupt},
        {"dynamic_one_bit_distance_code",
         [] {
             return written([](BitWriter& o) {
                 // A lone distance code of one bit leaves half of the code space unused. Deflate
                 // allows this for distances, and the match of length 3 at distance 1 then gives
                 // "aaaa".
                 dynamic_header(o, true, a_end_and_length3, lengths_of(1, {{0, 1}}));
                 const Code literals(a_end_and_length3);
                 literals.write(o, 'a');
                 literals.write(o, 257);
                 o.code(0, 1);  // distance 1
                 literals.write(o, 256);
             });
         },
         Result::ok},
        {"dynamic_other_bit_of_a_one_bit_distance_code",
         [] {
             return written([](BitWriter& o) {
                 dynamic_header(o, true, a_end_and_length3, lengths_of(1, {{0, 1}}));
                 const Code literals(a_end_and_length3);
                 literals.write(o, 'a');
                 literals.write(o, 257);
                 // The one distance code is the bit 0, so the bit 1 belongs to no symbol.
                 o.code(1, 1);
                 literals.write(o, 256);
             });
         },
         Result::corrupt},
        {"dynamic_no_distance_codes_literals_only",
         [] {
             return written([](BitWriter& o) {
                 // Two codes of one bit each fill the code space, so the literal code is complete
                 // without any length symbol.
                 const auto literals = lengths_of(257, {{'a', 1}, {256, 1}});
                 // The header cannot announce fewer than one distance code, so a single length of
                 // zero stands for none. That is valid as long as no match follows.
                 dynamic_header(o, true, literals, lengths_of(1, {}));
                 const Code code(literals);
                 code.write(o, 'a');
                 code.write(o, 'a');
                 code.write(o, 256);
             });
         },
         Result::ok},
        {"dynamic_no_distance_codes_but_a_match",
         [] {
             return written([](BitWriter& o) {
                 dynamic_header(o, true, a_end_and_length3, lengths_of(1, {}));
                 const Code literals(a_end_and_length3);
                 literals.write(o, 'a');
                 literals.write(o, 257);
                 // Gives the decoder bits to look up a distance in, so that it meets the missing
                 // code and not the end of the input.
                 o.bits(0, 8);
             });
         },
         Result::corrupt},
        {"dynamic_without_an_end_of_block_code",
         [] {
             return written([](BitWriter& o) {
                 // The code for 'a' and 'b' is complete, but symbol 256 has length zero, so the
                 // block could never end.
                 dynamic_header(o, true, lengths_of(257, {{'a', 1}, {'b', 1}}),
                                lengths_of(1, {{0, 1}}));
             });
         },
         Result::corrupt},
        {"dynamic_oversubscribed_literal_code",
         [] {
             return written([](BitWriter& o) {
                 // Three codes of one bit need one and a half times the code space there is.
                 dynamic_header(o, true, lengths_of(257, {{'a', 1}, {'b', 1}, {256, 1}}),
                                lengths_of(1, {{0, 1}}));
                 o.bits(0, 8);
             });
         },
         Result::corrupt},
        {"dynamic_incomplete_literal_code",
         [] {
             return written([](BitWriter& o) {
                 // Two codes of two bits fill only half of the code space. The exception for a
                 // lone one-bit code does not cover this.
                 dynamic_header(o, true, lengths_of(257, {{'a', 2}, {256, 2}}),
                                lengths_of(1, {{0, 1}}));
                 o.bits(0, 8);
             });
         },
         Result::corrupt},
        {"dynamic_oversubscribed_distance_code",
         [] {
             return written([](BitWriter& o) {
                 // The literal code is valid here, so the three one-bit distance codes alone make
                 // the header corrupt.
                 dynamic_header(o, true, a_end_and_length3,
                                lengths_of(3, {{0, 1}, {1, 1}, {2, 1}}));
                 o.bits(0, 8);
             });
         },
         Result::corrupt},
        {"dynamic_incomplete_length_code",
         [] {
             return written([](BitWriter& o) {
                 std::vector<uint8_t> length_code(19, 5);
                 // Without these three, the remaining 16 codes of five bits fill 16 of 32 places,
                 // half of the code space, and the code is incomplete.
                 length_code[16] = length_code[17] = length_code[18] = 0;
                 dynamic_block_start(o, true, 257, 1, length_code);
                 o.bits(0, 32);
             });
         },
         Result::corrupt},
        {"dynamic_empty_length_code_reads_zero_lengths",
         [] {
             return written([](BitWriter& o) {
                 // With all 19 lengths zero, each bit read yields a code length of zero. The
                 // header asks for 257 + 1 = 258 of them.
                 dynamic_block_start(o, true, 257, 1, std::vector<uint8_t>(19, 0));
                 o.bits(0, 32);
                 // 32 + 8 * 32 = 288 bits are enough for all 258 lengths. End of block then has no
                 // code, which makes the stream corrupt rather than truncated.
                 for (int i = 0; i < 8; ++i) o.bits(0, 32);
             });
         },
         Result::corrupt},
        {"dynamic_empty_length_code_cut_short",
         [] {
             return written([](BitWriter& o) {
                 dynamic_block_start(o, true, 257, 1, std::vector<uint8_t>(19, 0));
                 // Far fewer than the 258 bits the lengths need, so the input ends while they are
                 // still being read.
                 o.bits(0, 32);
             });
         },
         Result::truncated},
        {"dynamic_repeat_with_no_length_before_it",
         [] {
             return written([](BitWriter& o) {
                 dynamic_block_start(o, true, 257, 1, standard_length_code());
                 // Symbol 16 repeats the length before it, and here it is the first symbol sent.
                 Code(standard_length_code()).write(o, 16);
                 o.bits(0, 2);
             });
         },
         Result::corrupt},
        {"dynamic_zeros_past_the_last_length",
         [] {
             return written([](BitWriter& o) {
                 dynamic_block_start(o, true, 257, 1, standard_length_code());
                 const Code length_code(standard_length_code());
                 length_code.write(o, 18);
                 o.bits(127, 7);  // 138 zeros
                 length_code.write(o, 18);
                 o.bits(127, 7);  // 276 in all, of 258
             });
         },
         Result::corrupt},
        {"dynamic_repeats_of_every_kind",
         [] {
             return written([](BitWriter& o) {
                 // 258 literal lengths and one distance length follow as a single run of 259,
                 // written with repeats where dynamic_header would send each length by itself.
                 dynamic_block_start(o, true, 258, 1, standard_length_code());
                 const Code length_code(standard_length_code());
                 length_code.write(o, 18);
                 o.bits(86, 7);            // 97 zeros, up to 'a'
                 length_code.write(o, 1);  // 'a'
                 length_code.write(o, 18);
                 o.bits(127, 7);  // 138 zeros
                 length_code.write(o, 17);
                 o.bits(7, 3);  // 10 zeros
                 length_code.write(o, 17);
                 o.bits(7, 3);             // 10 zeros: 256 lengths so far
                 length_code.write(o, 2);  // end of block
                 length_code.write(o, 2);  // length 3
                 length_code.write(o, 1);  // the one distance code
                 // The lengths sent above are exactly those of this table, so its codes can be
                 // used to write the data. The output is "aaaa".
                 const Code literals(a_end_and_length3);
                 literals.write(o, 'a');
                 literals.write(o, 257);
                 o.code(0, 1);
                 literals.write(o, 256);
             });
         },
         Result::ok},
    };
    return cases;
}

// The parameter is an index into stream_cases(), from which both the test and case_name take the
// case.
class HandMadeStreams : public testing::TestWithParam<size_t> {};

// Three results are compared: the expected verdict, that of archive::inflate and that of zlib. A
// mistake in the table therefore shows up as zlib disagreeing with the case.
TEST_P(HandMadeStreams, VerdictAsExpectedAndAsZlibs) {
    const StreamCase& test_case = stream_cases()[GetParam()];
    const std::string stream = test_case.make();
    auto state = std::make_unique<archive::InflateState>();
    StringSource source(stream);
    StringSink sink;
    const Result result = archive::inflate(*state, source, sink);
    const ZlibInflate zlib = zlib_inflate(stream);
    EXPECT_EQ(result, test_case.expected) << archive::describe(result);
    EXPECT_EQ(zlib.result, test_case.expected) << "zlib disagrees with the case";
    // Compared for refused streams too, so the bytes delivered before an error must match zlib's.
    // Using EXPECT_TRUE keeps the binary output out of the failure message, which gives the sizes
    // instead.
    EXPECT_TRUE(sink.text == zlib.output)
        << "output: " << sink.text.size() << " bytes, zlib's " << zlib.output.size();
}

std::string case_name(const testing::TestParamInfo<size_t>& param) {
    return stream_cases()[param.param].name;
}

// The range leaves out its end, so the indices run from 0 to one below the number of cases.
INSTANTIATE_TEST_SUITE_P(Cases, HandMadeStreams, testing::Range<size_t>(0, stream_cases().size()),
                         case_name);

// --- every prefix of a valid stream ---------------------------------------

std::string mixed_stream() {
    std::string data;
    // i * 37 % 101 goes through all values from 0 to 100 before it starts again, so the text
    // repeats after 101 entries and gives the compressor matches to find.
    for (int i = 0; i < 300; ++i) data += "entry " + std::to_string(i * 37 % 101) + ";";
    BitWriter out;
    stored_block(out, false, "stored part\n");
    // The stored block is not final and ends on a byte boundary, so the compressed stream can
    // follow it directly.
    return out.text() + zlib_deflate(data, 9);  // a stored block, then zlib's final blocks
}

// Cuts each stream at every length from zero to one byte short and compares verdict and output
// with zlib's. One state serves all cuts of a stream, so each call must also start afresh after
// the truncated one before it.
TEST(InflatePrefixes, EveryCutOfAValidStreamIsTruncated) {
    for (const std::string& stream :
         {mixed_stream(), zlib_deflate(std::string(5000, 'q'), 1, Z_FIXED)}) {
        auto state = std::make_unique<archive::InflateState>();
        for (size_t cut = 0; cut < stream.size(); ++cut) {
            const std::string prefix = stream.substr(0, cut);
            StringSource source(prefix);
            StringSink sink;
            const Result result = archive::inflate(*state, source, sink);
            const ZlibInflate zlib = zlib_inflate(prefix);
            // A cut inside the final block's padding bits still ends it.
            ASSERT_EQ(result, zlib.result) << "cut at " << cut << " of " << stream.size();
            ASSERT_TRUE(sink.text == zlib.output) << "cut at " << cut;
            // With two or more bytes missing the verdict must be truncated. When only the last
            // byte is missing, zlib's verdict above decides.
            if (cut + 1 < stream.size()) {
                ASSERT_EQ(result, Result::truncated) << "cut at " << cut;
            }
        }
    }
}

// Stored blocks are copied in runs: from what the input buffer holds, then
// straight from the source into the window. Whatever pieces the source
// hands out, the blocks after them decode from the right place.
TEST(InflateStoredRuns, EveryPieceSizeOfTheSource) {
    std::string noise;
    // The product wraps at 32 bits and its top byte is kept. The bytes vary without a simple
    // pattern, so a run copied from or to the wrong place shows in the output.
    for (int i = 0; i < 70000; ++i) noise += static_cast<char>(i * 2654435761u >> 24);
    BitWriter out;
    stored_block(out, false, noise.substr(0, 65535));
    // The first block takes the 65535 bytes that are the limit, and this one the other 4465.
    stored_block(out, false, noise.substr(65535));
    const std::string text(5000, 't');
    const std::string stream = out.text() + zlib_deflate(text, 9);
    // Pieces of 1 and 3 bytes split even the four bytes of length and complement; 65535 is the
    // largest value a uint16_t holds.
    for (uint16_t piece : {1, 3, 511, 512, 513, 4096, 65535}) {
        auto state = std::make_unique<archive::InflateState>();
        StringSource source(stream, piece);
        StringSink sink;
        ASSERT_EQ(archive::inflate(*state, source, sink), Result::ok) << "pieces of " << piece;
        EXPECT_TRUE(sink.text == noise + text) << "pieces of " << piece;
        EXPECT_FALSE(sink.oversized_write);
    }
}

TEST(InflateStoredRuns, AReadErrorInsideAStoredBlockIsAReadError) {
    BitWriter out;
    stored_block(out, true, std::string(60000, 's'));
    const std::string stream = out.text();
    // The stream has 5 + 60000 bytes, so all three points lie inside the stored data. The verdict
    // must be the read error and not truncated, although the data is cut short in both cases.
    for (size_t fail_after : {size_t{600}, size_t{33000}, size_t{50000}}) {
        auto state = std::make_unique<archive::InflateState>();
        StringSource source(stream, 4096);
        source.fail_after = fail_after;
        StringSink sink;
        EXPECT_EQ(archive::inflate(*state, source, sink), Result::read_failed) << fail_after;
    }
}

// --- sources and sinks that fail ------------------------------------------

TEST(InflateFailures, ReadErrorOfTheSourceIsReported) {
    const std::string stream = zlib_deflate(std::string(100000, 'r') + "end", 6);
    auto state = std::make_unique<archive::InflateState>();
    StringSource source(stream, 16);
    // Half of the stream cannot contain the end of the final block, so the decoder has to come
    // back for more input and meet the error.
    source.fail_after = stream.size() / 2;
    StringSink sink;
    EXPECT_EQ(archive::inflate(*state, source, sink), Result::read_failed);
}

TEST(InflateFailures, SinkRefusingDataStopsTheStream) {
    std::string data;
    // The numbers from 0 to 19999 make 88890 characters.
    for (int i = 0; i < 20000; ++i) data += std::to_string(i);
    const std::string stream = zlib_deflate(data, 6);
    // From a sink that takes nothing to one that lacks room for the very last byte, where the
    // refusal can come as late as the final write.
    for (size_t capacity :
         {size_t{0}, size_t{100}, size_t{archive::window_size}, data.size() - 1}) {
        auto state = std::make_unique<archive::InflateState>();
        StringSource source(stream);
        StringSink sink;
        sink.capacity = capacity;
        EXPECT_EQ(archive::inflate(*state, source, sink), Result::write_failed)
            << "capacity " << capacity;
        EXPECT_LE(sink.text.size(), capacity);
        // Whatever the sink did accept must be the beginning of the data, with nothing skipped or
        // changed.
        EXPECT_TRUE(data.compare(0, sink.text.size(), sink.text) == 0);
    }
}

TEST(InflateFailures, StateIsReusableAfterAnError) {
    auto state = std::make_unique<archive::InflateState>();
    // The three low bits are the final flag and block type 3, which is invalid.
    StringSource bad(std::string("\x07", 1));
    StringSink ignored;
    ASSERT_EQ(archive::inflate(*state, bad, ignored), Result::corrupt);
    const std::string data(70000, 'k');
    StringSource good(zlib_deflate(data, 9));
    StringSink sink;
    // The same state again, with no reset in between: inflate itself must clear what the failed
    // stream left behind.
    EXPECT_EQ(archive::inflate(*state, good, sink), Result::ok);
    EXPECT_TRUE(sink.text == data);
}

}  // namespace
