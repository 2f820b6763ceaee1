// SPDX-License-Identifier: GPL-2.0-or-later
#include "text/cp437.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace text {
namespace {

// Checks the glyph table from three sides: sample glyphs against literals, the packed copies and
// lengths against the table's strings, and the search by code point against a decoding done here.
// The loops cover the whole byte range, so a slip in one table entry shows up as a disagreement
// between the two directions. Failure messages carry the byte or code point, as a loop would
// otherwise hide which one failed.
TEST(Cp437, GlyphsOfControlBytesBoxesAndTheRest) {
    EXPECT_STREQ(cp437_glyph(0x00), " ");
    EXPECT_STREQ(cp437_glyph(0x01), "☺");
    EXPECT_STREQ(cp437_glyph(0x07), "•");
    EXPECT_STREQ(cp437_glyph(0x1B), "←");
    EXPECT_STREQ(cp437_glyph('A'), "A");
    EXPECT_STREQ(cp437_glyph(0x7F), "⌂");
    EXPECT_STREQ(cp437_glyph(0x84), "ä");
    EXPECT_STREQ(cp437_glyph(0xC9), "╔");
    EXPECT_STREQ(cp437_glyph(0xCD), "═");
    EXPECT_STREQ(cp437_glyph(0xDB), "█");
    EXPECT_STREQ(cp437_glyph(0xE1), "ß");
    EXPECT_STREQ(cp437_glyph(0xFF), "\u00A0");
}

TEST(Cp437, NoGlyphIsAControlCharacter) {
    for (int byte = 0; byte < 256; ++byte) {
        // The loop counter is an int because a uint8_t would wrap from 255 to 0 and never reach
        // 256.
        const std::string glyph = cp437_glyph(static_cast<uint8_t>(byte));
        ASSERT_FALSE(glyph.empty()) << byte;
        // Read as unsigned char, since the bytes of multi-byte glyphs are 80h and up and would be
        // negative, hence below 20h, where char is signed.
        for (unsigned char c : glyph) EXPECT_TRUE(c >= 0x20 && c != 0x7F) << byte;
    }
}

// The lengths kept with the glyphs, and the glyphs packed in four bytes.
TEST(Cp437, GlyphLengthsAndPackedGlyphs) {
    for (int byte = 0; byte < 256; ++byte) {
        const auto b = static_cast<uint8_t>(byte);
        const std::string glyph = cp437_glyph(b);
        EXPECT_EQ(cp437_glyph_length(b), glyph.size()) << byte;
        const PackedGlyph& glyph_packed = cp437_packed_glyphs()[byte];
        // Built from pointer and length, as a three-byte glyph fills the text array and leaves no
        // NUL in it.
        EXPECT_EQ(std::string(glyph_packed.text, glyph_packed.length), glyph) << byte;
    }
    EXPECT_EQ(cp437_glyph_length(0xC9), 3);
    EXPECT_EQ(cp437_glyph_length(0x84), 2);
}

TEST(Cp437Byte, EveryGlyphMapsBackToItsByte) {
    // Each glyph's code point, decoded here from its UTF-8 text.
    const auto code_point = [](const std::string& glyph) {
        const auto lead = static_cast<unsigned char>(glyph[0]);
        if (glyph.size() == 1) return static_cast<uint32_t>(lead);
        // The shift drops the lead byte's length bits: for E2 95 94 the mask is 0Fh, which leaves
        // 2, and the two continuation bytes make it 2554h.
        uint32_t value = lead & (0x7F >> glyph.size());
        for (size_t i = 1; i < glyph.size(); ++i)
            value = value << 6 | (static_cast<unsigned char>(glyph[i]) & 0x3F);
        return value;
    };
    std::set<uint32_t> seen;
    // Starts at 1 because 00h shares its blank with 20h, and the search gives 20h for it.
    for (int byte = 1; byte < 256; ++byte) {
        const uint32_t point = code_point(cp437_glyph(static_cast<uint8_t>(byte)));
        EXPECT_EQ(cp437_byte(point), byte) << std::hex << point;
        EXPECT_TRUE(seen.insert(point).second) << "two bytes show " << std::hex << point;
    }
}

TEST(Cp437Byte, CodePointsWithoutAGlyphGiveZero) {
    EXPECT_EQ(cp437_byte(0x20AC), 0);  // €, not in code page 437
    EXPECT_EQ(cp437_byte(0x0000), 0);  // 00h shows as a blank; the blank is 20h
    EXPECT_EQ(cp437_byte(0x0020), 0x20);
    EXPECT_EQ(cp437_byte(0x0001), 0);  // the byte 01h shows as U+263A, not U+0001
    EXPECT_EQ(cp437_byte(0x10FFFF), 0);
    // Above every glyph's code point, so the search ends at the table's size, where no entry may
    // be read.
    EXPECT_EQ(cp437_byte(0xFFFFFFFF), 0);
}

}  // namespace
}  // namespace text
