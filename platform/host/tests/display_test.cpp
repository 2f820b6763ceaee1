// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/host/display.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/testing/case_names.hpp"
#include "platform/host/screens_file.hpp"
#include "platform/host/write_failure.hpp"
#include "platform/testing/host_files.hpp"

namespace platform::host {
namespace {

using emulated::Screen;

// A pseudo-terminal of a given size with TERM set for the test's length;
// what the program writes to it is read back from the other end.
class Pty {
  public:
    // TERM belongs to the whole process, so a Pty has to exist before the terminal type is looked
    // up, and has to outlive that lookup.
    Pty(int rows, int columns, const char* term) {
        const char* old = std::getenv("TERM");
        had_term_ = old != nullptr;
        // Copied into a string, because the setenv() that follows may leave the pointer from
        // getenv() dangling.
        if (had_term_) old_term_ = old;
        setenv("TERM", term, 1);
        struct winsize size {};
        size.ws_row = static_cast<unsigned short>(rows);
        size.ws_col = static_cast<unsigned short>(columns);
        // A constructor cannot use ASSERT, which returns a value-less `return`. Without a terminal
        // no test here means anything, so the run ends.
        if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) std::abort();
        // Only the master is made non-blocking: take() relies on read() failing with EAGAIN when
        // nothing is left, where it would otherwise wait forever.
        fcntl(master_, F_SETFL, O_NONBLOCK);
    }
    ~Pty() {
        close(master_);
        close(slave_);
        // Several Ptys may live in one test. They go in reverse order of creation, so each puts
        // back the value it found: with xterm, vt100 and dumb, TERM returns to vt100, then xterm,
        // then what it was at first. A TERM that was unset is removed again, not set to an empty
        // text.
        if (had_term_) {
            setenv("TERM", old_term_.c_str(), 1);
        } else {
            unsetenv("TERM");
        }
    }
    // A copy would close both descriptors a second time and restore TERM twice.
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    int fd() const { return slave_; }
    void resize(int rows, int columns) {
        struct winsize size {};
        size.ws_row = static_cast<unsigned short>(rows);
        size.ws_col = static_cast<unsigned short>(columns);
        // The new size is set on the terminal itself. The tests then call refresh() or
        // after_child() themselves and do not wait for a resize signal.
        ioctl(slave_, TIOCSWINSZ, &size);
    }
    // All that was written since the last call.
    std::string take() {
        // Reads until read() gives 0 or an error, so a call with nothing waiting returns an empty
        // string. Tests also call it without using the result, to drop earlier output before the
        // step they check.
        std::string text;
        char chunk[4096];
        ssize_t count;
        while ((count = read(master_, chunk, sizeof chunk)) > 0) text.append(chunk, count);
        return text;
    }

  private:
    int master_ = -1;
    int slave_ = -1;
    bool had_term_ = false;
    std::string old_term_;
};

// Puts the text on the emulated screen byte by byte, with "\r" and "\n" as control characters. The
// tests follow it with a call on the display, such as before_key_read(), before they look at the
// terminal.
void write(Screen& screen, const std::string& text) {
    for (char byte : text) screen.teletype(static_cast<uint8_t>(byte));
}

const char clear_sequence[] = "\x1b[H\x1b[2J";
// xterm's "sgr0".
const char xterm_reset[] = "\x1b(B\x1b[m";

TEST(Display, MirrorsTheScreenOnAFullSizeTerminal) {
    // The smallest size that still gets the mirror: one row or one column less is streamed, as the
    // StreamOnATerminal cases show.
    Pty pty(25, 80, "xterm");
    Display display(pty.fd(), DisplayChoice::automatic);
    display.start();
    EXPECT_TRUE(display.screen_mode());
    EXPECT_NE(pty.take().find(clear_sequence), std::string::npos);
}

struct ColourCase {
    const char* name;
    const char* term;
    const char* no_colour;  // NO_COLOR's value, or nullptr for none
    uint8_t attribute;
    std::string sequence;  // what sets the cells' look, just before them
};

class Colours : public ::testing::TestWithParam<ColourCase> {};

// The cells' colours come from the entry, by its number of colours; NO_COLOR
// set to anything but nothing leaves them out.
TEST_P(Colours, ComeFromTheTerminfoEntry) {
    const ColourCase& c = GetParam();
    if (c.no_colour != nullptr) setenv("NO_COLOR", c.no_colour, 1);
    Pty pty(25, 80, c.term);
    Display display(pty.fd(), DisplayChoice::screen);
    unsetenv("NO_COLOR");
    Screen screen(&display);
    display.start();
    pty.take();
    screen.write_cells(0, 'Q', &c.attribute, 3);
    display.before_key_read(screen);
    const std::string out = pty.take();
    EXPECT_NE(out.find(c.sequence + "QQQ"), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, Colours,
    testing::Values(
        ColourCase{"sixteen_colours", "xterm-256color", nullptr, 0x1E,
                   "\x1b(B\x1b[m\x1b[93m\x1b[44m"},
        ColourCase{"eight_colours_bold_for_bright", "xterm", nullptr, 0x1E,
                   "\x1b(B\x1b[m\x1b[1m\x1b[33m\x1b[44m"},
        ColourCase{"normal_text_in_the_terminals_colours", "xterm-256color", nullptr, 0x07,
                   "\x1b[1;1H\x1b(B\x1b[m"},
        ColourCase{"no_colour_wanted", "xterm-256color", "1", 0x70, "\x1b(B\x1b[m\x1b[7m"},
        ColourCase{"no_colour_empty_is_not_set", "xterm-256color", "", 0x1E,
                   "\x1b(B\x1b[m\x1b[93m\x1b[44m"},
        ColourCase{"a_terminal_without_colours", "xterm-mono", nullptr, 0x1F, "\x1b[m\x1b[1m"}),
    testing_support::CaseName());

// The PC's cursor off is the terminal's hidden, and hidden again after the
// terminal was cleared anew (a continue, a host child), whose cursor shows.
TEST(Display, HidesTheCursorWhileThePCsIsOff) {
    Pty pty(25, 80, "xterm-256color");
    Display display(pty.fd(), DisplayChoice::screen);
    Screen screen(&display);
    display.start();
    screen.set_cursor_shape(0x20, 0x07);
    display.before_key_read(screen);
    EXPECT_NE(pty.take().find("\x1b[?25l"), std::string::npos);
    display.refresh(screen);
    EXPECT_NE(pty.take().find("\x1b[?25l"), std::string::npos);
    screen.set_cursor_shape(0x06, 0x07);
    display.before_key_read(screen);
    EXPECT_NE(pty.take().find("\x1b[?12l\x1b[?25h"), std::string::npos);
}

// After a full showing only what changed goes out: one cell, its position
// and its look.
TEST(Display, SendsOnlyTheCellsThatChanged) {
    Pty pty(25, 80, "xterm-256color");
    Display display(pty.fd(), DisplayChoice::screen);
    Screen screen(&display);
    display.start();
    const uint8_t red = 0x4F;
    screen.write_cells(0, '#', &red, 2000);
    display.before_key_read(screen);
    pty.take();
    screen.set_cursor(12, 40);
    const uint8_t green = 0x2F;
    screen.write_cells(0, '*', &green, 1);
    display.before_key_read(screen);
    EXPECT_EQ(pty.take(), "\x1b[13;41H\x1b(B\x1b[m\x1b[97m\x1b[42m*\x1b[13;41H");
}

// A DOS program's output while it runs: the screen as it stands on a full
// terminal, the complete lines on a small one.
TEST(Display, ShowsOutputThatIsPendingWhileAProgramRuns) {
    for (const int rows : {25, 20}) {
        Pty pty(rows, 80, "xterm");
        Display display(pty.fd(), DisplayChoice::automatic);
        Screen screen(&display);
        display.start();
        pty.take();
        write(screen, "first line\r\nsecond");
        display.output_pending(screen);
        const std::string out = pty.take();
        EXPECT_NE(out.find("first line"), std::string::npos) << rows << out;
        EXPECT_EQ(display.screen_mode(), rows == 25);
        // Checked both ways: no line end follows "second", so it must appear with 25 rows and must
        // be held back with 20.
        EXPECT_EQ(out.find("second") != std::string::npos, display.screen_mode()) << rows << out;
    }
}

struct TerminalCase {
    const char* name;
    int rows;
    int columns;
    const char* term;
    // True only where the size is the reason for streaming; a terminal type that cannot carry the
    // mirror gets no such notice.
    bool says_too_small;
};

class StreamOnATerminal : public ::testing::TestWithParam<TerminalCase> {};

TEST_P(StreamOnATerminal, PrintsLinesAndNeverClears) {
    const TerminalCase& c = GetParam();
    Pty pty(c.rows, c.columns, c.term);
    Display display(pty.fd(), DisplayChoice::automatic);
    Screen screen(&display);
    display.start();
    EXPECT_FALSE(display.screen_mode());
    screen.set_mode(Screen::text_mode);
    write(screen, "hello\r\n");
    display.before_key_read(screen);
    const std::string out = pty.take();
    // No escape character at all, which rules out colours and cursor moves as well as a clear,
    // even after the mode set above.
    EXPECT_EQ(out.find('\x1b'), std::string::npos) << out;
    EXPECT_NE(out.find("hello"), std::string::npos) << out;
    EXPECT_EQ(out.find("smaller than the PC's screen") != std::string::npos, c.says_too_small)
        << out;
}

// Each case fails a single condition: a row short, a column short, a type that cannot address the
// cursor, a type with no usable entry.
INSTANTIATE_TEST_SUITE_P(Terminals, StreamOnATerminal,
                         ::testing::Values(TerminalCase{"TwentyFourRows", 24, 80, "xterm", true},
                                           TerminalCase{"Narrow", 25, 79, "xterm", true},
                                           TerminalCase{"Dumb", 25, 80, "dumb", false},
                                           TerminalCase{"UnknownTerm", 25, 80,
                                                        "no-such-terminal-type", false}),
                         testing_support::CaseName());

TEST(Display, SwitchesToStreamWhenShrunkAndBackWhenLargeAgain) {
    Pty pty(25, 80, "xterm");
    Display display(pty.fd(), DisplayChoice::automatic);
    Screen screen(&display);
    display.start();
    write(screen, "first row\r\nsecond");
    display.before_key_read(screen);
    pty.take();

    pty.resize(20, 60);
    display.refresh(screen);
    EXPECT_FALSE(display.screen_mode());
    const std::string shrunk = pty.take();
    // Cleared once, then the reason and the text so far as lines.
    const size_t cleared = shrunk.find(clear_sequence);
    ASSERT_NE(cleared, std::string::npos) << shrunk;
    EXPECT_NE(shrunk.find("The terminal is 60x20", cleared), std::string::npos) << shrunk;
    EXPECT_NE(shrunk.find("first row\r\r\nsecond"), std::string::npos) << shrunk;
    EXPECT_EQ(shrunk.find('\x1b', cleared + sizeof clear_sequence - 1), std::string::npos)
        << shrunk;

    pty.resize(25, 80);
    display.refresh(screen);
    EXPECT_TRUE(display.screen_mode());
    const std::string grown = pty.take();
    EXPECT_EQ(grown.find(clear_sequence), sizeof xterm_reset - 1) << grown;
    EXPECT_EQ(grown.find(xterm_reset), 0u) << grown;
    EXPECT_NE(grown.find("first row"), std::string::npos) << grown;
    EXPECT_NE(grown.find("second"), std::string::npos) << grown;
}

// A child in the terminal's foreground gets the resize signal, not this
// program: the size is looked at when the child is done.
TEST(Display, LooksAtTheSizeAgainAfterAChild) {
    Pty pty(25, 80, "xterm");
    Display display(pty.fd(), DisplayChoice::automatic);
    Screen screen(&display);
    display.start();
    display.before_child(screen);
    // With the size unchanged, coming back from a child must leave the mirror on.
    display.after_child(screen, false);
    EXPECT_TRUE(display.screen_mode());
    pty.take();

    display.before_child(screen);
    // Resized between the two calls and with no refresh(), so only after_child() can notice the
    // missing row.
    pty.resize(24, 80);
    display.after_child(screen, false);
    EXPECT_FALSE(display.screen_mode());
    EXPECT_NE(pty.take().find("The terminal is 80x24"), std::string::npos);
}

TEST(Display, AForcedScreenStaysOnASmallTerminalAndIsDrawnAnewOnAResize) {
    Pty pty(20, 60, "xterm");
    Display display(pty.fd(), DisplayChoice::screen);
    Screen screen(&display);
    display.start();
    write(screen, "text");
    display.before_key_read(screen);
    pty.take();
    pty.resize(21, 61);
    display.refresh(screen);
    EXPECT_TRUE(display.screen_mode());
    const std::string out = pty.take();
    // The attributes reset, so that the clear is in the terminal's colours.
    EXPECT_EQ(out.find(xterm_reset), 0u);
    EXPECT_EQ(out.find(clear_sequence), sizeof xterm_reset - 1);
    EXPECT_NE(out.find("text"), std::string::npos);
}

TEST(Display, EndsWithTheAttributesResetAndTheCursorShown) {
    Pty pty(25, 80, "xterm");
    Display display(pty.fd(), DisplayChoice::automatic);
    Screen screen(&display);
    display.start();
    display.finish(screen);
    const std::string out = pty.take();
    const TerminalCapabilities xterm = terminal_capabilities(pty.fd());
    // An empty string is found in any text, so without these two checks the search below could
    // pass with nothing written.
    ASSERT_FALSE(xterm.reset_attributes.empty());
    ASSERT_FALSE(xterm.show_cursor.empty());
    EXPECT_NE(out.find(xterm.reset_attributes + xterm.show_cursor), std::string::npos);
}

// The cursor sequence of each cell is made from the entry when first asked
// for, the same however often; nothing for a cell beyond the PC's largest
// screen (80x50) or a terminal that cannot address the cursor.
TEST(Display, CursorSequencesComeFromTheEntryCellByCell) {
    Pty pty(25, 80, "xterm");
    const TerminalCapabilities xterm = terminal_capabilities(pty.fd());
    ASSERT_TRUE(xterm.addresses_cursor);
    EXPECT_EQ(xterm.cursor_to(0, 0), "\x1b[1;1H");
    EXPECT_EQ(xterm.cursor_to(24, 79), "\x1b[25;80H");
    EXPECT_EQ(xterm.cursor_to(3, 9), "\x1b[4;10H");
    EXPECT_EQ(xterm.cursor_to(3, 9), "\x1b[4;10H");
    EXPECT_EQ(xterm.cursor_to(49, 0), "\x1b[50;1H");
    EXPECT_EQ(xterm.cursor_to(50, 0), "");
    EXPECT_EQ(xterm.cursor_to(0, 80), "");
    EXPECT_EQ(xterm.cursor_to(-1, 0), "");

    // The padding of a vt100's cup ("$<5>") is carried out as terminfo's
    // output call does, as pad characters at the pseudo-terminal's speed.
    Pty vt100(25, 80, "vt100");
    const TerminalCapabilities padded = terminal_capabilities(vt100.fd());
    const std::string moved = padded.cursor_to(9, 0);
    EXPECT_EQ(moved.substr(0, 7), "\x1b[10;1H");
    EXPECT_EQ(moved.find("$<"), std::string::npos);
    EXPECT_EQ(moved.find_first_not_of('\0', 7), std::string::npos);

    Pty dumb(25, 80, "dumb");
    const TerminalCapabilities none = terminal_capabilities(dumb.fd());
    EXPECT_FALSE(none.addresses_cursor);
    EXPECT_EQ(none.cursor_to(0, 0), "");
}

// A cup of another form than the usual one is filled in by terminfo itself:
// an entry of the test's own, compiled into a folder named by TERMINFO.
TEST(Display, CursorSequencesOfAnUnusualFormComeFromTerminfo) {
    testing_support::TemporaryFolder folder("quorlix-terminfo");
    const std::string source = (folder.path() / "qtest.src").string();
    std::FILE* file = std::fopen(source.c_str(), "w");
    ASSERT_NE(file, nullptr);
    // "%i" adds one to both numbers, then "%02d" and "%03d" pad them to two and three digits: (2,
    // 3) becomes "03;004". Such widths are outside the plain form that fill_plain_cup() accepts.
    std::fputs("qtest|a test terminal,\n\tcup=\\E[%i%p1%02d;%p2%03dH, sgr0=\\E[m,\n", file);
    std::fclose(file);
    const std::string compile = "tic -o '" + folder.path().string() + "' '" + source + "'";
    // A system without tic also ends up here, and the test is then skipped, not failed.
    if (std::system(compile.c_str()) != 0) GTEST_SKIP() << "tic could not compile an entry";
    setenv("TERMINFO", folder.path().c_str(), 1);
    Pty pty(25, 80, "qtest");
    const TerminalCapabilities own = terminal_capabilities(pty.fd());
    // Removed before the first ASSERT, which would return and leave TERMINFO set for later tests.
    // The sequences asked for below must therefore work without it.
    unsetenv("TERMINFO");
    ASSERT_TRUE(own.addresses_cursor);
    EXPECT_EQ(own.cursor_to(2, 3), "\x1b[03;004H");
    EXPECT_EQ(own.cursor_to(24, 79), "\x1b[25;080H");
    EXPECT_EQ(own.reset_attributes, "\x1b[m");
}

// vt100's terminfo strings carry padding ("$<5>"): it is carried out, never
// written as text, and the mirror clears and places the cursor with the
// terminal's own strings.
TEST(Display, WritesTerminfoStringsWithTheirPaddingCarriedOut) {
    Pty pty(25, 80, "vt100");
    const TerminalCapabilities vt100 = terminal_capabilities(pty.fd());
    ASSERT_TRUE(vt100.addresses_cursor);
    for (const std::string& sequence :
         {vt100.home_and_clear, vt100.reset_attributes, vt100.cursor_to(2, 5)}) {
        EXPECT_EQ(sequence.find("$<"), std::string::npos) << sequence;
    }
    EXPECT_EQ(vt100.cursor_to(2, 5).substr(0, 6), "\x1b[3;6H");
    // Only the first 6 bytes are compared, as padding may follow them.
    EXPECT_EQ(vt100.home_and_clear.substr(0, 6), "\x1b[H\x1b[J");

    Display display(pty.fd(), DisplayChoice::automatic);
    Screen screen(&display);
    display.start();
    ASSERT_TRUE(display.screen_mode());
    screen.set_mode(Screen::text_mode);
    write(screen, "one\r\ntwo");
    display.before_key_read(screen);
    display.finish(screen);
    const std::string out = pty.take();
    EXPECT_EQ(out.find("$<"), std::string::npos) << out;
    EXPECT_EQ(out.find("\x1b[2J"), std::string::npos) << "xterm's clear, not vt100's: " << out;
    EXPECT_NE(out.find("\x1b[H\x1b[J"), std::string::npos) << out;
    // The second row's text behind vt100's cup for it, padding and all.
    EXPECT_NE(out.find(vt100.cursor_to(1, 0) + "two"), std::string::npos) << out;
}

TEST(Display, StreamsToAPipeAndReportsAFailedWrite) {
    // As the program's signal handling has it: a write to a closed pipe fails.
    struct sigaction ignore {};
    struct sigaction saved {};
    // By default SIGPIPE would end the whole test process before the write could return EPIPE.
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &saved);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    Display display(ends[1], DisplayChoice::automatic);
    Screen screen(&display);
    display.start();
    EXPECT_FALSE(display.screen_mode());
    write(screen, "line\r\n");
    display.before_key_read(screen);
    char got[16] = {};
    // 5 bytes, as the "\r" is not passed on to a pipe. The zeroed buffer ends the text for the
    // comparison below.
    ASSERT_EQ(read(ends[0], got, sizeof got), 5);
    EXPECT_EQ(std::string(got), "line\n");
    // With the only reading end closed, the next write to the pipe fails.
    close(ends[0]);
    write(screen, "more\r\n");
    try {
        display.before_key_read(screen);
        // Not fatal, so that the descriptor is still closed and the old SIGPIPE action restored
        // below.
        ADD_FAILURE() << "a write to a closed pipe was not reported";
    } catch (const WriteFailure& failure) {
        EXPECT_EQ(failure.file, "standard output");
        EXPECT_EQ(failure.error, EPIPE);
    }
    close(ends[1]);
    sigaction(SIGPIPE, &saved, nullptr);
}

TEST(ScreensAndTrace, AFailedWriteIsReportedWithTheFileNamed) {
    Screen screen;
    ScreensFile screens;
    // /dev/full opens normally and fails each write with ENOSPC, so the error can only come from
    // writing.
    ASSERT_TRUE(screens.open("/dev/full"));
    try {
        // The failure must come out of this very call, so the text may not just wait in a buffer
        // until the file is closed.
        screens.append(screen);
        ADD_FAILURE() << "a write to /dev/full was not reported";
    } catch (const WriteFailure& failure) {
        EXPECT_EQ(failure.file, "the screens file /dev/full");
        EXPECT_EQ(failure.error, ENOSPC);
    }
    // Stands outside the try block: a second exception would fail the test.
    screens.append(screen);  // reported once

    TraceFile trace;
    ASSERT_TRUE(trace.open("/dev/full"));
    try {
        // The trace file has the same duty: a single line must reach the file, or be reported,
        // before the call returns.
        trace.trace_line("21.08 read_key");
        ADD_FAILURE() << "a trace line to /dev/full was not reported";
    } catch (const WriteFailure& failure) {
        EXPECT_EQ(failure.file, "the trace file /dev/full");
        EXPECT_EQ(failure.error, ENOSPC);
    }
}

}  // namespace
}  // namespace platform::host
