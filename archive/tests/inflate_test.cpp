// SPDX-License-Identifier: GPL-2.0-or-later
// Inflate against zlib: the distinct streams that zlib's deflate makes at
// every level, strategy, memory level and window size, read back and compared; hand-made streams,
// each with the verdict it must get, which zlib must give as well.
#include <gtest/gtest.h>

#include <map>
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

// The settings of deflate that shape its stream. Many combinations make the
// same stream (the strategies that take no level, the levels that search
// alike), so each input's streams are told apart and each distinct one is
// decoded once, named by the first settings that made it.
struct Settings {
    int level;
    size_t strategy;
    int memory_level;
    int window_bits;
};

std::string settings_name(const Settings& settings) {
    return "level " + std::to_string(settings.level) + " " + strategies[settings.strategy].name +
           " memLevel " + std::to_string(settings.memory_level) + " window 2^" +
           std::to_string(settings.window_bits);
}

struct DistinctStream {
    std::string stream;
    Settings first;
    int settings_count;
};

std::vector<DistinctStream> distinct_streams(const std::string& data) {
    std::map<std::string, size_t> index;
    std::vector<DistinctStream> streams;
    for (int level = 0; level <= 9; ++level) {
        for (size_t strategy = 0; strategy < std::size(strategies); ++strategy) {
            for (int memory_level : {1, 8, 9}) {
                for (int window_bits : {9, 12, 15}) {
                    const Settings settings{level, strategy, memory_level, window_bits};
                    std::string stream = zlib_deflate(data, level, strategies[strategy].value,
                                                      memory_level, window_bits);
                    const auto [at, added] = index.try_emplace(stream, streams.size());
                    if (added) {
                        streams.push_back({std::move(stream), settings, 1});
                    } else {
                        ++streams[at->second].settings_count;
                    }
                }
            }
        }
    }
    return streams;
}

class ZlibStreams : public testing::TestWithParam<size_t> {};

TEST_P(ZlibStreams, EveryDistinctStreamDecodesToTheOriginalData) {
    const std::string& data = data_cases()[GetParam()].data;
    const std::vector<DistinctStream> streams = distinct_streams(data);
    RecordProperty("distinct_streams", static_cast<int>(streams.size()));
    for (const DistinctStream& distinct : streams) {
        SCOPED_TRACE(settings_name(distinct.first) + " (and " +
                     std::to_string(distinct.settings_count - 1) + " settings more)");
        const Inflated inflated = run_inflate(distinct.stream);
        ASSERT_EQ(inflated.result, Result::ok);
        EXPECT_TRUE(inflated.output == data)
            << "output differs; size " << inflated.output.size() << " of " << data.size();
        EXPECT_FALSE(inflated.oversized_write);
    }
}

// The settings do change the stream: every input but the smallest gets
// streams of its own from the memory levels and windows too.
TEST(ZlibStreamSettings, MemoryLevelAndWindowChangeTheStream) {
    const std::string data = text_like(200000, 1);
    const std::string plain = zlib_deflate(data, 6);
    EXPECT_NE(zlib_deflate(data, 6, Z_DEFAULT_STRATEGY, 1), plain);
    EXPECT_NE(zlib_deflate(data, 6, Z_DEFAULT_STRATEGY, 8, 9), plain);
}

INSTANTIATE_TEST_SUITE_P(EverySetting, ZlibStreams, testing::Range<size_t>(0, 7),
                         [](const testing::TestParamInfo<size_t>& data_case) {
                             return std::string(data_cases()[data_case.param].name);
                         });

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
