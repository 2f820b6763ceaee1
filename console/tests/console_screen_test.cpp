// SPDX-License-Identifier: GPL-2.0-or-later
// The writer's output as it lands on the emulated PC's screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/testing/case_names.hpp"
#include "console/console.hpp"
#include "platform/emulated/kernel/machine.hpp"

namespace {

using platform::emulated::Machine;
using platform::emulated::MachineConfig;
using testing_support::CaseName;

// One run on a fresh machine: `before` prepares the screen, then `text` is written in `mode`. An
// empty `rows` means that the whole screen must be blank.
struct ScreenCase {
    const char* name;
    uint8_t mode;
    const char* before;  // written in BIOS mode first
    const char* text;
    std::vector<std::string> rows;  // the top rows, without trailing blanks
    // Zero-based, while the sequences count from one: "\x1b[5;10HX" puts X at row 4, column 9, and
    // the cursor ends at column 10.
    int cursor_row;
    int cursor_column;
};

// In a row of blanks only, find_last_not_of gives npos; npos + 1 wraps to 0, so the whole row is
// erased and compares equal to "".
std::string without_trailing_blanks(std::string row) {
    row.erase(row.find_last_not_of(' ') + 1);
    return row;
}

class OnScreen : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(OnScreen, ShowsCellsAndCursor) {
    const ScreenCase& c = GetParam();
    Machine machine{MachineConfig{}};
    machine.boot("");
    console::Console console{&machine};
    console::set_bios_output(console);
    console::print_text(console, c.before);
    // Set directly, so that one body serves both modes; the cursor and cells left by `before` stay
    // as they are.
    console.output_mode = c.mode;
    console::print_text(console, c.text);

    for (size_t row = 0; row < c.rows.size(); ++row) {
        EXPECT_EQ(without_trailing_blanks(machine.screen().row_bytes(static_cast<int>(row))),
                  c.rows[row])
            << "row " << row;
    }
    // The rows below the expected ones must be blank too. Without this loop a clear that left
    // "more" on the second row would still pass.
    for (int row = static_cast<int>(c.rows.size()); row < platform::emulated::Screen::rows; ++row) {
        EXPECT_EQ(without_trailing_blanks(machine.screen().row_bytes(row)), "") << "row " << row;
    }
    EXPECT_EQ(machine.screen().cursor_row(), c.cursor_row);
    EXPECT_EQ(machine.screen().cursor_column(), c.cursor_column);
}

constexpr uint8_t bios = console::bios_mode;
constexpr uint8_t dos = console::dos_mode;

// Where a sequence is not carried out, the expected text shows how much of it was consumed.
// "\x1b[J" has the default parameter 1, not 2, so only J is written, after "junk". "\x1b[;5H"
// stops at the semicolon, which leaves ";5H". In "\\\\27[2J" the decimal form sends byte 27
// straight to the service, so "[2J" follows as plain text: four cells after "junk", cursor at 8.
// Literals such as "\x1b" "A" are split because a hex escape would take the A as a further digit.
INSTANTIATE_TEST_SUITE_P(
    Texts, OnScreen,
    ::testing::Values(
        ScreenCase{"bios_text", bios, "", "ABC", {"ABC"}, 0, 3},
        ScreenCase{"bios_new_line", bios, "", "AB\n\rC", {"AB", "C"}, 1, 1},
        ScreenCase{"bios_clear", bios, "junk\n\rmore", "\x1b[2J", {}, 0, 0},
        ScreenCase{"bios_escaped_clear", bios, "junk", "\\#[2JX", {"X"}, 0, 1},
        ScreenCase{"bios_clear_with_two_parameters", bios, "junk", "\x1b[2;7J", {}, 0, 0},
        ScreenCase{"bios_erase_is_text", bios, "junk", "\x1b[J", {"junkJ"}, 0, 5},
        ScreenCase{"bios_cursor_then_text",
                   bios,
                   "",
                   "\x1b[5;10HX",
                   {"", "", "", "", "         X"},
                   4,
                   10},
        ScreenCase{"bios_home_overwrites", bios, "abc", "\x1b[HX", {"Xbc"}, 0, 1},
        ScreenCase{"bios_row_only", bios, "", "\x1b[3;HX", {"", "", "X"}, 2, 1},
        ScreenCase{"bios_missing_row_is_text", bios, "", "\x1b[;5H", {";5H"}, 0, 3},
        ScreenCase{"bios_escape_then_letter",
                   bios,
                   "",
                   "\x1b"
                   "A",
                   {"\x1b"
                    "A"},
                   0,
                   2},
        ScreenCase{
            "bios_decimal_escape_is_shown", bios, "junk", "\\\\27[2J", {"junk\x1b[2J"}, 0, 8},
        ScreenCase{"bios_hash_is_text", bios, "", "\\#X", {"\\#X"}, 0, 3},
        ScreenCase{"bios_bell_shows_nothing", bios, "", "\x07", {}, 0, 0},
        ScreenCase{"dos_clear_is_shown", dos, "junk", "\x1b[2J", {"junk\x1b[2J"}, 0, 8},
        ScreenCase{"dos_cursor_sequence_is_shown", dos, "", "\x1b[5;10H", {"\x1b[5;10H"}, 0, 7},
        ScreenCase{"dos_escapes_are_decoded",
                   dos,
                   "",
                   "\\#X\\\\65",
                   {"\x1b"
                    "XA"},
                   0,
                   3},
        ScreenCase{"dos_new_line", dos, "", "A\n\rB", {"A", "B"}, 1, 1}),
    CaseName{});

// A bell leaves no cell behind, so the table above cannot tell a bell that rang from one that was
// dropped; the count can.
TEST(OnScreen, TheBellRingsWithoutMovingTheCursor) {
    for (uint8_t mode : {bios, dos}) {
        // A new machine for each mode, so that the bell count of the first pass does not carry
        // over into the second.
        Machine machine{MachineConfig{}};
        machine.boot("");
        console::Console console{&machine, mode};
        console::print_text(console, "ab\x07");
        EXPECT_EQ(machine.screen().bells(), 1u);
        EXPECT_EQ(machine.screen().cursor_column(), 2);
    }
}

}  // namespace
