// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/emulated/devices/child_output.hpp"

#include <gtest/gtest.h>

#include <string>

namespace platform::emulated {
namespace {

// The screen after a child wrote `output` on it, all at once or a byte at a
// time.
struct Written {
    // Declared before `output` because members are initialised in declaration order, and `output`
    // is built from this screen.
    Screen screen;
    ChildOutput output{screen};

    // Never calls finish(), so a sequence or character that `bytes` leaves open is still open when
    // the constructor returns. EachChildStartsFromACleanState depends on that.
    explicit Written(const std::string& bytes, bool byte_by_byte = false) {
        const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
        if (!byte_by_byte) {
            output.write(data, bytes.size());
            return;
        }
        // One write per byte cuts each escape sequence and each multi-byte character between
        // calls, so the case passes only if ChildOutput keeps its parsing state from one write to
        // the next.
        for (size_t i = 0; i < bytes.size(); ++i) output.write(data + i, 1);
    }
    // Row `row` as its code page 437 bytes, trailing blanks cut.
    std::string row(int row) const {
        // On a blank row find_last_not_of returns npos, and npos + 1 wraps to 0, so the erase
        // empties the string instead of throwing.
        std::string text = screen.row_bytes(row);
        text.erase(text.find_last_not_of(' ') + 1);
        return text;
    }
};

// Expected cursor positions count from 0, while the positions inside the sequences count from 1:
// "\x1B[2;5Hx" puts the x in row 1, column 4 and leaves the cursor in column 5.
struct Case {
    const char* name;
    // Built from a plain literal, so it ends at the first NUL; a case that needs a NUL byte must
    // pass an explicit length.
    std::string output;
    std::string first_row;
    std::string second_row;
    int cursor_row;
    int cursor_column;
};

TEST(ChildOutput, TextControlsAndSequencesAsTheConsoleShowsThem) {
    // Some literals are split after \xAC or \xFE because a hex escape takes in every hex digit
    // that follows, and the letter b is one. In the case past the parameter limit, the first two
    // numbers still count: 1;2 is row 0, column 1, and the x moves the cursor to column 2. With
    // huge parameters the row stops at 24 and the column 3 after it is still read.
    const Case cases[] = {
        {"plain text", "hello", "hello", "", 0, 5},
        {"a host line end starts a new line", "one\ntwo", "one", "two", 1, 3},
        {"CR LF as well", "one\r\ntwo", "one", "two", 1, 3},
        {"carriage return overwrites", "abc\rX", "Xbc", "", 0, 1},
        {"backspace moves back without erasing", "ab\bX", "aX", "", 0, 2},
        {"tab to the next multiple of eight", "a\tb", "a       b", "", 0, 9},
        {"bell rings, shows nothing", "a\ab", "ab", "", 0, 2},
        {"UTF-8 with a glyph in code page 437", "\xC3\xA9\xE2\x95\x90\xCE\xA3", "\x82\xCD\xE4", "",
         0, 3},
        {"a character without a glyph is replaced",
         "a\xE2\x82\xAC"
         "b",
         "a\xFE"
         "b",
         "", 0, 3},
        {"bytes that are no UTF-8 are replaced", "a\xFF\xC0\x80z", "a\xFE\xFE\xFEz", "", 0, 5},
        {"a character cut short is replaced once", "a\xE2\x95z", "a\xFEz", "", 0, 3},
        {"an overlong form is replaced", "\xE0\x80\xAF", "\xFE", "", 0, 1},
        {"a surrogate is replaced", "\xED\xA0\x80", "\xFE", "", 0, 1},
        {"a glyph of a teletype control byte is replaced", "\xE2\x80\xA2", "\xFE", "", 0, 1},
        {"a glyph of an ordinary control byte shows", "\xE2\x98\xBA", "\x01", "", 0, 1},
        {"colours are dropped", "\x1B[1;31mred\x1B[0m", "red", "", 0, 3},
        {"a hidden cursor and the alternate screen are dropped", "\x1B[?25l\x1B[?1049hx", "x", "",
         0, 1},
        {"a title is dropped, ended by BEL", "\x1B]0;title\ax", "x", "", 0, 1},
        {"a title is dropped, ended by ESC \\", "\x1B]2;title\x1B\\x", "x", "", 0, 1},
        {"a charset selection is dropped", "\x1B(Bx", "x", "", 0, 1},
        {"cursor position", "\x1B[2;5Hx", "", "    x", 1, 5},
        {"cursor position with defaults", "abc\x1B[Hx", "xbc", "", 0, 1},
        {"cursor position beyond the screen is clamped", "\x1B[99;999H", "", "", 24, 79},
        {"cursor moves other than a position are dropped", "abcdef\x1B[3G\x1B[3Dx", "abcdefx", "",
         0, 7},
        {"erase line, from the cursor", "abcdef\x1B[1;3H\x1B[K", "ab", "", 0, 2},
        {"erase line, up to the cursor", "abcdef\x1B[1;3H\x1B[1K", "   def", "", 0, 2},
        {"erase the whole line", "abcdef\x1B[2K", "", "", 0, 6},
        {"clear screen keeps the cursor", "one\ntwo\x1B[2J", "", "", 1, 3},
        {"clear screen and home", "one\ntwo\x1B[H\x1B[2Jx", "x", "", 0, 1},
        {"erase below the cursor", "one\ntwo\x1B[1;2H\x1B[J", "o", "", 0, 1},
        {"a sequence cancelled midway", "\x1B[12\x18x", "x", "", 0, 1},
        {"parameters past the limit", "\x1B[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18Hx", " x",
         "", 0, 2},
        {"huge parameters", "\x1B[99999999999999999999;3Hx", "", "", 24, 3},
    };
    for (const Case& c : cases) {
        for (bool byte_by_byte : {false, true}) {
            // A new screen and a new parser for each run, so nothing carries over between cases or
            // between the two ways of writing.
            const Written written(c.output, byte_by_byte);
            EXPECT_EQ(written.row(0), c.first_row) << c.name;
            EXPECT_EQ(written.row(1), c.second_row) << c.name;
            EXPECT_EQ(written.screen.cursor_row(), c.cursor_row) << c.name;
            // The cursor is checked on its own because row() cuts trailing blanks: after
            // "abcdef\x1B[2K" the row reads as empty, yet the cursor must still be in column 6.
            EXPECT_EQ(written.screen.cursor_column(), c.cursor_column) << c.name;
        }
    }
}

// The same byte has two meanings: in plain text it rings, inside a title it only closes the title.
TEST(ChildOutput, BellRingsOnceAndTitlesEndedByBellDoNot) {
    EXPECT_EQ(Written("\a").screen.bells(), 1u);
    EXPECT_EQ(Written("\x1B]0;t\a").screen.bells(), 0u);
}

TEST(ChildOutput, LongOutputScrollsAndWraps) {
    std::string lines;
    for (int i = 0; i < 30; ++i) lines += "line " + std::to_string(i) + "\n";
    lines += std::string(85, 'x');
    const Written written(lines);
    EXPECT_EQ(written.row(0), "line 7");
    EXPECT_EQ(written.row(22), "line 29");
    EXPECT_EQ(written.row(23), std::string(80, 'x'));
    EXPECT_EQ(written.row(24), "xxxxx");
}

// What one child leaves unfinished ends with it: the next child's output,
// written after finish(), shows as it would on a fresh console.
TEST(ChildOutput, EachChildStartsFromACleanState) {
    struct Ends {
        const char* name;
        std::string first;   // the first child's output
        std::string second;  // the next child's
        std::string row;     // the first row after both
    };
    // The bytes E2 94 80 are one character, shown as C4 in the last case. Split between two
    // children they must not join: finish() turns E2 94 into one FE, and the 80 that opens the
    // next output becomes another.
    const Ends cases[] = {
        {"a terminal string cut open", "A\x1B]0;title", "next", "Anext"},
        {"a control sequence cut open", "A\x1B[3", "Hi", "AHi"},
        {"an escape alone", "A\x1B", "[31mB", "A[31mB"},
        {"a string's escape alone", "A\x1BP\x1B", "\\B", "A\\B"},
        {"a UTF-8 character cut short shows once, at its end", "X\xE2\x94", "\x80Y", "X\xFE\xFEY"},
        {"nothing unfinished: nothing added", "X", "\xE2\x94\x80", "X\xC4"},
    };
    for (const Ends& c : cases) {
        Written written(c.first);
        // Has to come between the two writes. Without it the "[31mB" case would complete the first
        // child's escape into a colour sequence, and the row would read "AB".
        written.output.finish();
        const auto* data = reinterpret_cast<const uint8_t*>(c.second.data());
        written.output.write(data, c.second.size());
        EXPECT_EQ(written.row(0), c.row) << c.name;
    }
}

}  // namespace
}  // namespace platform::emulated
