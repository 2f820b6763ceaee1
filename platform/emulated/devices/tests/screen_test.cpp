// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/emulated/devices/screen.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/testing/case_names.hpp"
#include "platform/emulated/devices/host_interfaces.hpp"

namespace platform::emulated {
namespace {

void write(Screen& screen, const std::string& text) {
    for (char c : text) screen.teletype(static_cast<uint8_t>(c));
}

struct BellCounter final : ScreenObserver {
    int bells = 0;
    int key_reads = 0;
    void bell(const Screen&) override { ++bells; }
    void before_key_read(const Screen&) override { ++key_reads; }
};

TEST(Screen, StartsBlankInTextModeWithTheCursorHome) {
    Screen screen;
    EXPECT_EQ(screen.mode(), 3);
    EXPECT_EQ(screen.row_bytes(24), std::string(80, ' '));
    EXPECT_EQ(screen.cursor_row(), 0);
    EXPECT_EQ(screen.cursor_column(), 0);
}

struct TeletypeCase {
    const char* name;
    std::string text;
    int row;
    int column;
    std::string first_row;  // leading part of row 0
};

class TeletypeControls : public testing::TestWithParam<TeletypeCase> {};

TEST_P(TeletypeControls, MoveTheCursorAsTheBiosDoes) {
    Screen screen;
    write(screen, GetParam().text);
    EXPECT_EQ(screen.cursor_row(), GetParam().row);
    EXPECT_EQ(screen.cursor_column(), GetParam().column);
    EXPECT_EQ(screen.row_bytes(0).substr(0, GetParam().first_row.size()), GetParam().first_row);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, TeletypeControls,
    testing::Values(TeletypeCase{"plain", "abc", 0, 3, "abc "},
                    // Backspace moves left without erasing, and stops at column 0.
                    TeletypeCase{"backspace", "ab\b", 0, 1, "ab"},
                    TeletypeCase{"backspace_at_left", "\b\b", 0, 0, " "},
                    TeletypeCase{"carriage_return", "abc\rX", 0, 1, "Xbc"},
                    // Line feed keeps the column.
                    TeletypeCase{"line_feed", "ab\n", 1, 2, "ab "},
                    TeletypeCase{"bell_is_not_shown", "a\ab", 0, 2, "ab"},
                    TeletypeCase{"escape_is_a_glyph", "\x1b[2J", 0, 4, "\x1b[2J"},
                    TeletypeCase{"nul_is_a_cell", std::string("a\0b", 3), 0, 3,
                                 std::string("a\0b", 3)}),
    testing_support::CaseName{});

TEST(Screen, EraseAfterAScrollBlanksTheRowShown) {
    Screen screen;
    for (int row = 0; row < Screen::rows; ++row)
        write(screen, "row " + std::to_string(row) + "\r\n");
    // Scrolled once: row 0 shows "row 1".
    ASSERT_EQ(screen.row_bytes(0).substr(0, 5), "row 1");
    screen.erase(3, 0, Screen::columns - 1);
    EXPECT_EQ(screen.row_bytes(3), std::string(80, ' '));
    EXPECT_EQ(screen.row_bytes(2).substr(0, 5), "row 3");
    EXPECT_EQ(screen.row_bytes(4).substr(0, 5), "row 5");
}

TEST(Screen, BellIsCountedAndToldToTheObserver) {
    BellCounter observer;
    Screen screen(&observer);
    write(screen, "\a\a");
    EXPECT_EQ(screen.bells(), 2u);
    EXPECT_EQ(observer.bells, 2);
}

TEST(Screen, WrapsAtTheRightEdge) {
    Screen screen;
    write(screen, std::string(80, 'x') + "y");
    EXPECT_EQ(screen.row_bytes(0), std::string(80, 'x'));
    EXPECT_EQ(screen.cell(1, 0), 'y');
    EXPECT_EQ(screen.cursor_row(), 1);
    EXPECT_EQ(screen.cursor_column(), 1);
}

TEST(Screen, LineFeedOnTheBottomRowScrollsUp) {
    Screen screen;
    for (int row = 0; row < 25; ++row) {
        write(screen, "line" + std::to_string(row));
        if (row < 24) write(screen, "\r\n");
    }
    write(screen, "\r\nlast");
    EXPECT_EQ(screen.row_bytes(0).substr(0, 6), "line1 ");
    EXPECT_EQ(screen.row_bytes(23).substr(0, 7), "line24 ");
    EXPECT_EQ(screen.row_bytes(24).substr(0, 5), "last ");
    EXPECT_EQ(screen.cursor_row(), 24);
}

// Many scrolls, past a whole screen's worth and more, then a clear: every
// row and cell reads as the last 25 lines written, in order.
TEST(Screen, ScrollingFarShowsTheLastLinesInOrder) {
    Screen screen;
    for (int line = 0; line < 60; ++line) write(screen, "line" + std::to_string(line) + "\r\n");
    for (int row = 0; row < 24; ++row) {
        const std::string expected = "line" + std::to_string(36 + row);
        EXPECT_EQ(screen.row_bytes(row), expected + std::string(80 - expected.size(), ' '));
        EXPECT_EQ(screen.cell(row, 4), expected[4]) << "row " << row;
    }
    EXPECT_EQ(screen.row_bytes(24), std::string(80, ' '));
    EXPECT_EQ(screen.row_utf8(0).substr(0, 6), "line36");
    screen.set_mode(3);
    write(screen, "top");
    EXPECT_EQ(screen.row_bytes(0).substr(0, 4), "top ");
    EXPECT_EQ(screen.cell(0, 0), 't');
    for (int row = 1; row < 25; ++row) EXPECT_EQ(screen.row_bytes(row), std::string(80, ' '));
}

// After the screen scrolled, a cursor moved by any means writes where it
// stands on the rows as shown.
TEST(Screen, WritingAfterAScrollLandsWhereTheCursorStands) {
    Screen screen;
    for (int line = 0; line < 30; ++line) write(screen, "line" + std::to_string(line) + "\r\n");
    ASSERT_EQ(screen.row_bytes(0).substr(0, 6), "line6 ");
    screen.set_cursor(2, 1);
    write(screen, "AB\bC");
    EXPECT_EQ(screen.row_bytes(2).substr(0, 6), "lACe8 ");
    write(screen, "\rZ");
    EXPECT_EQ(screen.row_bytes(2).substr(0, 6), "ZACe8 ");
    screen.set_cursor(24, 78);
    write(screen, "xyz");
    EXPECT_EQ(screen.row_bytes(23).substr(76), "  xy");
    EXPECT_EQ(screen.row_bytes(24).substr(0, 2), "z ");
}

TEST(Screen, WritingTheLastCellScrolls) {
    Screen screen;
    screen.set_cursor(24, 79);
    write(screen, "z");
    EXPECT_EQ(screen.cell(23, 79), 'z');
    EXPECT_EQ(screen.cursor_row(), 24);
    EXPECT_EQ(screen.cursor_column(), 0);
}

TEST(Screen, SetModeBlanksAndHomes) {
    Screen screen;
    write(screen, "hello\r\nworld");
    screen.set_mode(3);
    EXPECT_EQ(screen.row_bytes(0), std::string(80, ' '));
    EXPECT_EQ(screen.row_bytes(1), std::string(80, ' '));
    EXPECT_EQ(screen.cursor_row(), 0);
    EXPECT_EQ(screen.cursor_column(), 0);
    EXPECT_EQ(screen.mode(), 3);
}

TEST(Screen, CursorBeyondTheScreenIsClamped) {
    Screen screen;
    screen.set_cursor(10, 20);
    EXPECT_EQ(screen.cursor_row(), 10);
    EXPECT_EQ(screen.cursor_column(), 20);
    screen.set_cursor(200, 255);
    EXPECT_EQ(screen.cursor_row(), 24);
    EXPECT_EQ(screen.cursor_column(), 79);
    write(screen, "q");  // lands on the screen, not past it
    EXPECT_EQ(screen.cell(23, 79), 'q');
}

TEST(Screen, Utf8TextHasTwentyFiveLinesOfEightyGlyphs) {
    Screen screen;
    write(screen, "\xC9\xCD\x1B");
    const std::string text = screen.text_utf8();
    EXPECT_EQ(text.substr(0, 9), "╔═←");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 25);
    EXPECT_EQ(screen.row_utf8(1), std::string(80, ' '));
}

// Records each teletype event with the cursor's row and the start of that
// row as the screen shows it when the event comes.
struct EventLog final : ScreenObserver {
    std::vector<std::string> events;
    void note(const char* what, const Screen& screen) {
        events.push_back(std::string(what) + ' ' + std::to_string(screen.cursor_row()) + ' ' +
                         screen.row_bytes(screen.cursor_row()).substr(0, 4));
    }
    void bell(const Screen& screen) override { note("bell", screen); }
    void before_key_read(const Screen& screen) override { note("key", screen); }
    void before_line_end(const Screen& screen) override { note("line", screen); }
    void before_clear(const Screen& screen) override { note("clear", screen); }
    void before_cursor_set(const Screen& screen, int row, int column) override {
        note("cursor", screen);
        events.back() += " to " + std::to_string(row) + ',' + std::to_string(column);
    }
};

TEST(ScreenEvents, ComeBeforeTheScreenChanges) {
    EventLog log;
    Screen screen(&log);
    const std::string blank(4, ' ');
    write(screen, "ab\r\n");
    screen.set_cursor(24, 0);
    write(screen, "last\r\n");            // scrolls: the row is reported before
    write(screen, std::string(80, 'w'));  // a wrap in the last column
    screen.set_cursor(99, 99);            // clamped before it is reported
    screen.set_mode(3);
    EXPECT_EQ(log.events, (std::vector<std::string>{
                              "line 0 ab  ",
                              "cursor 1 " + blank + " to 24,0",
                              "line 24 last",
                              "line 24 wwww",
                              "cursor 24 " + blank + " to 24,79",
                              "clear 24 " + blank,
                          }));
}

TEST(ScreenEvents, GlyphsWrittenCountsShownBytesOnly) {
    Screen screen;
    write(screen, "ab\a\b\r\nc");
    EXPECT_EQ(screen.glyphs_written(), 3u);
}

}  // namespace
}  // namespace platform::emulated
