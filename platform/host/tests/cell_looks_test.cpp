// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/host/cell_looks.hpp"

#include <gtest/gtest.h>

#include <string>

#include "base/testing/case_names.hpp"
#include "platform/host/code_pages.hpp"

namespace platform::host {
namespace {

// Capabilities whose sequences name themselves: <0> reset, <b> bold, <k>
// blink, <u> underline, <r> reverse, <fN>/<gN> the PC's colour N.
TerminalCapabilities named(int colours) {
    TerminalCapabilities terminal;
    terminal.reset_attributes = "<0>";
    terminal.bold = "<b>";
    terminal.blink = "<k>";
    terminal.underline = "<u>";
    terminal.reverse = "<r>";
    terminal.colours = colours;
    // Between 8 and 15 colours only the first eight get sequences, and below 8 none, so a look
    // that used a missing one would show an empty string.
    const int shown = colours >= 16 ? 16 : colours >= 8 ? 8 : 0;
    for (int colour = 0; colour < shown; ++colour) {
        terminal.foreground[colour] = "<f" + std::to_string(colour) + ">";
        terminal.background[colour] = "<g" + std::to_string(colour) + ">";
    }
    return terminal;
}

// `attribute` is the PC's byte: foreground in the low four bits, background above, and the top bit
// either blinking or a bright background, as `blink` says. `sequence` is the whole text expected.
struct LookCase {
    const char* name;
    int colours;
    bool colour_wanted;
    bool monochrome_display;
    bool blink;
    uint8_t attribute;
    std::string sequence;
    bool blank;
};

class Looks : public testing::TestWithParam<LookCase> {};

TEST_P(Looks, ComeFromTheTerminalsCapabilities) {
    const LookCase& c = GetParam();
    const TerminalCapabilities terminal = named(c.colours);
    CellLooks looks(&terminal, c.colour_wanted);
    // Comes before look(), since the same attribute gives another look in another mode.
    looks.set_screen(c.monochrome_display, c.blink);
    // Compares the sequence and not the look's number, which is free to change.
    EXPECT_EQ(looks.sequence(looks.look(c.attribute)), c.sequence);
    EXPECT_EQ(looks.blank(c.attribute), c.blank);
}

// Each expected text begins with the reset, so nothing of the look before it remains. 0xC4 shows
// the top bit: with blink it is <k> and ground 4, without it ground 12. With eight colours 0x1E
// has foreground 14, which becomes bold and 6, while the bright ground of 0xF0 falls from 15 to 7.
// 0x07 sets no colours at all, leaving the terminal's own.
INSTANTIATE_TEST_SUITE_P(
    Attributes, Looks,
    testing::Values(
        LookCase{"normal_is_the_terminals_own", 16, true, false, true, 0x07, "<0>", false},
        LookCase{"yellow_on_blue", 16, true, false, true, 0x1E, "<0><f14><g1>", false},
        LookCase{"blinking_red", 16, true, false, true, 0xC4, "<0><k><f4><g4>", false},
        LookCase{"bright_background_without_blink", 16, true, false, false, 0xC4, "<0><f4><g12>",
                 false},
        LookCase{"eight_colours_bold_for_bright", 8, true, false, true, 0x1E, "<0><b><f6><g1>",
                 false},
        LookCase{"eight_colours_bright_background_dark", 8, true, false, false, 0xF0, "<0><f0><g7>",
                 false},
        LookCase{"no_colour_wanted", 16, false, false, true, 0x70, "<0><r>", false},
        LookCase{"no_colours_bright_is_bold", 0, true, false, true, 0x1F, "<0><b>", false},
        LookCase{"no_colours_dark_on_light_is_reverse", 0, true, false, true, 0x30, "<0><r>",
                 false},
        LookCase{"no_colours_text_as_dark_as_its_ground", 0, true, false, true, 0x11, "<0>", true},
        LookCase{"mode_7_underline", 16, true, true, true, 0x01, "<0><u>", false},
        LookCase{"mode_7_reverse", 16, true, true, true, 0x70, "<0><r>", false},
        LookCase{"mode_7_bright_blinking", 16, true, true, true, 0x8F, "<0><k><b>", false},
        LookCase{"mode_7_nothing_shown", 16, true, true, true, 0x08, "<0>", true}),
    testing_support::CaseName{});

// Without colours, only bold, reverse and the like can differ, so attributes that differ in colour
// alone fall together.
TEST(Looks, AlikeAttributesShareALookAndAChangeOfBlinkIsTold) {
    const TerminalCapabilities terminal = named(0);
    CellLooks looks(&terminal, true);
    EXPECT_EQ(looks.look(0x1F), looks.look(0x2F));  // bold on a dark ground, both
    EXPECT_NE(looks.look(0x1F), looks.look(0x07));
    // Expects that new looks start as a colour screen with blinking on, so setting just that is no
    // change. TerminalMirror::update() redraws the whole screen when the answer is true.
    EXPECT_FALSE(looks.set_screen(false, true));
    EXPECT_TRUE(looks.set_screen(false, false));
}

// A null pointer stands for a terminal without known capabilities; even a coloured attribute such
// as 0x4E must then give an empty sequence.
TEST(Looks, WithoutCapabilitiesNothingIsSet) {
    CellLooks looks(nullptr, true);
    EXPECT_EQ(looks.sequence(looks.look(0x4E)), "");
}

// `glyph` is the UTF-8 text expected for `byte` in code page `number`.
struct CodePageCase {
    uint16_t number;
    uint8_t byte;
    const char* glyph;
};

class CodePages : public testing::TestWithParam<CodePageCase> {};

// The glyphs are the C library's; the control bytes keep the PC's own.
TEST_P(CodePages, TakeTheirGlyphsFromTheCLibrary) {
    const CodePageCase& c = GetParam();
    const HostResult<emulated::CodePage> page = load_code_page(c.number);
    // Stops the test here on failure, because the lines below use the page.
    ASSERT_TRUE(page) << page.error();
    const text::PackedGlyph& glyph = page->glyphs()[c.byte];
    // Built with its length, so the test does not rely on a NUL after the packed text.
    EXPECT_EQ(std::string(glyph.text, glyph.length), c.glyph);
    // The way back: the glyph's code point must lead to the byte it came from.
    EXPECT_EQ(page->byte_of(emulated::glyph_code_point(glyph)), c.byte);
    const text::PackedGlyph& smiley = page->glyphs()[0x01];
    EXPECT_EQ(std::string(smiley.text, smiley.length), "☺");
    EXPECT_EQ(page->byte_of('A'), 'A');
}

// Byte 0x86 appears for both 860 and 863 with different glyphs, so a page loaded under the wrong
// number is noticed. The first glyph of 866 is the Cyrillic letter, not the Latin A that the test
// looks up as well.
INSTANTIATE_TEST_SUITE_P(Numbers, CodePages,
                         testing::Values(CodePageCase{437, 0xC9, "╔"}, CodePageCase{850, 0x9B, "ø"},
                                         CodePageCase{852, 0x85, "ů"}, CodePageCase{857, 0x8D, "ı"},
                                         CodePageCase{860, 0x86, "Á"}, CodePageCase{863, 0x86, "¶"},
                                         CodePageCase{865, 0x9B, "ø"}, CodePageCase{866, 0x80, "А"},
                                         CodePageCase{866, 0xEF, "я"}),
                         [](const testing::TestParamInfo<CodePageCase>& each) {
                             // Both numbers are needed, as 866 comes twice: 437 with 0xC9 is named
                             // "437_201". GoogleTest wants unique names of letters, digits and
                             // underscores.
                             return std::to_string(each.param.number) + "_" +
                                    std::to_string(each.param.byte);
                         });

// A page outside the PC's set is refused with a message, while a character missing from a loaded
// page gives byte 0.
TEST(CodePages, OnlyThePCsAreTaken) {
    const HostResult<emulated::CodePage> page = load_code_page(1252);
    ASSERT_FALSE(page);
    EXPECT_EQ(page.error(), "code page 1252 is not one of the PC's");
    // A character that code page 866 has not.
    EXPECT_EQ(load_code_page(866)->byte_of(0x00E9), 0);
}

}  // namespace
}  // namespace platform::host
