// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/emulated/devices/screen.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/testing/case_names.hpp"
#include "platform/emulated/devices/host_interfaces.hpp"

namespace platform::emulated {
namespace {

// Goes by the string's length, so embedded NULs reach the screen too. The cast keeps bytes from
// 0x80 up, such as 0xC9, in the range 0 to 255 where char is signed.
void write(Screen& screen, const std::string& text) {
    for (char c : text) screen.teletype(static_cast<uint8_t>(c));
}

// Overrides just these two events; the observer's other events keep their default bodies, so a
// line end or a mode change leaves the counts alone.
struct BellCounter final : ScreenObserver {
    int bells = 0;
    int key_reads = 0;
    void bell(const Screen&) override { ++bells; }
    void before_key_read(const Screen&) override { ++key_reads; }
};

// Built without an observer or memory of its own, which the constructor allows; most tests here
// use it this way.
TEST(Screen, StartsBlankInTextModeWithTheCursorHome) {
    Screen screen;
    EXPECT_EQ(screen.mode(), 3);
    EXPECT_EQ(screen.row_bytes(24), std::string(80, ' '));
    EXPECT_EQ(screen.cursor_row(), 0);
    EXPECT_EQ(screen.cursor_column(), 0);
}

// `text` is a std::string so that a case can hold a NUL, given with an explicit length.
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
    // Compares only as many bytes as the case lists. A trailing blank in `first_row` is therefore
    // a check of its own: "abc " also says that the cell after the c is empty.
    EXPECT_EQ(screen.row_bytes(0).substr(0, GetParam().first_row.size()), GetParam().first_row);
}

// In the "tab" case the tab at column 2 blanks cells 2 to 7, c lands in column 8 and the cursor
// ends in column 9. From column 77 the next stop is 80, so cells 77 to 79 are blanked and the
// cursor goes to row 1, column 0. Escape sequences mean nothing at this level: "\x1b[2J" simply
// takes four cells.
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
                    // Tab blanks to the next multiple of 8, at least one cell;
                    // from the last stop it wraps to the next row's start.
                    TeletypeCase{"tab", "ab\tc", 0, 9, "ab      c"},
                    TeletypeCase{"tab_on_a_stop", "abcdefgh\tX", 0, 17, "abcdefgh        X"},
                    TeletypeCase{"tab_blanks_cells", "abcdefghij\r\t", 0, 8, "        ij"},
                    TeletypeCase{"tab_at_the_row_end", std::string(77, 'x') + "\t", 1, 0,
                                 std::string(77, 'x') + "   "},
                    TeletypeCase{"escape_is_a_glyph", "\x1b[2J", 0, 4, "\x1b[2J"},
                    TeletypeCase{"nul_is_a_cell", std::string("a\0b", 3), 0, 3,
                                 std::string("a\0b", 3)}),
    testing_support::CaseName{});

// erase() must count rows as they are shown after a scroll, not as they were first written, so the
// neighbours are checked as well as the erased row.
TEST(Screen, EraseAfterAScrollBlanksTheRowShown) {
    Screen screen;
    // Each line ends with a line feed, the 25th on the bottom row, which gives exactly one scroll.
    for (int row = 0; row < Screen::rows; ++row)
        write(screen, "row " + std::to_string(row) + "\r\n");
    // Scrolled once: row 0 shows "row 1".
    ASSERT_EQ(screen.row_bytes(0).substr(0, 5), "row 1");
    // The last column is inclusive: 0 to 79 blanks all 80 cells. Row 3 held "row 4" here, so "row
    // 3" above it and "row 5" below it must survive.
    screen.erase(3, 0, Screen::columns - 1);
    EXPECT_EQ(screen.row_bytes(3), std::string(80, ' '));
    EXPECT_EQ(screen.row_bytes(2).substr(0, 5), "row 3");
    EXPECT_EQ(screen.row_bytes(4).substr(0, 5), "row 5");
}

// The observer is declared first so that it outlives the screen that points to it.
TEST(Screen, BellIsCountedAndToldToTheObserver) {
    BellCounter observer;
    Screen screen(&observer);
    write(screen, "\a\a");
    EXPECT_EQ(screen.bells(), 2u);
    EXPECT_EQ(observer.bells, 2);
}

TEST(Screen, TabBlanksToTheNextMultipleOfEight) {
    Screen screen;
    write(screen, "abcdefgh");
    // Puts the cursor over text already written. The first tab then has to blank c to h in columns
    // 2 to 7, X goes to column 8, and the second tab runs from 9 to 16.
    screen.set_cursor(0, 2);
    write(screen, "\tX\t");
    EXPECT_EQ(screen.row_bytes(0).substr(0, 17), "ab      X        ");
    EXPECT_EQ(screen.cursor_column(), 16);
}

// The wrap takes the cursor to the next row's start, so the 81st character is in row 1, column 0
// and the cursor in column 1.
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
    // The last of the 25 lines gets no line end, so nothing has scrolled until the write after the
    // loop.
    for (int row = 0; row < 25; ++row) {
        write(screen, "line" + std::to_string(row));
        if (row < 24) write(screen, "\r\n");
    }
    write(screen, "\r\nlast");
    // The blank after the number matters: without it "line1" would also match "line10" to
    // "line19".
    EXPECT_EQ(screen.row_bytes(0).substr(0, 6), "line1 ");
    EXPECT_EQ(screen.row_bytes(23).substr(0, 7), "line24 ");
    EXPECT_EQ(screen.row_bytes(24).substr(0, 5), "last ");
    EXPECT_EQ(screen.cursor_row(), 24);
}

// Many scrolls, past a whole screen's worth and more, then a clear: every
// row and cell reads as the last 25 lines written, in order.
TEST(Screen, ScrollingFarShowsTheLastLinesInOrder) {
    Screen screen;
    // Of the 60 line feeds the first 24 move the cursor down and the other 36 scroll. Row 0 then
    // shows line36, row 23 line59, and row 24 is blank.
    for (int line = 0; line < 60; ++line) write(screen, "line" + std::to_string(line) + "\r\n");
    for (int row = 0; row < 24; ++row) {
        const std::string expected = "line" + std::to_string(36 + row);
        EXPECT_EQ(screen.row_bytes(row), expected + std::string(80 - expected.size(), ' '));
        // Column 4 holds the tens digit, '3' for line36. Reading it through cell() as well checks
        // that both ways of reading agree on which row is which after scrolling.
        EXPECT_EQ(screen.cell(row, 4), expected[4]) << "row " << row;
    }
    EXPECT_EQ(screen.row_bytes(24), std::string(80, ' '));
    EXPECT_EQ(screen.row_utf8(0).substr(0, 6), "line36");
    // Setting the mode again must blank all rows and put the cursor home however far the screen
    // has scrolled; "top" then has to land in row 0 with no old line below it.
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
    // 30 line feeds less the 24 that only move the cursor make 6 scrolls, so row 0 shows line6 and
    // row 2 shows line8.
    for (int line = 0; line < 30; ++line) write(screen, "line" + std::to_string(line) + "\r\n");
    ASSERT_EQ(screen.row_bytes(0).substr(0, 6), "line6 ");
    screen.set_cursor(2, 1);
    // From column 1, A replaces i and B replaces n; the backspace returns to column 2, where C
    // replaces the B. "line8" becomes "lACe8".
    write(screen, "AB\bC");
    EXPECT_EQ(screen.row_bytes(2).substr(0, 6), "lACe8 ");
    write(screen, "\rZ");
    EXPECT_EQ(screen.row_bytes(2).substr(0, 6), "ZACe8 ");
    // x and y fill columns 78 and 79. Filling the last cell scrolls, so both are read back from
    // row 23, while z starts the new bottom row.
    screen.set_cursor(24, 78);
    write(screen, "xyz");
    EXPECT_EQ(screen.row_bytes(23).substr(76), "  xy");
    EXPECT_EQ(screen.row_bytes(24).substr(0, 2), "z ");
}

// The scroll comes as soon as the last cell is written, not with the character after it. Tests
// that write at 24,79 therefore look for their character in row 23.
TEST(Screen, WritingTheLastCellScrolls) {
    Screen screen;
    screen.set_cursor(24, 79);
    write(screen, "z");
    EXPECT_EQ(screen.cell(23, 79), 'z');
    EXPECT_EQ(screen.cursor_row(), 24);
    EXPECT_EQ(screen.cursor_column(), 0);
}

// Mode 3 is already set here; choosing it again still clears the screen.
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
    // Values past the edge go to the nearest cell, 24,79. The q written there scrolls at once and
    // so is read from row 23.
    screen.set_cursor(200, 255);
    EXPECT_EQ(screen.cursor_row(), 24);
    EXPECT_EQ(screen.cursor_column(), 79);
    write(screen, "q");  // lands on the screen, not past it
    EXPECT_EQ(screen.cell(23, 79), 'q');
}

// The three bytes are shown as glyphs of three UTF-8 bytes each, hence the 9 bytes compared; 0x1B
// has a glyph like the others. A newline ends each row, the last included, which gives 25.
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
    // Reads the screen from inside the callback. The recorded row and text are thus the state at
    // the moment of the event, which is how the test tells a report before a change from one after
    // it.
    void note(const char* what, const Screen& screen) {
        events.push_back(std::string(what) + ' ' + std::to_string(screen.cursor_row()) + ' ' +
                         screen.row_bytes(screen.cursor_row()).substr(0, 4));
    }
    void bell(const Screen& screen) override { note("bell", screen); }
    void before_key_read(const Screen& screen) override { note("key", screen); }
    void before_line_end(const Screen& screen) override { note("line", screen); }
    void before_clear(const Screen& screen) override { note("clear", screen); }
    // `row` and `column` are where the cursor is about to go, while note() records where it still
    // is; the target is added to the entry just made.
    void before_cursor_set(const Screen& screen, int row, int column) override {
        note("cursor", screen);
        events.back() += " to " + std::to_string(row) + ',' + std::to_string(column);
    }
};

// The list must match exactly, so it also proves what is not reported: building the screen, a
// carriage return, and the move home that is part of set_mode() add no entry.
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

// Only a, b and c count; the bell, the backspace, the carriage return and the line feed do not.
TEST(ScreenEvents, GlyphsWrittenCountsShownBytesOnly) {
    Screen screen;
    write(screen, "ab\a\b\r\nc");
    EXPECT_EQ(screen.glyphs_written(), 3u);
}

}  // namespace
}  // namespace platform::emulated

namespace platform::emulated {
namespace {

// The screen's cells are video memory: what the services write is there,
// and what a program writes there is on the screen.
TEST(VideoMemory, HoldsTheCellsAndTheBiosDataTheState) {
    // The caller owns this memory and the screen works directly in it. It is declared before the
    // screen, so it is released after it, and it has to hold at least memory_needed bytes.
    std::vector<uint8_t> memory(Screen::memory_needed);
    Screen screen(nullptr, memory.data());
    // colour_memory is an offset into that memory. Each cell takes two bytes, the character and
    // then its attribute, so cell 2,5 starts at (2 * 80 + 5) * 2 = 330.
    const uint8_t* video = memory.data() + Screen::colour_memory;
    EXPECT_EQ(video[0], ' ');
    EXPECT_EQ(video[1], 0x07);
    screen.set_cursor(2, 5);
    screen.teletype('A');
    EXPECT_EQ(video[(2 * 80 + 5) * 2], 'A');
    // The cursor is stored with the column first and the row after it. Writing the A at 2,5 has
    // already moved the column on to 6.
    EXPECT_EQ(memory[bios_video::cursors], 6);
    EXPECT_EQ(memory[bios_video::cursors + 1], 2);
    EXPECT_EQ(memory[bios_video::mode], 3);
    EXPECT_EQ(memory[bios_video::columns], 80);
    EXPECT_EQ(memory[bios_video::last_row], 24);
    // The high byte of the page size: 0x10 stands for 0x1000, or 4096 bytes, a little more than
    // the 80 * 25 * 2 = 4000 that the cells take.
    EXPECT_EQ(memory[bios_video::page_size + 1], 0x10);
    // A direct write, and a cursor set in the BIOS data.
    memory[Screen::colour_memory + (24 * 80 + 79) * 2] = 'Z';
    memory[Screen::colour_memory + (24 * 80 + 79) * 2 + 1] = 0x1E;
    EXPECT_EQ(screen.cell(24, 79), 'Z');
    EXPECT_EQ(screen.attribute(24, 79), 0x1E);
    memory[bios_video::cursors] = 10;
    memory[bios_video::cursors + 1] = 3;
    screen.adopt_bios_data();  // as after a program on the CPU ran
    screen.teletype('q');
    EXPECT_EQ(screen.cell(3, 10), 'q');
}

// Whatever a program leaves in the BIOS data (a cursor far off the screen)
// and however many cells it asks for, the services write in the adapter's
// window and nowhere else.
TEST(VideoMemory, ACursorOffTheScreenInTheBiosDataIsClamped) {
    // Extra bytes past what the screen asks for. They start as zero, so any write beyond the end
    // shows up in the count at the end of the test.
    constexpr size_t guard = 4096;
    std::vector<uint8_t> memory(Screen::memory_needed + guard);
    Screen screen(nullptr, memory.data());
    // Row 255 and column 255 are brought back to 24,79 when the character is written, so it lands
    // in the last cell.
    memory[bios_video::cursors] = 255;
    memory[bios_video::cursors + 1] = 255;
    screen.teletype('x');  // in the last cell, which then scrolls
    EXPECT_EQ(screen.cell(23, 79), 'x');
    const uint8_t attribute = 0x4F;
    memory[bios_video::cursors] = 200;
    memory[bios_video::cursors + 1] = 200;
    // Starts again from the clamped cell 24,79. Cell 24,78 lies just before that start, so it can
    // hold a w only if the writing went past the window's end and came round from its beginning.
    screen.write_cells(0, 'w', &attribute, 65535);
    EXPECT_EQ(screen.cell(24, 79), 'w');
    EXPECT_EQ(screen.attribute(24, 79), 0x4F);
    EXPECT_EQ(screen.cell(24, 78), 'w');  // wrapped round the window
    // The byte just before the window must still be zero, as a wrap that went back one byte too
    // far would change it.
    EXPECT_EQ(memory[Screen::colour_memory - 1], 0);
    EXPECT_EQ(std::count(memory.end() - guard, memory.end(), 0), static_cast<long>(guard));
}

TEST(VideoMemory, TeletypeKeepsTheAttributeAndScrollsInGreyOnBlack) {
    Screen screen;
    const uint8_t blue = 0x1F;
    screen.set_cursor(24, 0);
    // Colours the whole bottom row without moving the cursor or scrolling, so the text written
    // next starts in column 0 on cells that already have the attribute 0x1F.
    screen.write_cells(0, ' ', &blue, 80);
    write(screen, "abc\r\n");
    EXPECT_EQ(screen.cell(23, 0), 'a');
    // The line feed scrolled the row up with its attributes. Teletype changed only the characters,
    // so 0x1F is still there, while the row that comes in gets 0x07 and not the colour of the row
    // above it.
    EXPECT_EQ(screen.attribute(23, 0), 0x1F);
    EXPECT_EQ(screen.attribute(24, 0), 0x07);  // the row come in
    EXPECT_EQ(screen.attribute(24, 79), 0x07);
    EXPECT_EQ(screen.attribute(22, 0), 0x07);
}

struct WriteCellsCase {
    const char* name;
    int row;
    int column;
    int count;
    bool with_attribute;
    int last_row;  // the last cell written
    int last_column;
};

class WriteCells : public testing::TestWithParam<WriteCellsCase> {};

// INT 10h 09h/0Ah: the cells go on into the next rows and past the screen's
// end without a scroll, and the cursor stays.
TEST_P(WriteCells, RepeatWithoutMovingTheCursor) {
    const WriteCellsCase& c = GetParam();
    Screen screen;
    screen.set_cursor(static_cast<uint8_t>(c.row), static_cast<uint8_t>(c.column));
    const uint8_t attribute = 0x2E;
    // A null attribute means that only characters are written and each cell keeps the attribute it
    // had, 0x07 on this new screen.
    screen.write_cells(0, '*', c.with_attribute ? &attribute : nullptr, c.count);
    EXPECT_EQ(screen.cursor_row(), c.row);
    EXPECT_EQ(screen.cursor_column(), c.column);
    EXPECT_EQ(screen.cell(c.last_row, c.last_column), '*');
    EXPECT_EQ(screen.attribute(c.last_row, c.last_column), c.with_attribute ? 0x2E : 0x07);
    // Index of the cell after the last one written, counting through the rows. Four cells from
    // 3,78 are 318 to 321, so 4,1 is the last and 322, or 4,2, must still be blank. A run that
    // ends at 24,79 gives 2000, where no cell is left to check.
    const int after = c.last_row * 80 + c.last_column + 1;
    if (after < 2000) {
        EXPECT_EQ(screen.cell(after / 80, after % 80), ' ');
    }
    // The top left cell may change only if the run starts there, so a run that reaches the bottom
    // must not come round to the top of the screen.
    EXPECT_EQ(screen.cell(0, 0), c.row == 0 && c.column == 0 ? '*' : ' ');
}

INSTANTIATE_TEST_SUITE_P(
    Counts, WriteCells,
    testing::Values(WriteCellsCase{"within_a_row", 3, 10, 5, true, 3, 14},
                    WriteCellsCase{"into_the_next_row", 3, 78, 4, true, 4, 1},
                    WriteCellsCase{"keeping_attributes", 3, 78, 4, false, 4, 1},
                    WriteCellsCase{"at_the_bottom_no_scroll", 24, 75, 5, true, 24, 79},
                    WriteCellsCase{"whole_screen", 0, 0, 2000, true, 24, 79}),
    testing_support::CaseName{});

// The window's four edges are inclusive and stand in the order in which scroll() takes them.
struct ScrollCase {
    const char* name;
    bool up;
    int lines;
    int top, left, bottom, right;
    // Row 0 to 4 of column 0 to 3 afterwards, each row's letters ('.' for a
    // blank with the fill attribute).
    std::vector<std::string> rows;
};

class Scrolls : public testing::TestWithParam<ScrollCase> {};

TEST_P(Scrolls, MoveTheWindowAndFillWithTheAttribute) {
    const ScrollCase& c = GetParam();
    Screen screen;
    for (int row = 0; row < 5; ++row) {
        // Each row is placed by hand because four letters do not reach the right edge. The rows
        // become abcd, efgh, ijkl, mnop and qrst.
        screen.set_cursor(static_cast<uint8_t>(row), 0);
        for (int column = 0; column < 4; ++column)
            screen.teletype(static_cast<uint8_t>('a' + row * 4 + column));
    }
    screen.scroll(c.up, c.lines, 0x5A, c.top, c.left, c.bottom, c.right);
    std::vector<std::string> rows;
    for (int row = 0; row < 5; ++row) {
        std::string text;
        for (int column = 0; column < 4; ++column) {
            // A blank counts as filled only with the attribute given to scroll(). A blank that was
            // merely moved keeps its 0x07 and is shown as a space, which is how "qrs " differs
            // from "qrs.".
            const bool filled =
                screen.cell(row, column) == ' ' && screen.attribute(row, column) == 0x5A;
            text += filled ? '.' : static_cast<char>(screen.cell(row, column));
        }
        rows.push_back(text);
    }
    EXPECT_EQ(rows, c.rows);
}

// In "up_one" the window is columns 1 and 2 of rows 1 to 3, holding fg, jk and no. They become jk,
// no and two fill cells, and the letters beside the window stay. Zero lines and more lines than
// the window holds both blank it whole.
INSTANTIATE_TEST_SUITE_P(
    Windows, Scrolls,
    testing::Values(
        ScrollCase{"up_one", true, 1, 1, 1, 3, 2, {"abcd", "ejkh", "inol", "m..p", "qrst"}},
        ScrollCase{"down_two", false, 2, 0, 0, 3, 3, {"....", "....", "abcd", "efgh", "qrst"}},
        ScrollCase{
            "zero_lines_blanks", true, 0, 1, 0, 2, 1, {"abcd", "..gh", "..kl", "mnop", "qrst"}},
        ScrollCase{
            "more_than_it_holds", false, 9, 3, 2, 4, 3, {"abcd", "efgh", "ijkl", "mn..", "qr.."}},
        // A window past the screen is cut at its edges (rows 4 to 24 here: row 8's
        // blank comes up); one upside down does nothing.
        ScrollCase{
            "past_the_screen", true, 4, 4, 3, 200, 255, {"abcd", "efgh", "ijkl", "mnop", "qrs "}},
        ScrollCase{"upside_down", true, 1, 3, 0, 1, 3, {"abcd", "efgh", "ijkl", "mnop", "qrst"}}),
    testing_support::CaseName{});

struct ModeCase {
    const char* name;
    uint8_t mode;
    bool served;
    int rows, columns;
    bool mono;
};

class Modes : public testing::TestWithParam<ModeCase> {};

TEST_P(Modes, SetTheGeometryAndTheBiosData) {
    const ModeCase& c = GetParam();
    std::vector<uint8_t> memory(Screen::memory_needed);
    Screen screen(nullptr, memory.data());
    write(screen, "text");
    // A mode that is not served returns false and changes nothing: the geometry, the mode, the
    // text and the cursor stay as they were.
    EXPECT_EQ(screen.set_mode(c.mode), c.served);
    EXPECT_EQ(screen.row_count(), c.rows);
    EXPECT_EQ(screen.column_count(), c.columns);
    EXPECT_EQ(screen.monochrome(), c.mono);
    EXPECT_EQ(memory[bios_video::columns], c.columns);
    // The BIOS data holds the index of the last row, not the number of rows, so 25 rows are stored
    // as 24.
    EXPECT_EQ(memory[bios_video::last_row], c.rows - 1);
    // The mask picks bits 4 and 5. Both are set for monochrome and only bit 5 for the colour
    // modes, the forty-column one included.
    EXPECT_EQ(memory[bios_video::equipment] & 0x30, c.mono ? 0x30 : 0x20);
    EXPECT_EQ(screen.mode(), c.served ? c.mode : 3);
    write(screen, "hi");
    // After a served mode the screen is clear and the cursor home, so "hi" opens the row. After a
    // refused one it goes on behind the old text, giving "texthi".
    EXPECT_EQ(screen.row_bytes(0).substr(0, 2), c.served ? "hi" : "te");
}

INSTANTIATE_TEST_SUITE_P(Numbers, Modes,
                         testing::Values(ModeCase{"forty_columns", 1, true, 25, 40, false},
                                         ModeCase{"colour_eighty", 3, true, 25, 80, false},
                                         ModeCase{"monochrome", 7, true, 25, 80, true},
                                         ModeCase{"graphics_not_served", 0x13, false, 25, 80,
                                                  false},
                                         ModeCase{"not_a_mode", 0x7E, false, 25, 80, false}),
                         testing_support::CaseName{});

// The argument is the height of a character in scan lines. The rows are what fits whole into 400
// lines: 400 / 8 = 50, 400 / 14 = 28 with a remainder, 400 / 16 = 25.
TEST(VideoMemory, FontsGiveFiftyAndTwentyEightRows) {
    Screen screen;
    screen.set_font(8);
    EXPECT_EQ(screen.row_count(), 50);
    // Row 49 exists only with the small font; with 25 rows this would be clamped to row 24.
    screen.set_cursor(49, 79);
    write(screen, "z");
    EXPECT_EQ(screen.cell(48, 79), 'z');  // scrolled on the 50th row
    screen.set_font(14);
    EXPECT_EQ(screen.row_count(), 28);
    screen.set_font(16);
    EXPECT_EQ(screen.row_count(), 25);
}

TEST(VideoMemory, PagesHaveTheirOwnCellsAndCursors) {
    std::vector<uint8_t> memory(Screen::memory_needed);
    Screen screen(nullptr, memory.data());
    write(screen, "zero");
    // Sets the cursor of page 1 while page 0 is still the one shown. write_cells() then uses that
    // page's cursor, not the shown page's.
    screen.set_cursor_on(1, 5, 6);
    const uint8_t attribute = 0x70;
    screen.write_cells(1, 'P', &attribute, 1);
    // Page 1 starts 0x1000 bytes after page 0, and the cell lies (5 * 80 + 6) * 2 = 812 bytes into
    // it.
    EXPECT_EQ(memory[Screen::colour_memory + 0x1000 + (5 * 80 + 6) * 2], 'P');
    EXPECT_TRUE(screen.set_active_page(1));
    EXPECT_EQ(screen.cell(5, 6), 'P');
    EXPECT_EQ(screen.cursor_row(), 5);
    EXPECT_EQ(memory[bios_video::page_offset + 1], 0x10);
    // The pages count from 0, and number 8 is refused with false.
    EXPECT_FALSE(screen.set_active_page(8));
    EXPECT_TRUE(screen.set_active_page(0));
    // Page 0 gets back both its text and its own cursor, which still stands in column 4 after
    // "zero".
    EXPECT_EQ(screen.row_bytes(0).substr(0, 4), "zero");
    EXPECT_EQ(screen.cursor_column(), 4);
}

TEST(VideoMemory, CursorShapeAndBlink) {
    Screen screen;
    EXPECT_EQ(screen.cursor_shape(), 0x0607);
    EXPECT_FALSE(screen.cursor_hidden());
    // Bit 5 of the start line, 0x20, hides the cursor whatever the end line is.
    screen.set_cursor_shape(0x20, 0x07);
    EXPECT_TRUE(screen.cursor_hidden());
    screen.set_cursor_shape(0x08, 0x02);  // start past the end: none
    EXPECT_TRUE(screen.cursor_hidden());
    EXPECT_TRUE(screen.blink());
    screen.set_blink(false);
    EXPECT_FALSE(screen.blink());
}

}  // namespace
}  // namespace platform::emulated
