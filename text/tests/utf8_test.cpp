// SPDX-License-Identifier: GPL-2.0-or-later
#include "text/utf8.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/testing/case_names.hpp"

namespace text {
namespace {

using Step = Utf8Decoder::Step;

// What a decoder makes of `bytes`: each character's code point, "bad" for
// an invalid byte, "cut" for a character cut short (its byte given again),
// and "open" when the bytes end inside a character.
std::vector<std::string> decode(const std::string& bytes) {
    std::vector<std::string> out;
    // One decoder serves the whole string, so state left over from one character would spoil the
    // next and show in the list.
    Utf8Decoder decoder;
    for (size_t i = 0; i < bytes.size(); ++i) {
        switch (decoder.take(static_cast<uint8_t>(bytes[i]))) {
            case Step::more:
                break;
            case Step::character: {
                char hex[16];
                std::snprintf(hex, sizeof hex, "%X", decoder.code_point());
                out.push_back(hex);
                break;
            }
            case Step::invalid:
                out.push_back("bad");
                break;
            case Step::cut_short:
                out.push_back("cut");
                // Undoes the loop's step so that the same byte is taken again. It cannot repeat
                // for ever, since the decoder drops the unfinished character before it reports the
                // cut, and it cannot happen at index 0, where no character has begun.
                --i;
                break;
        }
    }
    // Bytes that run out inside a character produce no step of their own, so only the decoder's
    // state tells.
    if (decoder.in_character()) out.push_back("open");
    return out;
}

struct DecodeCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> decoded;
};

class Utf8 : public testing::TestWithParam<DecodeCase> {};

TEST_P(Utf8, TakesTheShortestFormsOnly) {
    EXPECT_EQ(decode(GetParam().bytes), GetParam().decoded);
}

// C0h and C1h are refused as lead bytes, so their continuations are bad too, four in all. E0 9F BF
// is a well-formed sequence that adds up to 7FFh, below the 800h its length requires, and so is
// bad once, at its last byte. F4 90 80 80 gives 110000h, one bad, and F5h and the lone 80h add
// two. Literals are split before an "A" because a hex escape would take it as a further digit.
INSTANTIATE_TEST_SUITE_P(
    Sequences, Utf8,
    testing::Values(
        DecodeCase{"ascii", "A\x7F", {"41", "7F"}},
        DecodeCase{"each_length", "\xC3\xA4\xE2\x95\x94\xF0\x9F\x98\x80", {"E4", "2554", "1F600"}},
        DecodeCase{"edges",
                   "\xC2\x80\xDF\xBF\xEF\xBF\xBF\xF4\x8F\xBF\xBF",
                   {"80", "7FF", "FFFF", "10FFFF"}},
        DecodeCase{"overlong_two_bytes", "\xC0\x80\xC1\xBF", {"bad", "bad", "bad", "bad"}},
        DecodeCase{"overlong_three_bytes", "\xE0\x9F\xBF", {"bad"}},
        DecodeCase{"overlong_four_bytes", "\xF0\x8F\xBF\xBF", {"bad"}},
        DecodeCase{"surrogates", "\xED\xA0\x80\xED\xBF\xBF", {"bad", "bad"}},
        DecodeCase{"past_10FFFF", "\xF4\x90\x80\x80\xF5\x80", {"bad", "bad", "bad"}},
        DecodeCase{"lone_continuation",
                   "\x80"
                   "A",
                   {"bad", "41"}},
        DecodeCase{"cut_by_ascii",
                   "\xE2\x95"
                   "A",
                   {"cut", "41"}},
        DecodeCase{"cut_by_a_lead", "\xC3\xC3\xA4", {"cut", "E4"}},
        DecodeCase{"open_at_the_end", "A\xF0\x9F\x98", {"41", "open"}}),
    testing_support::CaseName());

TEST(Utf8Decoder, ResetForgetsACharacterBegun) {
    Utf8Decoder decoder;
    EXPECT_EQ(decoder.take(0xE2), Step::more);
    EXPECT_TRUE(decoder.in_character());
    decoder.reset();
    EXPECT_FALSE(decoder.in_character());
    // Without the reset this byte would be reported as cutting the character short.
    EXPECT_EQ(decoder.take('x'), Step::character);
    EXPECT_EQ(decoder.code_point(), 'x');
}

}  // namespace
}  // namespace text
