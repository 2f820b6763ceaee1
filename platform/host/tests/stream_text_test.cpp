// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/host/stream_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/testing/case_names.hpp"

namespace platform::host {
namespace {

using emulated::Screen;

// One thing a program does to the screen.
struct Step {
    // The kind decides which fields play reads: text uses the string, move uses row and column,
    // and the other two use none.
    enum class Kind { text, key_read, move, clear } kind;
    std::string text;
    int row = 0;
    int column = 0;
};
Step text(std::string t) {
    return {Step::Kind::text, std::move(t)};
}
Step key_read() {
    return {Step::Kind::key_read, ""};
}
// Row and column count from 0 and are narrowed to uint8_t in play, so they must lie within 0 to
// 255.
Step move(int row, int column) {
    return {Step::Kind::move, "", row, column};
}
Step clear() {
    return {Step::Kind::clear, ""};
}

struct StreamCase {
    const char* name;
    // Chooses the form of the output: a terminal's lines end in CR LF and can be printed over
    // after a lone CR, while a file's end in LF and a changed line is printed again below.
    bool to_terminal;
    std::vector<Step> steps;
    std::string expected;  // all output, after the end
};

// Replays the steps on a screen that reports to the stream. The screen holds a pointer to the
// stream, so the stream is declared first and destroyed last.
std::string play(const StreamCase& c) {
    // Descriptor -1 is never a valid one, so the output is read back from pending() instead.
    StreamText stream(-1, c.to_terminal);
    Screen screen(&stream);
    for (const Step& step : c.steps) {
        switch (step.kind) {
            case Step::Kind::text:
                for (char byte : step.text) screen.teletype(static_cast<uint8_t>(byte));
                break;
            case Step::Kind::key_read:
                // Text of an unfinished line has to be out before the program waits for a key.
                // From here on, a change to that line can no longer be made silently.
                stream.before_key_read(screen);
                break;
            case Step::Kind::move:
                screen.set_cursor(static_cast<uint8_t>(step.row),
                                  static_cast<uint8_t>(step.column));
                break;
            case Step::Kind::clear:
                screen.set_mode(Screen::text_mode);
                break;
        }
    }
    // Ends the line still open, which is why a case that writes only "a" expects "a\n".
    stream.finish(screen);
    return stream.pending();
}

class StreamTextCases : public ::testing::TestWithParam<StreamCase> {};

TEST_P(StreamTextCases, PrintTheTextAsATeletypeWould) {
    EXPECT_EQ(play(GetParam()), GetParam().expected);
}

// With 80 columns, the 81st x starts a second line. "abc", CR, X gives just "Xbc" while nothing is
// out; after a key read, "abc" is already printed, so a file gets a second line and a terminal a
// CR and the new text. Erasing the d of "C:\>d" keeps one trailing blank, which covers the d on
// the terminal. A move to column 10 after "ab" fills columns 2 to 9 with eight blanks. Control
// bytes come out as code page 437 glyphs in UTF-8, so 1Bh prints an arrow and cannot start an
// escape sequence.
INSTANTIATE_TEST_SUITE_P(
    Text, StreamTextCases,
    ::testing::Values(
        StreamCase{
            "LinesEndWhereTheCursorGoesToANewLine", false, {text("ab\r\ncd\r\n")}, "ab\ncd\n"},
        StreamCase{"AnEmptyLineIsKept", false, {text("a\r\n\r\nb")}, "a\n\nb\n"},
        StreamCase{"TrailingBlanksAreDropped", false, {text("ab   \r\n")}, "ab\n"},
        StreamCase{"AWrapAtTheRightEdgeEndsTheLine",
                   false,
                   {text(std::string(81, 'x'))},
                   std::string(80, 'x') + "\nx\n"},
        StreamCase{"ScrollingAtTheBottomLosesNothing",
                   false,
                   {move(24, 0), text("one\r\ntwo\r\nthree")},
                   "one\ntwo\nthree\n"},
        StreamCase{"AQuestionShowsBeforeItsAnswer",
                   false,
                   {text("Y/N? "), key_read(), text("y\r\n")},
                   "Y/N? y\n"},
        StreamCase{
            "OverstrikeBeforeAnythingIsOutShowsTheResult", false, {text("abc\rX\r\n")}, "Xbc\n"},
        StreamCase{"ChangedTextIsPrintedAgainOnANewLineInAFile",
                   false,
                   {text("abc"), key_read(), text("\rX\r\n")},
                   "abc\nXbc\n"},
        StreamCase{"ChangedTextIsPrintedOverItselfOnATerminal",
                   true,
                   {text("abc"), key_read(), text("\rX\r\n")},
                   "abc\rXbc\r\n"},
        StreamCase{"AnErasedCharacterIsBlankedOnATerminal",
                   true,
                   {text("C:\\>d"), key_read(), text("\b \b"), key_read()},
                   "C:\\>d\rC:\\> \r\n"},
        StreamCase{"AClearShowsAsOneEmptyLine",
                   false,
                   {text("a\r\n"), clear(), clear(), text("b")},
                   "a\n\nb\n"},
        StreamCase{"AClearAtTheStartShowsNothing", false, {clear(), text("a")}, "a\n"},
        StreamCase{"AClearEndsAPendingLine",
                   false,
                   {text("Strike"), key_read(), clear(), text("b")},
                   "Strike\n\nb\n"},
        StreamCase{"AMoveToAnotherRowEndsTheLine",
                   false,
                   {text("ab"), move(5, 0), text("cd")},
                   "ab\ncd\n"},
        StreamCase{"AMoveOnTheSameRowKeepsTheLine",
                   false,
                   {text("ab"), move(0, 10), text("cd")},
                   "ab        cd\n"},
        StreamCase{"MovesOverRowsWithNothingWrittenPrintNothing",
                   false,
                   {move(3, 0), move(7, 0), text("x")},
                   "x\n"},
        StreamCase{"TheBellIsLeftOutOfAFile", false, {text("a\ab")}, "ab\n"},
        StreamCase{"TheBellRingsOnATerminalAfterTheTextBeforeIt", true, {text("a\ab")}, "a\ab\r\n"},
        StreamCase{"ProgramBytesAreOnlyGlyphs", false, {text("\x1b[2J\x9b\x7f\x01")}, "←[2J¢⌂☺\n"}),
    testing_support::CaseName());

// The screen is filled before any stream is involved, and start_from then takes over its rows. The
// note was made earlier and so comes first. "third row" loses its trailing blanks, but the blank
// after "prompt>" stays because the cursor stands behind it. No line end follows, as finish is not
// called.
TEST(StreamText, TakesOverAScreenUpToTheCursor) {
    Screen screen;
    for (char byte : std::string("first\r\n\r\nthird row  \r\nprompt> "))
        screen.teletype(static_cast<uint8_t>(byte));
    StreamText stream(-1, false);
    stream.note("a note of the host");
    stream.start_from(screen);
    EXPECT_EQ(stream.pending(), "a note of the host\nfirst\n\nthird row\nprompt> ");
}

TEST(StreamText, ANoteStandsOnALineOfItsOwn) {
    StreamText stream(-1, false);
    Screen screen(&stream);
    for (char byte : std::string("half")) screen.teletype(static_cast<uint8_t>(byte));
    // Puts "half" out as an unfinished line, so the note has to end that line first. The row still
    // holds "half" as its open text, and finish therefore prints it again below the note.
    stream.before_key_read(screen);
    stream.note("note");
    stream.finish(screen);
    EXPECT_EQ(stream.pending(), "half\nnote\nhalf\n");
}

}  // namespace
}  // namespace platform::host
