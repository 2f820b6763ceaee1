// SPDX-License-Identifier: GPL-2.0-or-later
// The whole installer run on the emulated PC, driven by keys: what the user
// sees at each key read, and how the run ends.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/testing/case_names.hpp"
#include "installer/installer.hpp"
#include "installer/screens.hpp"
#include "platform/emulated/kernel/machine.hpp"
#include "programs/programs.hpp"

namespace {

using platform::emulated::BuiltinProgram;
using platform::emulated::Key;
using platform::emulated::KeyQueue;
using platform::emulated::Machine;
using platform::emulated::MachineConfig;
using platform::emulated::ProgramRun;
using platform::emulated::RunResult;
using platform::emulated::Screen;
using testing_support::CaseName;

// Plays whole runs of the installer from a prepared key queue and compares screen rows, cursor,
// beeps and exit state with what the dialogue should leave. A Session does its run inside its
// constructor, so a test only reads finished results: the snapshots the Recorder took at the key
// reads, the machine's last screen and the keys left over. Expected rows are unpacked from the
// installer's own screen data, so these tests check placement and flow, while the wording is
// checked elsewhere. The last test builds its machine by hand because it needs the trace instead
// of snapshots.
struct Snapshot {
    std::vector<std::string> rows;
    int cursor_row;
    int cursor_column;
};

class Recorder final : public platform::emulated::ScreenObserver {
  public:
    // Beeps need no record here, since the tests take their number from bells() on the machine's
    // screen.
    void bell(const Screen&) override {}
    // Runs once for each read the program makes, not once per key: an extended key serves two
    // reads and so gives two snapshots. Index 0 is the first pause, 1 the second and 2 the first
    // read at the prompt.
    void before_key_read(const Screen& screen) override {
        Snapshot snapshot{{}, screen.cursor_row(), screen.cursor_column()};
        for (int row = 0; row < Screen::rows; ++row) snapshot.rows.push_back(screen.row_bytes(row));
        snapshots.push_back(snapshot);
    }
    std::vector<Snapshot> snapshots;
};

// The machine is given pointers to keys and recorder. Both are declared before it, so they are
// destroyed after it; keep that order.
struct Session {
    KeyQueue keys;
    Recorder recorder;
    std::unique_ptr<Machine> machine;
    RunResult result;

    Session(const std::string& tail, std::vector<Key> key_list) : keys(std::move(key_list)) {
        MachineConfig config;
        config.keys = &keys;
        config.screen_observer = &recorder;
        config.programs = programs::standard_programs();
        machine = std::make_unique<Machine>(config);
        result = machine->run(programs::installer(), tail);
    }
};

// A zero scan code is enough for a character key, because a key with a nonzero character gives the
// program that one byte only.
Key typed(char c) {
    return Key{static_cast<uint8_t>(c), 0};
}
// A zero character marks an extended key. The program gets it as two bytes in two reads, first 0
// and then the scan code, so extended(0x3B) can answer two pauses.
Key extended(uint8_t scan_code) {
    return Key{0, scan_code};
}

const std::string blank_row(80, ' ');

// The rows of a packed screen as the 80 columns show them.
std::vector<std::string> screen_rows(const char* screen) {
    std::vector<std::string> rows;
    // One byte more than the line width, for the NUL that ends the string. Each unpack_line call
    // moves `screen` on to the next line, and the blank added to each row stands for the last
    // column, which the boxes leave free.
    char line[installer::line_width + 1];
    while (installer::unpack_line(screen, line)) rows.push_back(std::string(line) + ' ');
    return rows;
}

std::string pause_row() {
    std::string row = "Strike a key when ready . . .";
    row.resize(80, ' ');
    return row;
}

// `lines` then the pause line from the top, the cursor below it, the rest blank.
void expect_screen_with_pause(const Snapshot& snapshot, const char* screen, int count) {
    const std::vector<std::string> lines = screen_rows(screen);
    // The packed screen holds only the box. The pause line is not part of it and is compared
    // separately below. A failed ASSERT leaves this helper but not the test that called it.
    ASSERT_EQ(lines.size(), static_cast<size_t>(count));
    for (int row = 0; row < count; ++row) {
        EXPECT_EQ(snapshot.rows[row], lines[row]) << "row " << row;
    }
    EXPECT_EQ(snapshot.rows[count], pause_row());
    for (int row = count + 1; row < Screen::rows; ++row) {
        EXPECT_EQ(snapshot.rows[row], blank_row) << "row " << row;
    }
    // The pause line ends with a line end, so the cursor stands at the start of the next row. The
    // welcome box has 17 rows, 0 to 16, which puts the pause line on row 17 and the cursor on row
    // 18.
    EXPECT_EQ(snapshot.cursor_row, count + 1);
    EXPECT_EQ(snapshot.cursor_column, 0);
}

// The prompt screen stands right above the cursor, at the left margin.
void expect_prompt(const Snapshot& snapshot) {
    ASSERT_GE(snapshot.cursor_row, installer::prompt_rows);
    // The directory listing above the prompt can have any length, so the box is found by counting
    // back from the cursor. With its 11 rows and the cursor on row 20, it covers rows 9 to 19. The
    // check above keeps this from going negative.
    const int first = snapshot.cursor_row - installer::prompt_rows;
    const std::vector<std::string> lines = screen_rows(installer::prompt_screen);
    ASSERT_EQ(lines.size(), static_cast<size_t>(installer::prompt_rows));
    for (int row = 0; row < installer::prompt_rows; ++row) {
        EXPECT_EQ(snapshot.rows[first + row], lines[row]) << "row " << row;
    }
    EXPECT_EQ(snapshot.cursor_column, 0);
}

TEST(DialogueOnScreen, ShowsTheThreeScreensAndEndsOnN) {
    Session session("", {typed('a'), typed('b'), typed('N')});
    // The count is asserted before any snapshot is indexed, since a shorter run would make the
    // lines below read past the vector's end.
    ASSERT_EQ(session.recorder.snapshots.size(), 3u);
    expect_screen_with_pause(session.recorder.snapshots[0], installer::welcome_screen,
                             installer::welcome_rows);
    expect_screen_with_pause(session.recorder.snapshots[1], installer::contents_screen,
                             installer::contents_rows);
    expect_prompt(session.recorder.snapshots[2]);
    EXPECT_EQ(session.result->end, ProgramRun::End::normal);
    EXPECT_EQ(session.result->return_code, 0);
    EXPECT_EQ(session.machine->screen().bells(), 0u);
    EXPECT_EQ(session.keys.remaining(), 0u);
}

struct TailCase {
    const char* name;
    std::string tail;
};

// Tails whose first argument is exactly the one byte FFh, which makes the installer clear the
// screen and end.
class MarkerOnScreen : public ::testing::TestWithParam<TailCase> {};

TEST_P(MarkerOnScreen, ClearsTheScreenAndEndsWithoutAKeyRead) {
    // The key is there so that a dialogue started by mistake would read it and leave a snapshot.
    Session session(GetParam().tail, {typed('n')});
    EXPECT_TRUE(session.recorder.snapshots.empty());
    EXPECT_EQ(session.result->end, ProgramRun::End::normal);
    EXPECT_EQ(session.result->return_code, 0);
    for (int row = 0; row < Screen::rows; ++row) {
        EXPECT_EQ(session.machine->screen().row_bytes(row), blank_row) << "row " << row;
    }
    EXPECT_EQ(session.machine->screen().cursor_row(), 0);
    EXPECT_EQ(session.machine->screen().cursor_column(), 0);
}

// Splitting the tail drops the quotes, so all three forms give the same one-byte argument.
INSTANTIATE_TEST_SUITE_P(Forms, MarkerOnScreen,
                         ::testing::Values(TailCase{"bare", "\xff"},
                                           TailCase{"double_quoted", "\"\xff\""},
                                           TailCase{"single_quoted", "'\xff'"}),
                         CaseName{});

class NotMarkerOnScreen : public ::testing::TestWithParam<TailCase> {};

TEST_P(NotMarkerOnScreen, RunsTheDialogue) {
    Session session(GetParam().tail, {typed('a'), typed('b'), typed('n')});
    ASSERT_EQ(session.recorder.snapshots.size(), 3u);
    expect_screen_with_pause(session.recorder.snapshots[0], installer::welcome_screen,
                             installer::welcome_rows);
    EXPECT_EQ(session.result->return_code, 0);
}

// The first literal is in two pieces because a hex escape takes in every hex digit that follows,
// and "a" is one. The other two cases have "x" and an empty string as first argument, so FFh in
// second place does not count.
INSTANTIATE_TEST_SUITE_P(Tails, NotMarkerOnScreen,
                         ::testing::Values(TailCase{"marker_then_letter",
                                                    "\xff"
                                                    "a"},
                                           TailCase{"marker_second", "x \xff"},
                                           TailCase{"empty_quotes", "\"\""}),
                         CaseName{});

// Two keys serve three reads: the first pause takes the 0 byte, the second gets 3Bh without
// waiting, and the prompt reads the "n".
TEST(PauseOnScreen, AnExtendedKeyAtTheFirstPauseEndsTheSecondAtOnce) {
    Session session("", {extended(0x3B), typed('n')});
    ASSERT_EQ(session.recorder.snapshots.size(), 3u);
    expect_screen_with_pause(session.recorder.snapshots[1], installer::contents_screen,
                             installer::contents_rows);
    expect_prompt(session.recorder.snapshots[2]);
    EXPECT_EQ(session.result->return_code, 0);
    EXPECT_EQ(session.machine->screen().bells(), 0u);
}

// The second pause takes only the zero byte, so the prompt never sees that the key was extended.
TEST(PauseOnScreen, AnExtendedKeyAtTheSecondPauseGivesThePromptItsScanCode) {
    // Its scan code 31h reaches the prompt as the digit "1": one beep.
    Session session("", {typed('a'), extended(0x31), typed('n')});
    EXPECT_EQ(session.machine->screen().bells(), 1u);
    EXPECT_EQ(session.result->return_code, 0);
    EXPECT_EQ(session.keys.remaining(), 0u);
}

struct PromptCase {
    const char* name;
    std::vector<Key> keys;
    // One beep for each refused key. An extended key read wholly by the prompt counts once,
    // although it is two bytes.
    unsigned beeps;
};

class PromptOnScreen : public ::testing::TestWithParam<PromptCase> {};

TEST_P(PromptOnScreen, BeepsAndWaitsAtAnyOtherKey) {
    // The first two keys answer the two pauses, so the keys of the case start at the prompt.
    std::vector<Key> keys = {typed('a'), typed('b')};
    keys.insert(keys.end(), GetParam().keys.begin(), GetParam().keys.end());
    keys.push_back(typed('n'));
    Session session("", keys);
    EXPECT_EQ(session.machine->screen().bells(), GetParam().beeps);
    EXPECT_EQ(session.result->return_code, 0);
    EXPECT_EQ(session.keys.remaining(), 0u);
    // The prompt is not written again.
    const Snapshot& last = session.recorder.snapshots.back();
    expect_prompt(last);
    // An equal cursor row at the first and the last prompt read shows that the beeps wrote no new
    // line.
    EXPECT_EQ(last.cursor_row, session.recorder.snapshots[2].cursor_row);
}

// 4Eh and 59h are the character codes of "N" and "Y". As second bytes of extended keys they must
// beep and not answer, hence two beeps in that case.
INSTANTIATE_TEST_SUITE_P(
    Keys, PromptOnScreen,
    ::testing::Values(
        PromptCase{"answer_at_once", {}, 0}, PromptCase{"enter", {Key{0x0D, 0x1C}}, 1},
        PromptCase{"escape", {Key{0x1B, 0x01}}, 1}, PromptCase{"blank", {typed(' ')}, 1},
        PromptCase{"digit", {typed('7')}, 1}, PromptCase{"f1", {extended(0x3B)}, 1},
        PromptCase{"up", {extended(0x48)}, 1},
        PromptCase{"scan_codes_of_n_and_y", {extended(0x4E), extended(0x59)}, 2},
        PromptCase{"mixed_keys", {typed('x'), Key{0x0D, 0x1C}, extended(0x50), typed('0')}, 4}),
    CaseName{});

// The third read gets character 03h. The run ends as ctrl_c instead of normal, which sets it apart
// from an answer of N.
TEST(PromptAnswer, CtrlCEndsTheProgramThroughDosBreak) {
    Session session("", {typed('a'), typed('b'), Key{0x03, 0x2E}});
    EXPECT_EQ(session.result->end, ProgramRun::End::ctrl_c);
}

class TraceLines final : public platform::emulated::TraceSink {
  public:
    void trace_line(const std::string& line) override { lines.push_back(line); }
    // Looks for the text anywhere within a line, so the exact form of the trace lines does not
    // matter.
    bool mentions(const std::string& text) const {
        for (const std::string& line : lines) {
            if (line.find(text) != std::string::npos) return true;
        }
        return false;
    }
    std::vector<std::string> lines;
};

TEST(PromptAnswer, YesGoesOnToTheInstallation) {
    // "n" is the control case. Both ways out of the dialogue end normally with code 0, so only the
    // trace can tell whether the installation ran.
    for (char answer : {'Y', 'y', 'n'}) {
        KeyQueue keys({typed('a'), typed('b'), typed(answer)});
        TraceLines trace;
        MachineConfig config;
        config.keys = &keys;
        config.trace = &trace;
        config.programs = programs::standard_programs();
        Machine machine(config);
        const RunResult result = machine.run(programs::installer(), "");
        EXPECT_EQ(result->end, ProgramRun::End::normal);
        EXPECT_EQ(result->return_code, 0);
        // The installation's first step searches for the files left from earlier runs.
        EXPECT_EQ(trace.mentions("go-qrx.exe"), answer != 'n') << answer;
    }
}

}  // namespace
