// SPDX-License-Identifier: GPL-2.0-or-later
#include "console/console.hpp"

#include <gtest/gtest.h>

#include <string>

#include "base/testing/case_names.hpp"
#include "platform/testing/recording_dos.hpp"

namespace {

using testing_support::CaseName;
using testing_support::output_log;
using testing_support::RecordingDos;

// `text` ends at its first NUL, but `expected` is a std::string because a decimal escape can
// produce a NUL in the middle of the output.
struct WriterCase {
    const char* name;
    const char* text;
    std::string expected;  // the recorded service calls
};

// The expected log when every byte goes through teletype output: "A" gives "t41". dchar() is the
// same for display character, where "B" gives "d42". Entries in a longer log are joined by a
// space.
std::string tty(const std::string& bytes) {
    return output_log("t", bytes);
}
std::string dchar(const std::string& bytes) {
    return output_log("d", bytes);
}

// Uses a new recorder and console for each call, so the log holds the service calls of this one
// text and the parameters start from their defaults.
std::string written(uint8_t mode, const char* text) {
    RecordingDos dos;
    console::Console console{&dos};
    console.output_mode = mode;
    console::print_text(console, text);
    return dos.log();
}

class BiosPath : public ::testing::TestWithParam<WriterCase> {};

// Compares the whole log, so an extra, missing or reordered service call fails as well as a wrong
// byte.
TEST_P(BiosPath, CallsTheServices) {
    EXPECT_EQ(written(console::bios_mode, GetParam().text), GetParam().expected)
        << "text: " << GetParam().text;
}

// A clear is two calls in this order: the current video mode is read, then that same mode, 03
// here, is set again.
const std::string clear = "g m03";

// Cursor entries hold page, row and column in hex, zero-based. Parameters wrap twice: first to a
// word, so 65538 reads as 2 and clears; then to a byte after one is subtracted, so row 300 becomes
// 299, or 0x12B, and is passed as 2B, while 0 becomes FF. A parameter left out stays 1, which
// gives 00. A sequence cut off by the end of the text writes nothing, since its bytes are already
// consumed.
INSTANTIATE_TEST_SUITE_P(
    Sequences, BiosPath,
    ::testing::Values(WriterCase{"escape_clears", "\x1b[2J", clear},
                      WriterCase{"backslash_hash_clears", "\\#[2J", clear},
                      WriterCase{"clear_with_two_parameters", "\x1b[2;7J", clear},
                      WriterCase{"clear_with_parameter_past_a_word", "\x1b[65538J", clear},
                      WriterCase{"clear_between_text", "a\x1b[2Jb",
                                 tty("a") + " " + clear + " " + tty("b")},
                      WriterCase{"erase_without_parameter_is_text", "\x1b[J", tty("J")},
                      WriterCase{"erase_below_is_text", "\x1b[0J", tty("J")},
                      WriterCase{"home", "\x1b[H", "c0,00,00"},
                      WriterCase{"row_and_column", "\x1b[5;10H", "c0,04,09"},
                      WriterCase{"row_only", "\x1b[5;H", "c0,04,00"},
                      WriterCase{"row_wraps_to_a_byte", "\x1b[300;2H", "c0,2B,01"},
                      WriterCase{"zero_row_and_column_wrap", "\x1b[0;0H", "c0,FF,FF"},
                      WriterCase{"third_parameter_dropped", "\x1b[5;10;7H", "c0,04,09"},
                      WriterCase{"many_parameters_dropped", "\x1b[5;10;7;8;9;1H", "c0,04,09"},
                      WriterCase{"missing_row_is_text", "\x1b[;5H", tty(";5H")},
                      WriterCase{"unknown_final_is_text", "\x1b[5X", tty("X")},
                      WriterCase{"unfinished_introducer", "\x1b[", ""},
                      WriterCase{"unfinished_parameter", "\x1b[5", ""},
                      WriterCase{"escape_then_letter",
                                 "\x1b"
                                 "X",
                                 tty("\x1b"
                                     "X")},
                      WriterCase{"escape_alone", "\x1b", tty("\x1b")},
                      WriterCase{"controls", "\x07\n\r", tty("\x07\n\r")}),
    CaseName{});

// A decimal value keeps its low byte: 321 - 256 is 65, "A", and 651 - 512 is 0x8B. 65536 gives a
// NUL that is written and does not end the text, because the end is tested on the byte read from
// the text, before decoding. With three backslashes before 65, the first is followed by two more
// and no digit, so it is written as itself; the second then begins the decimal form.
INSTANTIATE_TEST_SUITE_P(
    Escapes, BiosPath,
    ::testing::Values(WriterCase{"hash_letter", "\\#X", tty("\\#X")},
                      WriterCase{"hash_alone", "\\#", tty("\\#")},
                      WriterCase{"backslash_alone", "\\", tty("\\")},
                      WriterCase{"decimal_then_letter", "\\\\65B", tty("AB")},
                      WriterCase{"decimal_with_leading_zero", "\\\\065", tty("A")},
                      WriterCase{"decimal_321_wraps_to_a", "\\\\321", tty("A")},
                      WriterCase{"decimal_651_wraps_to_8b", "\\\\651", tty("\x8b")},
                      WriterCase{"decimal_65536_wraps_to_nul", "\\\\65536X",
                                 tty(std::string("\0X", 2))},
                      WriterCase{"decimal_escape_then_sequence", "\\\\27[2J", tty("\x1b[2J")},
                      WriterCase{"no_digits", "\\\\x", tty("\\\\x")},
                      WriterCase{"backslash_pair_alone", "\\\\", tty("\\\\")},
                      WriterCase{"backslash_before_decimal", "\\\\\\65", tty("\\A")}),
    CaseName{});

class DosPath : public ::testing::TestWithParam<WriterCase> {};

// Any cursor or video mode call would add an entry to the log and fail the comparison, so the
// sequences are shown to pass through untouched.
TEST_P(DosPath, CallsDisplayCharacterOnly) {
    EXPECT_EQ(written(console::dos_mode, GetParam().text), GetParam().expected)
        << "text: " << GetParam().text;
}

// Here a backslash and "#" become an escape byte whatever follows, even at the end of the text; in
// BIOS mode the pair stays as two characters unless "[" comes next. Decimal escapes decode alike
// in both modes.
INSTANTIATE_TEST_SUITE_P(
    Texts, DosPath,
    ::testing::Values(WriterCase{"hash_letter", "\\#X",
                                 dchar("\x1b"
                                       "X")},
                      WriterCase{"hash_alone", "\\#", dchar("\x1b")},
                      WriterCase{"hash_sequence", "\\#[2J", dchar("\x1b[2J")},
                      WriterCase{"backslash_alone", "\\", dchar("\\")},
                      WriterCase{"decimal_then_letter", "\\\\65B", dchar("AB")},
                      WriterCase{"decimal_321_wraps_to_a", "\\\\321", dchar("A")},
                      WriterCase{"decimal_651_wraps_to_8b", "\\\\651", dchar("\x8b")},
                      WriterCase{"decimal_65536_wraps_to_nul", "\\\\65536X",
                                 dchar(std::string("\0X", 2))},
                      WriterCase{"decimal_escape_then_sequence", "\\\\27[2J", dchar("\x1b[2J")},
                      WriterCase{"no_digits", "\\\\x", dchar("\\\\x")},
                      WriterCase{"backslash_before_decimal", "\\\\\\65", dchar("\\A")},
                      WriterCase{"clear_sequence_as_text", "\x1b[2J", dchar("\x1b[2J")},
                      WriterCase{"cursor_sequence_as_text", "\x1b[5;10H", dchar("\x1b[5;10H")},
                      WriterCase{"controls", "\x07\n\r", dchar("\x07\n\r")}),
    CaseName{});

// print_text() compares the mode for equality with 1, and every other value falls through to the
// DOS path, including 0 and values with the high bit set.
TEST(OutputMode, OnlyModeOneTakesTheBiosPath) {
    // The loop variable is an int so that a failure message prints the mode as a number; a uint8_t
    // would be streamed as a character.
    for (int mode : {0, 2, 3, 0x80, 0xFF}) {
        EXPECT_EQ(written(static_cast<uint8_t>(mode), "\x1b[2J"), dchar("\x1b[2J"))
            << "mode " << mode;
    }
    EXPECT_EQ(written(1, "\x1b[2J"), clear);
}

// Both letters go to one recorder, so the final log shows that each switch takes effect from the
// next text on.
TEST(OutputMode, StartsInDosModeAndSwitches) {
    RecordingDos dos;
    console::Console console{&dos};
    EXPECT_EQ(console.output_mode, console::dos_mode);
    console::set_bios_output(console);
    EXPECT_EQ(console.output_mode, console::bios_mode);
    console::print_text(console, "A");
    console::set_dos_output(console);
    EXPECT_EQ(console.output_mode, console::dos_mode);
    console::print_text(console, "B");
    EXPECT_EQ(dos.log(), "t41 d42");
}

TEST(OutputMode, RestoreBringsBackTheLastSave) {
    // No service is needed: saving and restoring only copy fields, and this test writes no text.
    console::Console console{nullptr};
    EXPECT_EQ(console.saved_output_mode, 0);
    // 7 and 9 are neither of the named modes, which shows that the value is copied as it stands.
    // There is one slot and no stack, so the second save replaces 7.
    console.output_mode = 7;
    console::save_output_mode(console);
    console.output_mode = 9;
    console::save_output_mode(console);
    // Moves the mode away from 9, so that the restore has something to bring back.
    console.output_mode = 1;
    console::restore_output_mode(console);
    EXPECT_EQ(console.output_mode, 9);
}

// The surplus parameters must be consumed up to the final H, yet leave the two stored ones and the
// fields around them unchanged.
TEST(Sequence, KeepsTwoParametersAndDropsTheRest) {
    RecordingDos dos;
    console::Console console{&dos};
    console::set_bios_output(console);
    std::string text = "\x1b[5;10";
    // 302 parameters in all, more than the 8-bit `csi_write_pos` can count. If dropped parameters
    // advanced it, it would wrap to 0 and a 7 would overwrite the 5.
    for (int i = 0; i < 300; ++i) text += ";7";
    text += "H";
    const uint8_t saved = console.saved_output_mode;
    console::print_text(console, text.c_str());
    EXPECT_EQ(dos.log(), "c0,04,09");
    EXPECT_EQ(console.csi_params[0], 5);
    EXPECT_EQ(console.csi_params[1], 10);
    // This field follows `csi_params` in the struct, so a third value stored past the array's end
    // could land here.
    EXPECT_EQ(console.csi_write_pos, 2);
    EXPECT_EQ(console.saved_output_mode, saved);
}

// The second sequence names no parameters and must go to the top left corner, not back to the 7
// and 8 that the first one left in the console.
TEST(Sequence, ParametersStartAtOneForEachSequence) {
    RecordingDos dos;
    console::Console console{&dos};
    console::set_bios_output(console);
    console::print_text(console, "\x1b[7;8H\x1b[H");
    EXPECT_EQ(dos.log(), "c0,06,07 c0,00,00");
    // The index is reset when a sequence begins, not when it ends, so it still tells how many
    // parameters the last sequence stored: none.
    EXPECT_EQ(console.csi_write_pos, 0);
}

struct DecimalCase {
    const char* name;
    const char* text;
    uint16_t value;
    // How many bytes `position` moves, leading zeros included; 0 when the text does not begin with
    // a digit.
    int consumed;
};

class ReadDecimal : public ::testing::TestWithParam<DecimalCase> {};

TEST_P(ReadDecimal, ReadsDigitsAndStopsAtTheFirstOther) {
    // A local copy, because read_decimal() takes the pointer by reference and advances it. The
    // value has to be checked first, as that call is what moves the pointer measured below.
    const char* position = GetParam().text;
    EXPECT_EQ(console::read_decimal(position), GetParam().value);
    EXPECT_EQ(position - GetParam().text, GetParam().consumed);
}

// The value wraps after each digit, which gives the same result as reducing the full number once:
// 123456789 - 1883 * 65536 is 52501. Digits are consumed to the end even after a wrap, so "65538J"
// gives 2 and stops at J.
INSTANTIATE_TEST_SUITE_P(
    Numbers, ReadDecimal,
    ::testing::Values(DecimalCase{"empty", "", 0, 0}, DecimalCase{"letter_first", "x12", 0, 0},
                      DecimalCase{"zero", "0", 0, 1},
                      DecimalCase{"digits_then_letter", "65B", 65, 2},
                      DecimalCase{"leading_zeros", "007;", 7, 3},
                      DecimalCase{"largest_word", "65535", 65535, 5},
                      DecimalCase{"wraps_past_a_word", "65536", 0, 5},
                      DecimalCase{"wraps_then_letter", "65538J", 2, 5},
                      DecimalCase{"twenty_digits", "00000000000000000009", 9, 20},
                      DecimalCase{"nine_digits_wrap", "123456789", 52501, 9}),
    CaseName{});

}  // namespace
