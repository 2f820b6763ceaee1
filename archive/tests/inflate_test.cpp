// SPDX-License-Identifier: GPL-2.0-or-later
// Inflate against zlib: streams that zlib's deflate makes at every level and
// strategy, read back and compared; hand-made streams, each with the verdict
// it must get, which zlib must give as well.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "memory_streams.hpp"

namespace {

using archive::Result;
using archive_testing::StringSink;
using archive_testing::StringSource;
using archive_testing::zlib_deflate;
using archive_testing::zlib_inflate;

struct Inflated {
    Result result;
    std::string output;
    bool oversized_write;
};

Inflated run_inflate(const std::string& stream, uint16_t piece = 512) {
    auto state = std::make_unique<archive::InflateState>();
    StringSource source(stream, piece);
    StringSink sink;
    const Result result = archive::inflate(*state, source, sink);
    EXPECT_EQ(state->total_out, sink.text.size());
    return {result, sink.text, sink.oversized_write};
}

// --- data to compress -----------------------------------------------------

std::string random_bytes(size_t size, uint32_t seed) {
    std::mt19937 generator(seed);
    std::string data(size, '\0');
    for (char& c : data) c = static_cast<char>(generator());
    return data;
}

// Words from a small vocabulary: many matches at all distances, skewed
// literal frequencies, so that dynamic blocks with long codes appear.
std::string text_like(size_t size, uint32_t seed) {
    static const char* const words[] = {"the ",  "install ", "QUORLIX ", "archive ", "of ",
                                        "DOS ",  "window ",  "\r\n",     "and ",     "bytes ",
                                        "zip, ", "9876 ",    "setup.",   "~{}| ",    "\x01\xfe"};
    std::mt19937 generator(seed);
    std::string data;
    while (data.size() < size) {
        data += words[generator() % (sizeof words / sizeof *words)];
        if (generator() % 7 == 0) data += static_cast<char>(generator());
    }
    data.resize(size);
    return data;
}

// Text whose repeats lie more than a window apart, mixed with runs.
std::string beyond_window(size_t size) {
    const std::string unit = random_bytes(40000, 7);
    std::string data;
    while (data.size() < size) {
        data += unit;
        data += std::string(300, 'r');
    }
    data.resize(size);
    return data;
}

struct DataCase {
    const char* name;
    std::string data;
};

const std::vector<DataCase>& data_cases() {
    static const std::vector<DataCase> cases = {
        {"empty", ""},
        {"one_byte", "A"},
        {"run_of_one_byte", std::string(100000, 'z')},
        {"text_200k", text_like(200000, 1)},
        {"random_70k", random_bytes(70000, 2)},
        {"beyond_the_window_150k", beyond_window(150000)},
        {"all_byte_values",
         [] {
             std::string s;
             for (int round = 0; round < 8; ++round)
                 for (int b = 0; b < 256; ++b) s += static_cast<char>(b);
             return s;
         }()},
    };
    return cases;
}

struct Strategy {
    const char* name;
    int value;
};

constexpr Strategy strategies[] = {{"default", Z_DEFAULT_STRATEGY},
                                   {"filtered", Z_FILTERED},
                                   {"huffman_only", Z_HUFFMAN_ONLY},
                                   {"rle", Z_RLE},
                                   {"fixed", Z_FIXED}};

// --- zlib's streams read back ---------------------------------------------

using Combination = std::tuple<size_t, int, size_t>;  // data case, level, strategy

class ZlibStreams : public testing::TestWithParam<Combination> {};

TEST_P(ZlibStreams, DecodeToTheOriginalData) {
    const auto [data_index, level, strategy_index] = GetParam();
    const std::string& data = data_cases()[data_index].data;
    const std::string stream = zlib_deflate(data, level, strategies[strategy_index].value);
    const Inflated inflated = run_inflate(stream);
    ASSERT_EQ(inflated.result, Result::ok);
    EXPECT_TRUE(inflated.output == data)
        << "output differs; size " << inflated.output.size() << " of " << data.size();
    EXPECT_FALSE(inflated.oversized_write);
}

std::string combination_name(const testing::TestParamInfo<Combination>& info) {
    const auto [data_index, level, strategy_index] = info.param;
    return std::string(data_cases()[data_index].name) + "_level" + std::to_string(level) + "_" +
           strategies[strategy_index].name;
}

INSTANTIATE_TEST_SUITE_P(EveryLevelAndStrategy, ZlibStreams,
                         testing::Combine(testing::Range<size_t>(0, 7), testing::Range(0, 10),
                                          testing::Range<size_t>(0, 5)),
                         combination_name);

// Small memory levels make deflate end its blocks early: many blocks, of
// every type, one after the other.
TEST(InflateBlocks, ManySmallBlocksInOneStream) {
    const std::string data = text_like(300000, 3) + random_bytes(20000, 4) + text_like(5000, 5);
    for (int level : {1, 6, 9}) {
        const std::string stream = zlib_deflate(data, level, Z_DEFAULT_STRATEGY, 1);
        const Inflated inflated = run_inflate(stream);
        ASSERT_EQ(inflated.result, Result::ok) << "level " << level;
        EXPECT_TRUE(inflated.output == data) << "level " << level;
    }
}

// The source may hand out any number of bytes a call, down to one.
TEST(InflateInput, SourceGivingFewBytesAtATime) {
    const std::string data = text_like(50000, 6);
    const std::string stream = zlib_deflate(data, 9);
    for (uint16_t piece : {1, 2, 3, 7, 100}) {
        const Inflated inflated = run_inflate(stream, piece);
        ASSERT_EQ(inflated.result, Result::ok) << "piece " << piece;
        EXPECT_TRUE(inflated.output == data) << "piece " << piece;
    }
}

}  // namespace
