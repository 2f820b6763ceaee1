#include "console/console.hpp"

#include <gtest/gtest.h>

#include <string>

#include "platform/testing/recording_dos.hpp"

namespace {

using testing_support::output_log;
using testing_support::RecordingDos;

struct WriterCase {
    const char* text;
    std::string expected;  // the recorded service calls
};

std::string tty(const std::string& bytes) {
    return output_log("t", bytes);
}
std::string dchar(const std::string& bytes) {
    return output_log("d", bytes);
}

std::string written(uint8_t mode, const char* text) {
    RecordingDos dos;
    console::Console console{&dos};
    console.output_mode = mode;
    console::print_text(console, text);
    return dos.log();
}

class BiosPath : public ::testing::TestWithParam<WriterCase> {};

TEST_P(BiosPath, CallsTheServices) {
    EXPECT_EQ(written(console::bios_mode, GetParam().text), GetParam().expected)
        << "text: " << GetParam().text;
}

const std::string clear = "g m03";

INSTANTIATE_TEST_SUITE_P(
    Sequences, BiosPath,
    ::testing::Values(WriterCase{"\x1b[2J", clear}, WriterCase{"\\#[2J", clear},
                      WriterCase{"\x1b[2;7J", clear}, WriterCase{"\x1b[65538J", clear},
                      WriterCase{"a\x1b[2Jb", tty("a") + " " + clear + " " + tty("b")},
                      WriterCase{"\x1b[J", tty("J")}, WriterCase{"\x1b[0J", tty("J")},
                      WriterCase{"\x1b[H", "c0,00,00"}, WriterCase{"\x1b[5;10H", "c0,04,09"},
                      WriterCase{"\x1b[5;H", "c0,04,00"}, WriterCase{"\x1b[300;2H", "c0,2B,01"},
                      WriterCase{"\x1b[0;0H", "c0,FF,FF"}, WriterCase{"\x1b[5;10;7H", "c0,04,09"},
                      WriterCase{"\x1b[5;10;7;8;9;1H", "c0,04,09"},
                      WriterCase{"\x1b[;5H", tty(";5H")}, WriterCase{"\x1b[5X", tty("X")},
                      WriterCase{"\x1b[", ""}, WriterCase{"\x1b[5", ""},
                      WriterCase{"\x1b"
                                 "X",
                                 tty("\x1b"
                                     "X")},
                      WriterCase{"\x1b", tty("\x1b")}, WriterCase{"\x07\n\r", tty("\x07\n\r")}));

INSTANTIATE_TEST_SUITE_P(
    Escapes, BiosPath,
    ::testing::Values(WriterCase{"\\#X", tty("\\#X")}, WriterCase{"\\#", tty("\\#")},
                      WriterCase{"\\", tty("\\")}, WriterCase{"\\\\65B", tty("AB")},
                      WriterCase{"\\\\065", tty("A")}, WriterCase{"\\\\321", tty("A")},
                      WriterCase{"\\\\651", tty("\x8b")},
                      WriterCase{"\\\\65536X", tty(std::string("\0X", 2))},
                      WriterCase{"\\\\27[2J", tty("\x1b[2J")}, WriterCase{"\\\\x", tty("\\\\x")},
                      WriterCase{"\\\\", tty("\\\\")}, WriterCase{"\\\\\\65", tty("\\A")}));

class DosPath : public ::testing::TestWithParam<WriterCase> {};

TEST_P(DosPath, CallsDisplayCharacterOnly) {
    EXPECT_EQ(written(console::dos_mode, GetParam().text), GetParam().expected)
        << "text: " << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, DosPath,
    ::testing::Values(WriterCase{"\\#X", dchar("\x1b"
                                               "X")},
                      WriterCase{"\\#", dchar("\x1b")}, WriterCase{"\\#[2J", dchar("\x1b[2J")},
                      WriterCase{"\\", dchar("\\")}, WriterCase{"\\\\65B", dchar("AB")},
                      WriterCase{"\\\\321", dchar("A")}, WriterCase{"\\\\651", dchar("\x8b")},
                      WriterCase{"\\\\65536X", dchar(std::string("\0X", 2))},
                      WriterCase{"\\\\27[2J", dchar("\x1b[2J")},
                      WriterCase{"\\\\x", dchar("\\\\x")}, WriterCase{"\\\\\\65", dchar("\\A")},
                      WriterCase{"\x1b[2J", dchar("\x1b[2J")},
                      WriterCase{"\x1b[5;10H", dchar("\x1b[5;10H")},
                      WriterCase{"\x07\n\r", dchar("\x07\n\r")}));

TEST(OutputMode, OnlyModeOneTakesTheBiosPath) {
    for (int mode : {0, 2, 3, 0x80, 0xFF}) {
        EXPECT_EQ(written(static_cast<uint8_t>(mode), "\x1b[2J"), dchar("\x1b[2J"))
            << "mode " << mode;
    }
    EXPECT_EQ(written(1, "\x1b[2J"), clear);
}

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
    console::Console console{nullptr};
    EXPECT_EQ(console.saved_output_mode, 0);
    console.output_mode = 7;
    console::save_output_mode(console);
    console.output_mode = 9;
    console::save_output_mode(console);
    console.output_mode = 1;
    console::restore_output_mode(console);
    EXPECT_EQ(console.output_mode, 9);
}

TEST(Sequence, KeepsTwoParametersAndDropsTheRest) {
    RecordingDos dos;
    console::Console console{&dos};
    console::set_bios_output(console);
    std::string text = "\x1b[5;10";
    for (int i = 0; i < 300; ++i) text += ";7";
    text += "H";
    const uint8_t saved = console.saved_output_mode;
    console::print_text(console, text.c_str());
    EXPECT_EQ(dos.log(), "c0,04,09");
    EXPECT_EQ(console.csi_params[0], 5);
    EXPECT_EQ(console.csi_params[1], 10);
    EXPECT_EQ(console.csi_write_pos, 2);
    EXPECT_EQ(console.saved_output_mode, saved);
}

TEST(Sequence, ParametersStartAtOneForEachSequence) {
    RecordingDos dos;
    console::Console console{&dos};
    console::set_bios_output(console);
    console::print_text(console, "\x1b[7;8H\x1b[H");
    EXPECT_EQ(dos.log(), "c0,06,07 c0,00,00");
    EXPECT_EQ(console.csi_write_pos, 0);
}

struct DecimalCase {
    const char* text;
    uint16_t value;
    int consumed;
};

class ReadDecimal : public ::testing::TestWithParam<DecimalCase> {};

TEST_P(ReadDecimal, ReadsDigitsAndStopsAtTheFirstOther) {
    const char* position = GetParam().text;
    EXPECT_EQ(console::read_decimal(position), GetParam().value);
    EXPECT_EQ(position - GetParam().text, GetParam().consumed);
}

INSTANTIATE_TEST_SUITE_P(Numbers, ReadDecimal,
                         ::testing::Values(DecimalCase{"", 0, 0}, DecimalCase{"x12", 0, 0},
                                           DecimalCase{"0", 0, 1}, DecimalCase{"65B", 65, 2},
                                           DecimalCase{"007;", 7, 3},
                                           DecimalCase{"65535", 65535, 5},
                                           DecimalCase{"65536", 0, 5}, DecimalCase{"65538J", 2, 5},
                                           DecimalCase{"00000000000000000009", 9, 20},
                                           DecimalCase{"123456789", 52501, 9}));

}  // namespace
