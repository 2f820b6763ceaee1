// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/host/screens_file.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/host/terminal.hpp"

namespace platform::host {
namespace {

using emulated::Screen;

// Checks the two ways an emulated screen leaves the emulator: as text appended to a file, and as
// escape sequences mirrored to a terminal. The file tests compare what was written with
// format_screen of a screen filled the same way. The mirror tests attach a TerminalMirror to a
// Screen, call start, and then read the waiting output through pending, so no terminal is needed.
// read_file reads in binary and gives an empty string if the file cannot be opened.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ScreensFile, EachScreenIsTwentyFiveLinesAndTheSeparator) {
    Screen screen;
    for (uint8_t byte : {uint8_t{0xC9}, uint8_t{'A'}, uint8_t{0x1B}}) screen.teletype(byte);
    const std::string text = format_screen(screen);
    std::istringstream lines(text);
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        ++count;
        if (count == 1) {
            // Three cells are written and 77 stay blank, which makes 80 columns. The width is in
            // characters, not bytes, as ╔ and ← take three bytes each in UTF-8.
            EXPECT_EQ(line, "╔A←" + std::string(77, ' '));
        }
        if (count > 1 && count <= 25) {
            EXPECT_EQ(line, std::string(80, ' '));
        }
        if (count == 26) {
            EXPECT_EQ(line, screen_separator);
        }
    }
    EXPECT_EQ(count, 26);
}

TEST(ScreensFile, AppendsBeforeKeyReadsAndOnRequest) {
    const std::string path = testing::TempDir() + "/screens_file_test.txt";
    // A file left by an earlier run must not add screens to the comparison.
    std::remove(path.c_str());
    {
        // The inner scope destroys the ScreensFile before the file is read back.
        ScreensFile file;
        ASSERT_TRUE(file.open(path));
        Screen screen;
        screen.teletype('1');
        file.before_key_read(screen);
        screen.teletype('2');
        file.append(screen);
    }
    // Typing the same characters into a fresh screen gives the expected text: first a screen with
    // "1", then one with "12".
    Screen screen;
    screen.teletype('1');
    const std::string first = format_screen(screen);
    screen.teletype('2');
    EXPECT_EQ(read_file(path), first + format_screen(screen));
    std::remove(path.c_str());
}

TEST(ScreensFile, OpenFailsForAMissingFolderWithTheFileNamed) {
    ScreensFile screens;
    const HostResult<> screens_opened = screens.open("/no/such/folder/screens.txt");
    ASSERT_FALSE(screens_opened);
    // The message carries both the path and the system's reason, and the trace file below words
    // its own the same way.
    EXPECT_EQ(
        screens_opened.error(),
        "cannot open the screens file /no/such/folder/screens.txt: No such file or directory");
    TraceFile trace;
    const HostResult<> trace_opened = trace.open("/no/such/folder/trace.txt");
    ASSERT_FALSE(trace_opened);
    EXPECT_EQ(trace_opened.error(),
              "cannot open the trace file /no/such/folder/trace.txt: No such file or directory");
}

TEST(TerminalMirror, ProgramBytesReachTheTerminalOnlyAsGlyphs) {
    TerminalMirror mirror(-1);
    Screen screen(&mirror);
    mirror.start();
    for (uint8_t byte = 0x09; byte < 0x20; ++byte) {
        // Line feed and carriage return move the cursor instead of drawing a glyph, so they are
        // left out.
        if (byte != 0x0A && byte != 0x0D) screen.teletype(byte);
    }
    screen.teletype(0x7F);
    screen.teletype(0x9B);  // the 8-bit CSI
    mirror.update(screen);
    const std::string out = mirror.pending();
    // Only the mirror's own sequences: ESC followed by "[" and a cursor move
    // or a clear; no other control byte at all.
    for (size_t i = 0; i < out.size(); ++i) {
        // Where char is signed, the UTF-8 bytes from 0x80 up would be negative and fail the range
        // check below.
        const auto byte = static_cast<unsigned char>(out[i]);
        if (byte == 0x1B) {
            // Indexing a string at its size gives a null character, so an ESC at the very end
            // fails here instead of reading past the text.
            ASSERT_EQ(out[i + 1], '[');
            size_t j = i + 2;
            while (j < out.size() && ((out[j] >= '0' && out[j] <= '9') || out[j] == ';')) ++j;
            ASSERT_TRUE(out[j] == 'H' || out[j] == 'J') << i;
            // Stops on the final letter; the loop's own step then moves past it.
            i = j;
            continue;
        }
        EXPECT_TRUE(byte >= 0x20 && byte != 0x7F) << "byte " << int(byte) << " at " << i;
    }
    EXPECT_NE(out.find("←"), std::string::npos);
    EXPECT_NE(out.find("⌂"), std::string::npos);
}

TEST(TerminalMirror, RedrawsOnlyWhatChangedAndRingsTheBell) {
    TerminalMirror mirror(-1);
    Screen screen(&mirror);
    mirror.start();
    mirror.update(screen);
    // Empties the pending output, so the next check sees just what follows.
    mirror.flush();
    screen.set_cursor(3, 10);
    screen.teletype('x');
    screen.teletype(0x07);
    // Screen positions count from 0 and the terminal's from 1, so row 3, column 10 becomes 4;11.
    // The output is there before any update, as teletype passes it straight to the mirror.
    EXPECT_EQ(mirror.pending(), "\x1b[4;11Hx\x1b[4;12H\a");
    mirror.update(screen);
    // Nothing changed since, so the update adds no more than a cursor move.
    EXPECT_EQ(mirror.pending(), "\x1b[4;11Hx\x1b[4;12H\a\x1b[4;12H");
}

// A host program's output stands on the terminal after it ends; it must stay
// there unless the emulated screen has something new to show.
TEST(TerminalMirror, LeavesAHostProgramsOutputUntilTheScreenChanges) {
    TerminalMirror mirror(-1);
    Screen screen(&mirror);
    mirror.start();
    screen.teletype('a');
    mirror.update(screen);
    mirror.flush();

    mirror.detach(screen);
    mirror.update(screen);
    EXPECT_EQ(mirror.pending(), "");

    screen.teletype('b');
    mirror.update(screen);
    // After a detach the mirror cannot rely on what the terminal shows, so the first change clears
    // it and draws "ab" anew, not just the b.
    EXPECT_EQ(mirror.pending(), "\x1b[H\x1b[2J\x1b[1;1Hab\x1b[1;3H");
}

}  // namespace
}  // namespace platform::host
