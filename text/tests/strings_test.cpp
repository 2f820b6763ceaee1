// SPDX-License-Identifier: GPL-2.0-or-later
#include "text/strings.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "base/testing/case_names.hpp"
#include "base/testing/far_compare.hpp"
#include "base/testing/far_text.hpp"

namespace {

using base::far_from_near;
using base::FarPtr;
using testing_support::CaseName;
using testing_support::far_distance;
using testing_support::put_far_string;

// A segment of its own, as the program segment prefix or an argument block
// lies apart from the program's near data.
struct Segment {
    uint8_t bytes[0x10000] = {};
    FarPtr at(uint16_t offset) { return {bytes, offset}; }
};

// Tests the far string functions, the environment lookup and the decimal writer, mostly through
// tables of named cases that feed one test body each. Sources are usually placed in a segment of
// the recording DOS and destinations in local arrays, so that a function which lost the segment of
// either pointer would fail. Destinations are first filled with '#', which makes a byte written
// too far visible. Results given as far pointers are checked by position as well as by content.
struct EqualCase {
    const char* name;
    std::string first;
    std::string second;
    bool equal;
};

class StringsEqual : public ::testing::TestWithParam<EqualCase> {};

// The first string lies in another segment, as an argument in the program
// segment prefix does; the second is near data.
TEST_P(StringsEqual, ComparesUpToAndIncludingTheNul) {
    static Segment segment;
    const FarPtr first = segment.at(0x10);
    put_far_string(first, GetParam().first);
    const std::string second = GetParam().second;
    EXPECT_EQ(text::strings_equal(first, far_from_near(second.c_str())), GetParam().equal);
    EXPECT_EQ(text::strings_equal(far_from_near(second.c_str()), first), GetParam().equal);
}

// The marker cases hold FFh between quotes, a byte that must compare like any other;
// "shorter_marker" lacks the closing quote, so its NUL meets a quote and the strings differ.
INSTANTIATE_TEST_SUITE_P(Pairs, StringsEqual,
                         ::testing::Values(EqualCase{"both_empty", "", "", true},
                                           EqualCase{"case_differs", "a", "A", false},
                                           EqualCase{"prefix", "ab", "abc", false},
                                           EqualCase{"equal", "abc", "abc", true},
                                           EqualCase{"last_byte_differs", "abd", "abc", false},
                                           EqualCase{"marker_equal", "\"\xff\"", "\"\xff\"", true},
                                           EqualCase{"shorter_marker", "\"\xff", "\"\xff\"",
                                                     false}),
                         CaseName{});

// The arrays go on after their inner NUL with different letters, so a comparison that ran past it
// would return false.
TEST(StringsEqual, IgnoresBytesPastTheNul) {
    const char first[] = "ab\0x";
    const char second[] = "ab\0y";
    EXPECT_TRUE(text::strings_equal(far_from_near(first), far_from_near(second)));
}

TEST(CopyString, CopiesTheNulAndGivesThePositionsPastIt) {
    static Segment segment;
    const FarPtr source = segment.at(0);
    put_far_string(source, "abc");
    char destination[8];
    std::fill(std::begin(destination), std::end(destination), '#');
    const text::CopyEnd end = text::copy_string(source, far_from_near(destination));
    EXPECT_EQ(std::string(destination, 5), std::string("abc\0#", 5));
    EXPECT_EQ(far_distance(source, end.source), 4);
    EXPECT_TRUE(testing_support::far_equal(end.destination, far_from_near(destination + 4)));
}

// Even with no text one byte is copied, the NUL, and both ends move on by one.
TEST(CopyString, CopiesAnEmptyString) {
    char destination[2] = {'#', '#'};
    const char source[] = "";
    const text::CopyEnd end = text::copy_string(far_from_near(source), far_from_near(destination));
    EXPECT_EQ(destination[0], 0);
    EXPECT_EQ(destination[1], '#');
    EXPECT_TRUE(testing_support::far_equal(end.source, far_from_near(source + 1)));
    EXPECT_TRUE(testing_support::far_equal(end.destination, far_from_near(destination + 1)));
}

struct AppendCase {
    const char* name;
    std::string destination;
    std::string source;
};

// Carries no state of its own; it ties the append cases to the test body below.
class AppendString : public ::testing::TestWithParam<AppendCase> {};

TEST_P(AppendString, OverwritesTheNulAndCopiesTheSourceWithItsNul) {
    static Segment segment;
    const FarPtr source = segment.at(0x81);
    put_far_string(source, GetParam().source);
    char destination[16];
    std::fill(std::begin(destination), std::end(destination), '#');
    std::copy(GetParam().destination.begin(), GetParam().destination.end(), destination);
    destination[GetParam().destination.size()] = 0;

    const text::CopyEnd end = text::append_string(source, far_from_near(destination));
    const std::string joined = GetParam().destination + GetParam().source;
    EXPECT_EQ(std::string(destination, joined.size() + 2), joined + '\0' + '#');
    EXPECT_EQ(far_distance(source, end.source), static_cast<int>(GetParam().source.size() + 1));
    EXPECT_TRUE(testing_support::far_equal(end.destination,
                                           far_from_near(destination + joined.size() + 1)));
}

// With an empty destination the NUL found is the first byte, so the append acts as a plain copy;
// with an empty source the old NUL is replaced by another.
INSTANTIATE_TEST_SUITE_P(Strings, AppendString,
                         ::testing::Values(AppendCase{"both_empty", "", ""},
                                           AppendCase{"empty_source", "\"", ""},
                                           AppendCase{"marker_source", "\"", "\xff"},
                                           AppendCase{"empty_destination", "", "abc"},
                                           AppendCase{"both_text", "ab", "cd"}),
                         CaseName{});

struct DecimalCase {
    uint32_t value;
    const char* plain;
    const char* grouped;
};

// The values sit at the edges of grouping: 999 is the longest without a comma, 1000 the first with
// one, and 4294967295 with its three commas and the NUL fills all 14 bytes.
TEST(DecimalText, WritesTheDigitsEndingAtTheBuffersLastByte) {
    const DecimalCase cases[] = {
        {0, "0", "0"},
        {7, "7", "7"},
        {999, "999", "999"},
        {1000, "1000", "1,000"},
        {65535, "65535", "65,535"},
        {1234567, "1234567", "1,234,567"},
        {4294967295u, "4294967295", "4,294,967,295"},
    };
    for (const DecimalCase& c : cases) {
        for (const bool grouped : {false, true}) {
            char buffer[text::decimal_size];
            // Made afresh for each run, so digits of an earlier value cannot pass for output of
            // this one.
            std::fill(std::begin(buffer), std::end(buffer), '#');
            const char* digits = text::decimal_text(c.value, buffer, grouped);
            const std::string expected = grouped ? c.grouped : c.plain;
            EXPECT_EQ(std::string(digits), expected) << c.value;
            // Nothing in front of the digits is written.
            EXPECT_EQ(digits + expected.size(), buffer + text::decimal_size - 1) << c.value;
            // The count of untouched bytes: 12 for a single digit, and 0 for the largest value
            // when grouped.
            const auto in_front = static_cast<size_t>(digits - buffer);
            EXPECT_EQ(std::string(buffer, in_front), std::string(in_front, '#')) << c.value;
        }
    }
}

}  // namespace
