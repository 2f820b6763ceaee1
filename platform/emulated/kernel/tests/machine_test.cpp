// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/emulated/kernel/machine.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "base/testing/far_compare.hpp"

namespace platform::emulated {
namespace {

// Checks the machine as programs see it: the memory that boot lays out, the trace, keys, the
// screen, and how programs and their children start and end. Some tests call boot and then use the
// machine's calls directly. Others hand run() a small program whose entry writes what it saw into
// an object of the test. Key queues, observers, scripts and families are passed by address or
// reference, so they must outlive the run. The helper below gives raw bytes from the start of a
// segment, NULs included.
std::string environment_block(Machine& machine, uint16_t segment, size_t bytes) {
    const uint8_t* first = machine.memory().base() + segment * 16u;
    return std::string(reinterpret_cast<const char*>(first), bytes);
}

TEST(MachineBoot, BuildsTheProgramSegmentPrefix) {
    Machine machine({});
    machine.boot(" hello world", 0x123);
    const ProgramLayout layout = machine.program_layout();
    const uint16_t psp = layout.psp_segment;
    Memory& memory = machine.memory();
    // The prefix takes 10h paragraphs, 256 bytes, and the stack lies the requested 123h paragraphs
    // behind it.
    EXPECT_EQ(layout.stack_segment, psp + 0x10 + 0x123);
    // CDh 20h is the instruction INT 20h, by which a program can end through a jump to the start
    // of its prefix.
    EXPECT_EQ(memory.byte(psp, 0), 0xCD);
    EXPECT_EQ(memory.byte(psp, 1), 0x20);
    // The first program owns all free memory; the word at 2 is its top.
    const std::optional<MemoryBlock> block = memory.block(psp);
    // The block is read through the optional below, so the test must stop here if there is none.
    ASSERT_TRUE(block);
    EXPECT_EQ(block->owner, psp);
    EXPECT_EQ(memory.word(psp, 2), Memory::arena_end);
    EXPECT_EQ(memory.largest_free(), 0);
    // The 12 bytes of " hello world"; the carriage return is not counted. The helper call below
    // therefore takes 14 bytes from 80h on: count, text and carriage return.
    EXPECT_EQ(memory.byte(psp, 0x80), 12);
    EXPECT_EQ(environment_block(machine, psp, 0x80 + 14).substr(0x81), " hello world\r");
    EXPECT_TRUE(
        testing_support::far_equal(machine.get_transfer_address(), machine.far_address(psp, 0x80)));
}

// An environment block given at FFFFh:0000h runs past 1 MiB into the
// first bytes of memory, as the CPU reads it.
TEST(MachineEnvironment, ABlockAtTheTopGoesOnAtTheStartOfMemory) {
    Machine machine({});
    Memory& memory = machine.memory();
    // Sixteen bytes fill FFFF0h to FFFFFh exactly, so the value x goes on with yz at address 0.
    const std::string top = "ABCDEFGHIJKLMN=x";
    const std::string start("yz\0B=\0\0", 7);
    for (uint16_t i = 0; i < top.size(); ++i)
        memory.set_byte(0xFFFF, i, static_cast<uint8_t>(top[i]));
    for (uint16_t i = 0; i < start.size(); ++i)
        memory.set_byte(0, i, static_cast<uint8_t>(start[i]));
    // The result ends before the empty string that closes the block: 16 + 3 + 3 = 22 bytes, each
    // string with its own NUL.
    EXPECT_EQ(machine.environment_strings(0xFFFF), std::string("ABCDEFGHIJKLMN=xyz\0B=\0", 22));
}

TEST(MachineTrace, WithoutASinkNoLineIsKeptByDefault) {
    Machine machine({});
    machine.boot("");
    machine.teletype_output('A');
    machine.find_first("NOPE.TXT", 0);
    EXPECT_TRUE(machine.trace().lines().empty());
    EXPECT_FALSE(machine.trace().on());
}

TEST(MachineTrace, WithoutASinkLinesAreKeptOnlyWhenAskedTo) {
    for (const bool keep : {true, false}) {
        MachineConfig config;
        config.keep_trace = keep;
        Machine machine(config);
        machine.boot("");
        // Drops what boot may have traced, so that the count below is that of the four calls which
        // follow.
        machine.trace().clear();
        machine.teletype_output('A');
        machine.display_char('B');
        machine.set_cursor_position(0, 1, 2);
        machine.find_first("NOPE.TXT", 0);
        EXPECT_EQ(machine.trace().lines().size(), keep ? 4u : 0u) << "keep_trace " << keep;
        // The calls take effect whether or not they are traced. The cursor was moved only after
        // both characters had been written.
        EXPECT_EQ(machine.screen().cell(0, 0), 'A');
        EXPECT_EQ(machine.screen().cell(0, 1), 'B');
    }
}

TEST(MachineBoot, EnvironmentIsInDosFormatWithTheProgramPathBehind) {
    MachineConfig config;
    config.environment = {{"PATH", "C:\\BIN"}, {"X", ""}};
    Machine machine(config);
    machine.boot("");
    const uint16_t env = machine.memory().word(machine.program_layout().psp_segment, 0x2C);
    // After the strings come an empty one, the word 1 with its low byte first, and the program's
    // path: 12 + 3 + 1 + 2 + 15 = 33 bytes. The variable with an empty value keeps its equals
    // sign.
    const std::string expected("PATH=C:\\BIN\0X=\0\0\1\0C:\\PROGRAM.COM\0", 33);
    EXPECT_EQ(environment_block(machine, env, expected.size()), expected);
    // The environment belongs to the program, so it can be freed with the program's other memory.
    EXPECT_EQ(machine.memory().block(env)->owner, machine.program_layout().psp_segment);
    EXPECT_EQ(machine.environment_strings(env), std::string("PATH=C:\\BIN\0X=\0", 15));
}

TEST(MachineBoot, EmptyEnvironmentIsOneNul) {
    MachineConfig config;
    config.environment = {};
    Machine machine(config);
    machine.boot("");
    const uint16_t env = machine.memory().word(machine.program_layout().psp_segment, 0x2C);
    // With no strings only the closing NUL is left; the word 1 and the program's path follow at
    // once.
    EXPECT_EQ(environment_block(machine, env, 4), std::string("\0\1\0C", 4));
}

TEST(MachineBoot, TailIsCutTo126Bytes) {
    Machine machine({});
    machine.boot(std::string(200, 'a'));
    const uint16_t psp = machine.program_layout().psp_segment;
    // The count byte at 80h, 126 bytes from 81h to FEh and the carriage return at FFh fill the
    // prefix to its last byte. One byte more would run into the program.
    EXPECT_EQ(machine.memory().byte(psp, 0x80), 126);
    EXPECT_EQ(machine.memory().byte(psp, 0xFE), 'a');
    EXPECT_EQ(machine.memory().byte(psp, 0xFF), 0x0D);
}

// Start-up's shrink: stack segment minus prefix plus 60h paragraphs.
MachineConfig traced() {
    MachineConfig config;
    // Without a sink the machine keeps no lines unless asked, and tests that read lines back would
    // find none.
    config.keep_trace = true;
    return config;
}

TEST(MachineBoot, ResizeReallyShrinksTheProgramsBlock) {
    Machine machine(traced());
    machine.boot("");
    const ProgramLayout layout = machine.program_layout();
    // Counted from the prefix, not from the program behind it, because the prefix lies in the same
    // block.
    const auto size = static_cast<uint16_t>(layout.stack_segment - layout.psp_segment + 0x60);
    EXPECT_TRUE(machine.resize_memory(layout.psp_segment, size));
    EXPECT_EQ(machine.memory().block(layout.psp_segment)->paragraphs, size);
    EXPECT_GT(machine.memory().largest_free(), 0x8000);
    // No header before 1234h (inside the program's block): the arena is
    // trashed there, as DOSBox answers.
    EXPECT_FALSE(machine.resize_memory(0x1234, 1));
    EXPECT_EQ(machine.trace().lines().back(),
              "21.4A resize_memory segment=1234h paragraphs=0001h -> CF=1 AX=0007h");
}

TEST(MachineKeys, ExtendedKeyGivesZeroThenItsScanCode) {
    // A key is a character and a scan code. A character of 0 makes one key take two reads, so
    // these three keys give four bytes before the queue is empty.
    KeyQueue keys({{'y', 0x15}, {0, 0x3B}, {0x0D, 0x1C}});
    MachineConfig config;
    config.keys = &keys;
    Machine machine(config);
    machine.boot("");
    EXPECT_EQ(machine.read_key(), 'y');
    EXPECT_EQ(machine.read_key(), 0x00);
    EXPECT_EQ(machine.read_key(), 0x3B);
    EXPECT_EQ(machine.read_key(), 0x0D);
    EXPECT_THROW(machine.read_key(), OutOfInput);
}

TEST(MachineKeys, ScanCodeThreeIsNoBreak) {
    // The second read gives the byte 3, the same value as Ctrl-C. It must come through as data,
    // because it is the second half of a key.
    KeyQueue keys({{0, 0x03}});  // Ctrl-2
    MachineConfig config;
    config.keys = &keys;
    Machine machine(config);
    machine.boot("");
    EXPECT_EQ(machine.read_key(), 0);
    EXPECT_EQ(machine.read_key(), 3);
}

TEST(MachineKeys, DirectReadGivesCtrlCAsAKey) {
    // The same key at read_key ends the program, as CtrlCAtAKeyReadShowsCaretCAndEndsTheProgram
    // checks; the direct read gives it to the program and goes on.
    KeyQueue keys({{ctrl_c_key, 0x2E}, {'x', 0x2D}});
    MachineConfig config;
    config.keys = &keys;
    Machine machine(config);
    machine.boot("");
    EXPECT_EQ(machine.read_key_direct(), ctrl_c_key);
    EXPECT_EQ(machine.read_key_direct(), 'x');
    EXPECT_EQ(machine.screen().row_bytes(0).substr(0, 2), "  ");  // no "^C" shown
    // The end of the input: the end-of-file mark once, then out of input.
    EXPECT_EQ(machine.read_key_direct(), end_of_file_key);
    EXPECT_THROW(machine.read_key_direct(), OutOfInput);
}

TEST(MachineKeys, ReadKeyAtTheEndOfInputEndsTheProgram) {
    KeyQueue keys({{'x', 0x2D}});
    MachineConfig config;
    config.keys = &keys;
    Machine machine(config);
    machine.boot("");
    EXPECT_EQ(machine.read_key(), 'x');
    // Unlike the direct read, read_key gives no end-of-file mark first but throws at once.
    EXPECT_THROW(machine.read_key(), OutOfInput);
}

TEST(MachineScreen, CursorPositionFollowsTheTeletype) {
    Machine machine(MachineConfig{});
    machine.boot("");
    // The a goes to column 78 and the b to 79, the last one. The c then lands in column 0 of row 4
    // and leaves the cursor at column 1.
    machine.set_cursor_position(0, 3, 78);
    for (const char c : {'a', 'b', 'c'}) machine.display_char(static_cast<uint8_t>(c));
    uint8_t row = 0;
    uint8_t column = 0;
    machine.get_cursor_position(row, column);
    EXPECT_EQ(row, 4);
    EXPECT_EQ(column, 1);
}

// Takes the top row before each key read, which shows what was on the screen while the program
// waited.
struct Observer final : ScreenObserver {
    std::vector<std::string> screens;
    void bell(const Screen&) override {}
    void before_key_read(const Screen& screen) override { screens.push_back(screen.row_bytes(0)); }
};

// Test programs: each entry reaches its test's data through what it captured.
struct Script {
    std::string text;
    // The number of keys to read after the text. A read that finds Ctrl-C or no input leaves the
    // program there, and its own return code is not used.
    int reads = 0;
    uint8_t code = 0;
};

void writer_then_end(Dos& dos, const Script& script) {
    for (char c : script.text) dos.teletype_output(static_cast<uint8_t>(c));
    for (int i = 0; i < script.reads; ++i) dos.read_key();
    dos.end_program(script.code);
}

// The entry holds a reference to the script, so a temporary must not be passed here.
BuiltinProgram writer(const Script& script) {
    return {"TEST.COM", [&script](Dos& dos) { writer_then_end(dos, script); }, 0x20};
}

void returns_without_ending(Dos& dos) {
    dos.display_char('r');
}

TEST(MachineRun, EndProgramGivesItsReturnCodeAndFreesItsMemory) {
    Observer observer;
    KeyQueue keys = KeyQueue::from_text("k");
    MachineConfig config;
    config.keys = &keys;
    config.screen_observer = &observer;
    Machine machine(config);
    Script script{"hi", 1, 7};
    const RunResult result = machine.run(writer(script), "");
    EXPECT_TRUE(result.has_value());
    EXPECT_EQ(result->return_code, 7);
    EXPECT_EQ(result->end, ProgramRun::End::normal);
    EXPECT_TRUE(machine.memory().blocks().empty());
    EXPECT_FALSE(machine.has_process());
    // One key read gives one screen, with the text written before it already there.
    ASSERT_EQ(observer.screens.size(), 1u);
    EXPECT_EQ(observer.screens[0].substr(0, 3), "hi ");
}

TEST(MachineRun, ProgramThatReturnsEndsWithCodeZero) {
    Machine machine({});
    const RunResult result = machine.run({"TEST.COM", returns_without_ending, 0x20}, "");
    EXPECT_EQ(result->return_code, 0);
    EXPECT_EQ(result->end, ProgramRun::End::normal);
    EXPECT_EQ(machine.screen().cell(0, 0), 'r');
}

TEST(MachineRun, CtrlCAtAKeyReadShowsCaretCAndEndsTheProgram) {
    KeyQueue keys = KeyQueue::from_text("\x03");
    MachineConfig config;
    config.keys = &keys;
    Machine machine(config);
    // Five reads and code 9 are asked for, but the first read ends the program, so the code is 0.
    Script script{"ab", 5, 9};
    const RunResult result = machine.run(writer(script), "");
    EXPECT_EQ(result->end, ProgramRun::End::ctrl_c);
    EXPECT_EQ(result->return_code, 0);
    EXPECT_EQ(machine.screen().row_bytes(0).substr(0, 5), "ab^C ");
    // The caret form is followed by a new line, so what is written next starts at the left edge.
    EXPECT_EQ(machine.screen().cursor_row(), 1);
    EXPECT_EQ(machine.screen().cursor_column(), 0);
}

TEST(MachineRun, OutOfInputEndsTheRun) {
    // No key queue is configured, so the first read already finds no input.
    Machine machine({});
    Script script{"", 1, 0};
    const RunResult result = machine.run(writer(script), "");
    EXPECT_EQ(result->end, ProgramRun::End::out_of_input);
    EXPECT_TRUE(machine.memory().blocks().empty());
}

// A parent that starts `child` directly, as the loader does.
struct Family {
    BuiltinProgram child{};
    // False leaves all memory with the parent, so that the child's load fails.
    bool shrink_first = true;
    RunResult child_result;
    uint16_t child_word = 0;
    // A second read straight after the first, to show that the word is given once and then reads
    // as 0.
    uint16_t child_word_again = 0;
    // Set only when control comes back to the parent's code, so it tells an ended child from an
    // ended run.
    bool after_child = false;
};

Family make_family(BuiltinProgram child, bool shrink_first = true) {
    Family family;
    family.child = child;
    family.shrink_first = shrink_first;
    return family;
}

// Runs as the first program: makes room, starts the child, reads its return code word twice and
// ends with code 1. That code differs from the child's codes 0, 42h and 2Ah, so a test can tell
// whose end run() gives back.
void parent(Dos& dos, Family& family) {
    auto& machine = static_cast<Machine&>(dos);
    if (family.shrink_first) {
        const ProgramLayout layout = dos.program_layout();
        // The shrink must come before the start, since a child can only get memory that its parent
        // has given up.
        dos.resize_memory(layout.psp_segment,
                          static_cast<uint16_t>(layout.stack_segment - layout.psp_segment + 0x60));
    }
    ProgramStart start;
    start.tail = " child";
    family.child_result = machine.start_program(family.child, start);
    family.child_word = dos.child_return_code();
    family.child_word_again = dos.child_return_code();
    family.after_child = true;
    dos.end_program(1);
}

// The family is taken by reference, as the test reads the results from it after the run.
BuiltinProgram parent_of(Family& family) {
    return {"PARENT.COM", [&family](Dos& dos) { parent(dos, family); }, 0x20};
}

// The key queue decides how this child ends: a plain key gives code 42h, Ctrl-C ends the child
// alone, and an empty queue ends the whole run.
void child_reads_a_key(Dos& dos) {
    dos.read_key();
    dos.end_program(0x42);
}

TEST(MachineRun, ChildLoadFailsWhileTheParentHoldsAllMemory) {
    Machine machine({});
    // This child is never entered, so the missing key queue plays no part. The parent gets the
    // error as a result and goes on to its own end.
    Family family = make_family({"CHILD.COM", child_reads_a_key, 0x10}, false);
    const RunResult result = machine.run(parent_of(family), "");
    EXPECT_FALSE(family.child_result.has_value());
    EXPECT_EQ(family.child_result.error(), dos_error::not_enough_memory);
    EXPECT_TRUE(family.after_child);
    EXPECT_EQ(result->return_code, 1);
}

TEST(MachineRun, ChildReturnCodeWordIsGivenOnce) {
    KeyQueue keys = KeyQueue::from_text("x");
    MachineConfig config;
    config.keys = &keys;
    Machine machine(config);
    Family family = make_family({"CHILD.COM", child_reads_a_key, 0x10});
    machine.run(parent_of(family), "");
    EXPECT_TRUE(family.child_result.has_value());
    EXPECT_EQ(family.child_result->return_code, 0x42);
    // The low byte is the return code and the high byte is 0 for a normal end.
    EXPECT_EQ(family.child_word, 0x0042);
    EXPECT_EQ(family.child_word_again, 0);
}

TEST(MachineRun, CtrlCEndsOnlyTheChild) {
    KeyQueue keys = KeyQueue::from_text("\x03");
    MachineConfig config;
    config.keys = &keys;
    Machine machine(config);
    Family family = make_family({"CHILD.COM", child_reads_a_key, 0x10});
    const RunResult result = machine.run(parent_of(family), "");
    EXPECT_EQ(family.child_result->end, ProgramRun::End::ctrl_c);
    // The high byte 01h stands for the end by Ctrl-C, and the code in the low byte is 0. The
    // parent goes on and ends normally with its own code.
    EXPECT_EQ(family.child_word, 0x0100);
    EXPECT_EQ(result->end, ProgramRun::End::normal);
    EXPECT_EQ(result->return_code, 1);
}

// A final end that notes what it was told and leaves the run the only way a
// function that does not return can here: by an exception of the test's own.
struct NotedEnd final : FinalEnd {
    // A type used for nothing else, so that EXPECT_THROW cannot mistake one of the machine's
    // exceptions for it.
    struct Left {};
    // Must be set before the run, as program_ended reads the machine's state through it.
    Machine* machine = nullptr;
    int calls = 0;
    ProgramRun run;
    // Starts as true so that the check for false holds only if program_ended has found the process
    // gone.
    bool process_left = true;
    size_t blocks_left = 0;

    [[noreturn]] void program_ended(const ProgramRun& ended) override {
        ++calls;
        run = ended;
        // The state is taken here, inside the call, because the test is about what has been
        // cleaned up by the time the final end is told.
        process_left = machine->has_process();
        blocks_left = machine->memory().blocks().size();
        throw Left{};
    }
};

// With a final end set, the first program's end program goes there, its
// process already ended; a child's end program still returns to its parent.
TEST(MachineRun, FinalEndTakesTheFirstProgramsEndOnly) {
    KeyQueue keys = KeyQueue::from_text("x");
    MachineConfig config;
    config.keys = &keys;
    Machine machine(config);
    NotedEnd noted;
    noted.machine = &machine;
    machine.set_final_end(&noted);
    Family family = make_family({"CHILD.COM", child_reads_a_key, 0x10});
    EXPECT_THROW(machine.run(parent_of(family), ""), NotedEnd::Left);
    // Two programs ended through end_program, but the child's end with 42h did not come here; the
    // code 1 noted below is the parent's.
    EXPECT_EQ(noted.calls, 1);
    EXPECT_TRUE(family.after_child);
    EXPECT_EQ(family.child_result->return_code, 0x42);
    EXPECT_EQ(noted.run.return_code, 1);
    EXPECT_EQ(noted.run.end, ProgramRun::End::normal);
    EXPECT_FALSE(noted.process_left);
    EXPECT_EQ(noted.blocks_left, 0u);
}

// Ends other than end program are given back by run() as before.
TEST(MachineRun, FinalEndLeavesOtherEndsToRun) {
    Machine machine({});
    NotedEnd noted;
    noted.machine = &machine;
    machine.set_final_end(&noted);
    // A program whose code simply returns does not go to the final end, unlike one that calls
    // end_program. The machine is then used for a second run, so this one must have left no
    // process behind.
    const RunResult returned = machine.run({"TEST.COM", returns_without_ending, 0x20}, "");
    EXPECT_EQ(returned->end, ProgramRun::End::normal);
    Script script{"", 1, 0};
    const RunResult ran_out = machine.run(writer(script), "");
    EXPECT_EQ(ran_out->end, ProgramRun::End::out_of_input);
    EXPECT_EQ(noted.calls, 0);
}

TEST(MachineRun, OutOfInputInAChildEndsEveryProgram) {
    Machine machine({});
    Family family = make_family({"CHILD.COM", child_reads_a_key, 0x10});
    const RunResult result = machine.run(parent_of(family), "");
    EXPECT_EQ(result->end, ProgramRun::End::out_of_input);
    // The missing input ends the parent along with the child: control does not return to the
    // parent's code, and the memory of both is freed.
    EXPECT_FALSE(family.after_child);
    EXPECT_TRUE(machine.memory().blocks().empty());
}

// Notes how the child's code was left: a local's destructor runs with an
// exception under way when end program unwinds it.
struct Leaving {
    bool left = false;
    bool by_exception = false;
};

// Stands as a local in the child's code, so its destructor runs on both ways out.
struct LocalOfTheChild {
    Leaving& leaving;
    ~LocalOfTheChild() {
        leaving.left = true;
        // Counts exceptions under way in this thread. No other one is active when the child runs,
        // so above 0 means that this scope is being unwound.
        leaving.by_exception = std::uncaught_exceptions() > 0;
    }
};

// A child whose code gives back its return code ends as by end program with
// it (the same return code word for the parent, the same trace), and is left
// by returning, nothing thrown.
TEST(MachineRun, ChildThatGivesBackItsCodeEndsAsByEndProgram) {
    // Index 0 is the child that calls end_program and index 1 the one that returns its code, as
    // the bool of the loop selects them.
    std::vector<std::string> traces[2];
    Leaving leavings[2];
    for (const bool gives_back : {false, true}) {
        Machine machine(traced());
        Leaving& leaving = leavings[gives_back];
        const auto ends = [&leaving](Dos& dos) {
            const LocalOfTheChild local{leaving};
            dos.display_char('c');
            dos.end_program(0x2A);
        };
        // The return type is spelled out because 0x2A alone would make the lambda return int
        // instead of a return code byte.
        const auto gives = [&leaving](Dos& dos) -> uint8_t {
            const LocalOfTheChild local{leaving};
            dos.display_char('c');
            return 0x2A;
        };
        Family family = gives_back ? make_family({"CHILD.COM", gives, 0x10})
                                   : make_family({"CHILD.COM", ends, 0x10});
        const RunResult result = machine.run(parent_of(family), "");
        ASSERT_TRUE(family.child_result.has_value());
        EXPECT_EQ(family.child_result->return_code, 0x2A);
        EXPECT_EQ(family.child_result->end, ProgramRun::End::normal);
        EXPECT_EQ(family.child_word, 0x002A);
        EXPECT_EQ(result->return_code, 1);
        EXPECT_TRUE(machine.memory().blocks().empty());
        traces[gives_back] = machine.trace().lines();
    }
    EXPECT_EQ(traces[1], traces[0]);
    // Two traces that both lacked the line would also be equal, so its presence is checked on its
    // own. The child that only returns a code must have it too.
    EXPECT_NE(std::find(traces[1].begin(), traces[1].end(), "21.4C end_program 2Ah"),
              traces[1].end());
    EXPECT_TRUE(leavings[0].left && leavings[0].by_exception);
    EXPECT_TRUE(leavings[1].left);
    EXPECT_FALSE(leavings[1].by_exception);
}

// Gives its verdict as the return code: 0 if the environment holds just A=1, otherwise 1. The
// parent passes no environment of its own choice, only a tail.
void child_checks_environment(Dos& dos) {
    auto& machine = static_cast<Machine&>(dos);
    const uint16_t psp = dos.program_layout().psp_segment;
    const uint16_t env = machine.memory().word(psp, 0x2C);
    dos.end_program(machine.environment_strings(env) == std::string("A=1\0", 4) ? 0 : 1);
}

TEST(MachineRun, ChildGetsACopyOfTheParentsEnvironment) {
    MachineConfig config;
    config.environment = {{"A", "1"}};
    Machine machine(config);
    Family family = make_family({"CHILD.COM", child_checks_environment, 0x10});
    machine.run(parent_of(family), "");
    ASSERT_TRUE(family.child_result.has_value());
    EXPECT_EQ(family.child_result->return_code, 0);
}

TEST(MachineTrace, OneLinePerCallWithQuotedBytes) {
    Machine machine(traced());
    machine.boot("");
    machine.trace().clear();
    machine.teletype_output(0x07);
    machine.display_char('"');
    machine.set_cursor_position(0, 3, 4);
    // The argument is evaluated first, so the get line comes before the set line in the trace.
    machine.set_video_mode(machine.get_video_mode());
    EXPECT_FALSE(machine.find_first("*.\xFF", 0x10));
    const std::vector<std::string> expected = {
        "10.0E teletype_output \"\\x07\"",
        "21.02 display_char \"\\\"\"",
        "10.02 set_cursor_position page=0 row=3 column=4",
        "10.0F get_video_mode -> 03h",
        "10.00 set_video_mode 03h",
    };
    // One line more than the list: the search's line is checked apart from it, by its beginning
    // only, which leaves the error code in AX open. The size must hold before the loop reads lines
    // by index.
    ASSERT_EQ(machine.trace().lines().size(), expected.size() + 1);
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(machine.trace().lines()[i], expected[i]);
    EXPECT_EQ(machine.trace().lines().back().rfind(
                  "21.4E find_first \"*.\\xFF\" attributes=10h -> CF=1 AX=", 0),
              0u);
}

void ends_at_once(Dos& dos) {
    dos.end_program(0);
}

TEST(MachineTrace, SearchesShowTheNameFound) {
    MachineConfig config = traced();
    // The built-in program appears as a file on drive Z, which gives the search exactly one name
    // to find.
    config.programs = {BuiltinProgram{"COMMAND.COM", ends_at_once, 0x20}};
    Machine machine(config);
    machine.boot("");
    machine.trace().clear();
    ASSERT_TRUE(machine.find_first("Z:\\COMMAND.*", 0x00));
    // The pattern has no second match, so the trace shows error 12h, no more files.
    EXPECT_FALSE(machine.find_next());
    ASSERT_EQ(machine.trace().lines().size(), 2u);
    EXPECT_EQ(machine.trace().lines()[0],
              "21.4E find_first \"Z:\\\\COMMAND.*\" attributes=00h -> CF=0 found=\"COMMAND.COM\"");
    EXPECT_EQ(machine.trace().lines()[1].rfind("21.4F find_next ", 0), 0u);
    EXPECT_NE(machine.trace().lines()[1].find("-> CF=1 AX=0012h"), std::string::npos);
}

}  // namespace
}  // namespace platform::emulated
