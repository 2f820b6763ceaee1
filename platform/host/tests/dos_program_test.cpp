// SPDX-License-Identifier: GPL-2.0-or-later
// DOS programs on the emulated PC's CPU: small COM images, each run as a
// child of a built-in parent on a temporary folder mounted as C:, with the
// return code, the screen and the files they leave.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "host_folder_fixture.hpp"
#include "platform/emulated/devices/keyboard.hpp"
#include "platform/emulated/kernel/dos_runner.hpp"
#include "platform/emulated/kernel/machine.hpp"
#include "platform/host/monotonic_clock.hpp"

namespace platform::host {
namespace {

using namespace testing;
using Bytes = std::vector<uint8_t>;

struct ProgramRun {
    bool loaded = false;
    uint16_t word = 0;  // child return code word
    std::string screen;
    std::vector<std::string> trace;
};

// Runs C:\PROG.COM (the image given) from a built-in parent, as load and
// execute does, with `keys` as the keyboard.
ProgramRun run_program(DriveFixture& f, const Bytes& image, const std::string& keys = "",
                       bool redirected = true, uint32_t time_limit_ms = 0,
                       emulated::ScreenObserver* observer = nullptr,
                       emulated::HostClock* clock = nullptr) {
    write_file(f.folder / "PROG.COM", std::string(image.begin(), image.end()));
    emulated::KeyQueue queue = emulated::KeyQueue::from_text(keys);
    emulated::MachineConfig config;
    config.drives = {host_drive('C', f.folder.string())};
    config.keys = &queue;
    config.keys_redirected = redirected;
    config.keep_trace = true;
    config.cpu_time_limit_ms = time_limit_ms;
    config.screen_observer = observer;
    config.clock = clock;
    emulated::Machine machine(std::move(config));
    ProgramRun run;
    const emulated::BuiltinProgram parent{"PARENT.COM",
                                          [&](Dos& dos) {
                                              run.loaded =
                                                  testing::execute_with_empty_tail(dos, "PROG.COM");
                                              run.word = dos.child_return_code();
                                          },
                                          0x100};
    machine.run(parent, "");
    run.screen = machine.screen().text_utf8();
    run.trace = machine.trace().lines();
    return run;
}

// A program of tests/programs, as the build made it.
Bytes test_program(const std::string& name) {
    std::ifstream in(std::string(QUORLIX_TEST_PROGRAMS) + "/" + name + ".com", std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct ProgramCase {
    const char* name;
    const char* program;  // of tests/programs
    std::string keys;
    uint16_t word;       // the child return code word
    const char* screen;  // what the first row begins with
};

// Each program's comment says what it does and how it ends.
const ProgramCase program_cases[] = {
    {"PrintsThroughDollarStringAndEnds", "print_dollar_string", "", 0x0007, "Hello"},
    {"UnknownDosFunctionClearsAlAndLeavesTheRest", "unknown_function", "", 0x00EE, ""},
    {"ReturnFromComGoesToIntTwentyInThePrefix", "return_to_prefix", "", 0x0000, ""},
    {"InvalidInstructionEndsTheProgramWithAMessage", "invalid_instruction", "",
     emulated::fault_return_code, "Invalid instruction 0F FF 00 00 at "},
    {"DivideByZeroEndsTheProgramWithAMessage", "divide_by_zero", "", emulated::fault_return_code,
     "Divide overflow at "},
    {"ProgramSetVectorIsDeliveredWithAnIret", "own_vector", "", 0x002A, ""},
    {"ChainedDosVectorGivesItsCarryThroughTheStackedFlags", "chained_carry", "", 0x0006, ""},
    {"BufferedInputRefusesRedirectedKeysBeyondTheBufferUpToTheLineEnd", "buffered_input_overflow",
     "hello world long line\rab\r", 0x0092, ""},
    {"KeyReadWithoutEchoGivesTheKey", "read_key", "q", 'q', ""},
    {"EndOfRedirectedKeysReadsAsEndOfFile", "read_key", "", 0x1A, ""},
    {"BreakAtAKeyReadEndsAProgramWithoutAHandler", "read_key", "\x03x", 0x0100, "^C"},
    {"BreakAtAKeyReadGoesToTheProgramsHandlerAndTheReadAgain", "break_handler", "\x03x", 'y', "^C"},
    {"BiosTeletypeWritesTheScreen", "bios_teletype", "", 0x0000, "A"},
    {"StayResidentIsUnsupportedAndEndsTheProgram", "stay_resident", "", emulated::fault_return_code,
     "Unsupported service INT 21h AH=31h"},
    {"DirectDiskAccessIsUnsupported", "disk_access", "", emulated::fault_return_code,
     "Unsupported service INT 13h"},
    {"AJumpIntoTheInterruptEntriesIsAWildJump", "wild_jump_entry", "", emulated::fault_return_code,
     "Jump into the BIOS at F000:0123, where no interrupt's entry is"},
    {"AJumpToAnEntrysIretIsAWildJump", "wild_jump_iret", "", emulated::fault_return_code,
     "Jump into the BIOS at F000:0102, where no interrupt's entry is"},
    {"AJumpPastTheInterruptEntriesIsAWildJump", "wild_jump_past", "", emulated::fault_return_code,
     "Jump into the BIOS at F000:0800, where no interrupt's entry is"},
    {"ARestartIsNotServed", "restart", "", emulated::fault_return_code,
     "Restart of the PC (a jump to F000:FFF0) is not served"},
};

void PrintTo(const ProgramCase& c, std::ostream* out) {
    *out << c.name;
}

// Runs the case's program with its keys, redirected or typed on the
// keyboard (then within a time limit, so that a program the keys fail to end
// cannot hang the test), and checks its return word and first row.
void check_program_case(const ProgramCase& c, bool keys_typed) {
    DriveFixture f;
    const Bytes image = test_program(c.program);
    ASSERT_FALSE(image.empty()) << c.program;
    const ProgramRun run = run_program(f, image, c.keys, !keys_typed, keys_typed ? 20'000 : 0);
    ASSERT_TRUE(run.loaded);
    EXPECT_EQ(run.word, c.word) << ::testing::PrintToString(run.trace);
    EXPECT_EQ(run.screen.rfind(c.screen, 0), 0u) << run.screen;
}

class ProgramCases : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(ProgramCases, EndsAsExpected) {
    check_program_case(GetParam(), false);
}

INSTANTIATE_TEST_SUITE_P(DosCpu, ProgramCases, ::testing::ValuesIn(program_cases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

struct AssembledCase {
    const char* name;  // of the test and of its program
    std::string keys;
    uint16_t word;  // the child return code word
    std::function<void(DriveFixture&)> prepare = nullptr;
    const char* shown = nullptr;  // on the screen, when given
};

// Each catches a fault that no other test did: the comment in each
// program says what it checks and how it ends.
const AssembledCase assembled_cases[] = {
    {"handle_past_table", "", 0x0006},
    {"resize_header", "", 0x0000},
    {"make_deep_directory", "", 0x0003,
     [](DriveFixture& f) {
         fs::create_directories(f.folder /
                                "AAAAAAAA/BBBBBBBB/CCCCCCCC/DDDDDDDD/EEEEEEEE/FFFFFFFF/GGGGGGGG");
     }},
    {"delivery_flags", "", 0x0000},
    {"line_input_cr", "ab\r", 0x000D},
    {"extended_open_replace", "", 0x0003},
    {"resize_too_much", "", 0x0000},
    {"seek_far", "", 0x0000},
    {"mz_relocation", "", 0x0000},
    {"mz_last_page", "", 0x0000},
    // The CPU's exceptions: with the default vectors they end the program
    // with the fault's line and FFh; vectors the program set take them.
    {"single_step", "", emulated::fault_return_code, nullptr, "Single-step trap (TF set)"},
    {"breakpoint", "", emulated::fault_return_code, nullptr, "Breakpoint (INT 3) before "},
    {"overflow", "", emulated::fault_return_code, nullptr, "Overflow (INTO) before "},
    {"faults_default", "", emulated::fault_return_code, nullptr, "BOUND range exceeded at "},
    {"traps_taken", "", 0x0003},
};

void PrintTo(const AssembledCase& c, std::ostream* out) {
    *out << c.name;
}

class AssembledCases : public ::testing::TestWithParam<AssembledCase> {};

TEST_P(AssembledCases, EndAsTheirProgramsSay) {
    const AssembledCase& c = GetParam();
    DriveFixture f;
    if (c.prepare) c.prepare(f);
    const Bytes image = test_program(c.name);
    ASSERT_FALSE(image.empty()) << c.name;
    const ProgramRun run = run_program(f, image, c.keys);
    ASSERT_TRUE(run.loaded);
    EXPECT_EQ(run.word, c.word) << ::testing::PrintToString(run.trace);
    if (c.shown != nullptr) {
        EXPECT_NE(run.screen.find(c.shown), std::string::npos) << run.screen;
    }
}

INSTANTIATE_TEST_SUITE_P(DosCpu, AssembledCases, ::testing::ValuesIn(assembled_cases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// The lines of the program's own calls, from its start to its end.
std::vector<std::string> own_calls(const std::vector<std::string>& trace) {
    std::vector<std::string> calls;
    bool inside = false;
    for (const std::string& line : trace) {
        if (line.rfind("-- start \"PROG.COM\"", 0) == 0) inside = true;
        if (!inside) continue;
        if (line.rfind("-- end", 0) == 0) break;
        if (line.rfind("--", 0) != 0) calls.push_back(line);
    }
    return calls;
}

TEST(DosCpu, EveryCallHasOneTraceLineServedOrNot) {
    DriveFixture f;
    const Bytes image = test_program("trace_calls");
    const ProgramRun run = run_program(f, image);
    ASSERT_TRUE(run.loaded);
    EXPECT_THAT(own_calls(run.trace),
                ::testing::ElementsAre("21.2A get_date", "21.EE unknown -> AL=00h",
                                       "21.44 unknown AL=12h -> CF=1 AX=0001h", "66 unknown",
                                       "21.4C end_program 00h"));
}

// Ctrl-C typed on the keyboard while a program runs on the CPU without
// calling DOS: DOS's break between two slices of the run (the time limit
// only ends a program that ignores it).
const ProgramCase typed_break_cases[] = {
    {"EndsAProgramThatLoopsWithInterruptsOff", "loop_interrupts_off", "\x03", 0x0100, "^C"},
    {"GoesToTheProgramsOwnHandler", "loop_with_break_handler", "\x03", 0x002A, "^C"},
    {"WaitsForTheNextConsoleCallWhileBreakIsOff", "break_off_then_console", "\x03", 0x0100, "A^C"},
};

class TypedBreakCases : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(TypedBreakCases, EndsAsExpected) {
    check_program_case(GetParam(), true);
}

INSTANTIATE_TEST_SUITE_P(DosCpu, TypedBreakCases, ::testing::ValuesIn(typed_break_cases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// The BIOS's keyboard ring in the data area, with keys typed on the
// keyboard (not redirected): programs that look at it, empty it, stuff it and
// forge its pointers. Each program's comment says what it checks; 0 is
// success, else the step that went wrong.
const ProgramCase key_ring_cases[] = {
    {"StuffedKeysAreReadByTheBiosAndDos", "ring_stuffed", "", 0x0000, ""},
    {"AProgramEmptyingTheRingDropsItsKeys", "ring_emptied", "ab", 0x0000, ""},
    {"TypedKeysFillTheRingAndTheRestWait", "ring_typed_ahead", "abcdefghijklmnopqrst", 0x0000, ""},
    {"ForgedPointersAreResetToTheStart", "ring_forged", "", 0x0000, ""},
    {"ShiftFlagsAreReadFromTheDataArea", "shift_flags_read", "", 0x0000, ""},
};

class KeyRingCases : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(KeyRingCases, EndWithZero) {
    check_program_case(GetParam(), true);
}

INSTANTIATE_TEST_SUITE_P(DosCpu, KeyRingCases, ::testing::ValuesIn(key_ring_cases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// The screen as it stood at each showing of a program's output.
struct Showings final : emulated::ScreenObserver {
    std::vector<std::string> screens;
    void bell(const emulated::Screen&) override {}
    void before_key_read(const emulated::Screen&) override {}
    void output_pending(const emulated::Screen& screen) override {
        screens.push_back(screen.text_utf8());
    }
};

// Ten milliseconds later at every look.
struct TickingClock final : emulated::HostClock {
    uint64_t now = 1000;
    uint64_t milliseconds() override { return now += 10; }
};

int count_of(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST(DosCpu, AProgramThatWritesIsShownAtItsOutputCallsOnceAWhile) {
    const Bytes image = test_program("write_lines");
    DriveFixture f;
    Showings showings;
    TickingClock clock;
    const ProgramRun run = run_program(f, image, "", true, 0, &showings, &clock);
    ASSERT_TRUE(run.loaded);
    EXPECT_EQ(count_of(run.screen, "line"), 20);
    // The first line at once (nothing shown for long), then every fifth
    // write: 50 ms of the clock.
    ASSERT_EQ(showings.screens.size(), 4u);
    for (size_t i = 0; i < showings.screens.size(); ++i)
        EXPECT_EQ(count_of(showings.screens[i], "line"), static_cast<int>(1 + 5 * i));
}

TEST(DosCpu, WhatAProgramWroteBeforeItLoopsIsShownAtTheEndOfASlice) {
    const Bytes image = test_program("write_then_loop");
    DriveFixture f;
    Showings showings;
    // No clock: only the slice shows it; the time limit ends the loop.
    const ProgramRun run = run_program(f, image, "", true, 2000, &showings);
    ASSERT_TRUE(run.loaded);
    EXPECT_EQ(run.word, emulated::fault_return_code);
    ASSERT_EQ(showings.screens.size(), 1u);
    EXPECT_EQ(showings.screens[0].rfind("written ", 0), 0u) << showings.screens[0];
    EXPECT_EQ(showings.screens[0].find("time limit"), std::string::npos);
}

// Runs `image` on the host's own clock; gives how long it took.
double seconds_to_run(const Bytes& image, ProgramRun& run) {
    DriveFixture f;
    platform::host::MonotonicClock clock;
    const auto started = std::chrono::steady_clock::now();
    run = run_program(f, image, "", true, 10000, nullptr, &clock);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

// A program that waits 18 ticks of the BIOS clock (a second) waits as long
// as on a PC: on the count at 0040:006Ch, or on its own INT 1Ch handler.
TEST(DosCpu, AWaitOnTheBiosTicksTakesASecond) {
    for (const Bytes& image : {test_program("wait_ticks_count"), test_program("wait_ticks_hook")}) {
        ProgramRun run;
        const double seconds = seconds_to_run(image, run);
        ASSERT_TRUE(run.loaded);
        EXPECT_EQ(run.word, 0) << run.screen;
        // 18 ticks are 0.99 s; the count is brought up to the clock once a
        // slice (0.1 s).
        EXPECT_GE(seconds, 0.9);
        EXPECT_LT(seconds, 2.5);
    }
}

struct WrapCase {
    const char* name;
    const char* program;  // of tests/programs
    std::string keys;
    uint16_t word;            // the child return code word
    const char* screen;       // what the first row begins with
    const char* directory{};  // made by the program, when given
};

// Each service is given an address past 1 MiB (FFFFh:1010h is 1000h as the
// CPU sees it), or a buffer across the line; what the service reads there is
// what the CPU put there, and what it writes there is what the CPU reads.
const WrapCase wrap_cases[] = {
    {"WriteTakesItsBufferFromTheWrap", "wrap_write", "", 0x0004, "wrap"},
    {"WriteAcrossTheLineGoesOnAtTheStart", "wrap_write_across", "", 0x0004, "abcd"},
    {"ReadFillsTheBufferInTheWrap", "wrap_read", "", 'y', ""},
    {"ReadAcrossTheLineGoesOnAtTheStart", "wrap_read_across", "", '1', ""},
    {"SearchFillsATransferAreaInTheWrap", "wrap_search", "", 'I', ""},
    {"SearchFillsATransferAreaAtTheSegmentsEnd", "wrap_search_segment_end", "", 'I', ""},
    {"PrintStringFromTheWrap", "wrap_print_string", "", 0x0000, "hi"},
    {"PathsFromTheWrapAndTheDirectoryIntoIt", "wrap_directory", "", 'N', "", "NEWDIR"},
    {"OpenNamedInTheWrap", "wrap_open", "", 0x0003, ""},
    {"BufferedInputIntoTheWrap", "wrap_buffered_input", "ok\r", 'o', ""},
    {"TrueNameIntoTheWrap", "wrap_true_name", "", 'C', ""},
    // Code the CPU ran in the wrap and a read replaced: the new code runs.
    {"CodeReadIntoTheWrapRunsAsRead", "wrap_code_read", "", 0x0002, ""},
};

void PrintTo(const WrapCase& c, std::ostream* out) {
    *out << c.name;
}

class WrapCases : public ::testing::TestWithParam<WrapCase> {};

TEST_P(WrapCases, SeeWhatTheCpuSees) {
    const WrapCase& c = GetParam();
    DriveFixture f;
    write_file(f.folder / "IN.TXT", "xyz1");
    const Bytes routine = test_program("al_is_2_far");
    write_file(f.folder / "RUN.BIN", std::string(routine.begin(), routine.end()));
    const ProgramRun run = run_program(f, test_program(c.program), c.keys);
    ASSERT_TRUE(run.loaded);
    EXPECT_EQ(run.word, c.word);
    EXPECT_EQ(run.screen.rfind(c.screen, 0), 0u) << run.screen;
    if (c.directory != nullptr) {
        EXPECT_TRUE(fs::is_directory(f.folder / c.directory));
    }
}

INSTANTIATE_TEST_SUITE_P(DosCpu, WrapCases, ::testing::ValuesIn(wrap_cases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(DosCpu, FileHandlesWriteReadAndShowThroughStandardOutput) {
    DriveFixture f;
    const ProgramRun run = run_program(f, test_program("file_round_trip"));
    ASSERT_TRUE(run.loaded);
    // Handles 0 to 2 are the console: the first file gets 3 (closed again,
    // so the second open gets 3 too).
    EXPECT_EQ(run.word, 0x0003);
    EXPECT_EQ(read_file(f.folder / "OUT.TXT"), "abc");
    EXPECT_EQ(run.screen.rfind("abc", 0), 0u) << run.screen;
}

TEST(DosCpu, CreatedFilesStayInsideTheDrive) {
    DriveFixture f;
    (void)run_program(f, test_program("create_outside"));
    EXPECT_FALSE(fs::exists(f.root.path() / "X.TXT"));
    EXPECT_TRUE(fs::exists(f.folder / "X.TXT"));
}

TEST(DosCpu, ParentRunsAChildAndReadsItsReturnCode) {
    DriveFixture f;
    const Bytes child = test_program("child_ends_5");
    write_file(f.folder / "CHILD.COM", std::string(child.begin(), child.end()));
    const Bytes parent = test_program("run_child");
    const ProgramRun run = run_program(f, parent);
    ASSERT_TRUE(run.loaded);
    EXPECT_EQ(run.word, 0x0006);
}

// The parent hooks INT 21h with a handler that jumps on to the old vector
// and runs the child through it: the child's calls and the load and execute
// itself go through the BIOS's entry, whose IRET brings the parent back.
TEST(DosCpu, ParentRunsAChildThroughAChainedVector) {
    DriveFixture f;
    const Bytes child = test_program("child_ends_5");
    write_file(f.folder / "CHILD.COM", std::string(child.begin(), child.end()));
    const Bytes parent = test_program("run_child_chained");
    const ProgramRun run = run_program(f, parent);
    ASSERT_TRUE(run.loaded);
    EXPECT_EQ(run.word, 0x0006) << run.screen;
}

TEST(DosCpu, CodeThatOnceBrokeTheCpuLibraryRunsAsA386RunsItAndTheNextProgramToo) {
    DriveFixture f;
    // Found by the fuzz target: the code generator of the CPU library that
    // the PC once ran on aborted on it. A 386 reads a key (the end of the
    // keys: 1Ah) and stops at FF DB, a far call with a register operand.
    // Kept as the bytes found: they are what broke it, down to the last.
    const Bytes image = {0xB4, 0x09, 0x48, 0x0C, 0x21, 0x72, 0x24, 0x09, 0xCD,
                         0xCD, 0x21, 0x48, 0x0C, 0x21, 0xFF, 0xDB, 0x09, 0xCD};
    write_file(f.folder / "PROG.COM", std::string(image.begin(), image.end()));
    const Bytes child = test_program("child_ends_5");
    write_file(f.folder / "CHILD.COM", std::string(child.begin(), child.end()));
    emulated::MachineConfig config;
    config.drives = {host_drive('C', f.folder.string())};
    emulated::Machine machine(std::move(config));
    uint16_t words[2] = {};
    const emulated::BuiltinProgram parent{
        "PARENT.COM",
        [&](Dos& dos) {
            const char* names[] = {"PROG.COM", "CHILD.COM"};
            for (int i = 0; i < 2; ++i) {
                ASSERT_TRUE(testing::execute_with_empty_tail(dos, names[i]));
                words[i] = dos.child_return_code();
            }
        },
        0x100};
    machine.run(parent, "");
    EXPECT_EQ(words[0], emulated::fault_return_code);
    EXPECT_EQ(words[1], 0x0005);
    EXPECT_NE(machine.screen().text_utf8().find("Invalid instruction FF DB 09 CD at "),
              std::string::npos)
        << machine.screen().text_utf8();
}

// This process's address space or resident memory, in KiB, from
// /proc/self/status ("VmSize:" or "VmRSS:").
long status_kib(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(field.size()));
    }
    return -1;
}

// Many programs that end in a fault (once, each broke the CPU library the PC
// ran on): the memory after them all is what it is after the first.
TEST(DosCpu, ManyProgramsEndingInAFaultLeaveTheMemoryAsAfterTheFirst) {
    DriveFixture f;
    // The bytes of the test above, kept as found for the same reason.
    const Bytes image = {0xB4, 0x09, 0x48, 0x0C, 0x21, 0x72, 0x24, 0x09, 0xCD,
                         0xCD, 0x21, 0x48, 0x0C, 0x21, 0xFF, 0xDB, 0x09, 0xCD};
    write_file(f.folder / "PROG.COM", std::string(image.begin(), image.end()));
    emulated::MachineConfig config;
    config.drives = {host_drive('C', f.folder.string())};
    emulated::Machine machine(std::move(config));
    constexpr int programs = 200;
    long size_after_first = 0;
    long resident_after_first = 0;
    int faults = 0;
    const emulated::BuiltinProgram parent{
        "PARENT.COM",
        [&](Dos& dos) {
            for (int i = 0; i < programs; ++i) {
                ASSERT_TRUE(testing::execute_with_empty_tail(dos, "PROG.COM"));
                faults += dos.child_return_code() == emulated::fault_return_code;
                if (i == 0) {
                    size_after_first = status_kib("VmSize:");
                    resident_after_first = status_kib("VmRSS:");
                }
            }
        },
        0x100};
    machine.run(parent, "");
    EXPECT_EQ(faults, programs);
    ASSERT_GT(size_after_first, 0);
    // Before, each kept its 1 GiB code buffer and about 900 KiB resident:
    // now not even one more buffer's worth is there.
    EXPECT_LT(status_kib("VmSize:") - size_after_first, 1024 * 1024);
#if !defined(__SANITIZE_ADDRESS__)
    // (The address sanitizer's allocator holds what is freed for a while.)
    EXPECT_LT(status_kib("VmRSS:") - resident_after_first, 32 * 1024);
#endif
}

TEST(DosCpu, BrokenMzHeaderIsABadFormat) {
    DriveFixture f;
    // "MZ" with a load module that starts past the file's end.
    Bytes image(0x40, 0);
    image[0] = 'M';
    image[1] = 'Z';
    image[4] = 1;     // one page
    image[8] = 0x40;  // header of 400h bytes
    write_file(f.folder / "BAD.EXE", std::string(image.begin(), image.end()));
    emulated::MachineConfig config;
    config.drives = {host_drive('C', f.folder.string())};
    emulated::Machine machine(std::move(config));
    machine.boot("");
    EXPECT_FALSE(testing::execute_with_empty_tail(machine, "BAD.EXE"));
    EXPECT_EQ(machine.last_error(), emulated::dos_error::invalid_format);
}

namespace dos_error = emulated::dos_error;

// The machine's file services on a folder with a file, a read-only file and
// a directory: what each call gives, as DOS's error code (0: success).
struct FileServiceCase {
    const char* name;
    std::function<uint16_t(emulated::Machine&)> call;
    uint16_t error;
};

template <class T>
uint16_t error_of(const emulated::DosResult<T>& result) {
    return result ? 0 : result.error();
}

const FileServiceCase file_service_cases[] = {
    {"OpenAFile", [](auto& m) { return error_of(m.open_handle("FILE.TXT", 0)); }, 0},
    {"OpenInAnyCase", [](auto& m) { return error_of(m.open_handle("file.txt", 0)); }, 0},
    {"OpenAMissingFile", [](auto& m) { return error_of(m.open_handle("NONE.TXT", 0)); },
     dos_error::file_not_found},
    {"OpenInAMissingDirectory",
     [](auto& m) { return error_of(m.open_handle("NODIR\\FILE.TXT", 0)); },
     dos_error::path_not_found},
    {"OpenADirectory", [](auto& m) { return error_of(m.open_handle("SUB", 0)); },
     dos_error::access_denied},
    {"OpenReadOnlyToWrite", [](auto& m) { return error_of(m.open_handle("LOCKED.TXT", 1)); },
     dos_error::access_denied},
    {"OpenReadOnlyToRead", [](auto& m) { return error_of(m.open_handle("LOCKED.TXT", 0)); }, 0},
    {"OpenWithABadAccessMode", [](auto& m) { return error_of(m.open_handle("FILE.TXT", 3)); },
     dos_error::invalid_access},
    {"CreateOverReadOnly",
     [](auto& m) { return error_of(m.create_handle("LOCKED.TXT", 0, false)); },
     dos_error::access_denied},
    {"CreateNewOverAFile", [](auto& m) { return error_of(m.create_handle("FILE.TXT", 0, true)); },
     dos_error::file_exists},
    {"CreateANameThatIsNoDosName",
     [](auto& m) { return error_of(m.create_handle("TOOLONGNAME.TEXT", 0, false)); },
     dos_error::path_not_found},
    {"CloseAHandleNeverOpened", [](auto& m) { return error_of(m.close_handle(7)); },
     dos_error::invalid_handle},
    {"CloseBeyondTheTable", [](auto& m) { return error_of(m.close_handle(20)); },
     dos_error::invalid_handle},
    {"ReadAClosedHandle",
     [](auto& m) {
         uint8_t byte = 0;
         return error_of(m.read_handle(9, &byte, 1));
     },
     dos_error::invalid_handle},
    {"WriteAFileOpenedToRead",
     [](auto& m) {
         const auto handle = m.open_handle("FILE.TXT", 0);
         const uint8_t byte = 'x';
         return error_of(m.write_handle(*handle, &byte, 1));
     },
     dos_error::access_denied},
    {"MakeAnExistingDirectory", [](auto& m) { return error_of(m.make_directory_at("SUB")); },
     dos_error::access_denied},
    {"RemoveAFileAsDirectory", [](auto& m) { return error_of(m.remove_directory_at("FILE.TXT")); },
     dos_error::access_denied},
    {"RemoveTheCurrentDirectory",
     [](auto& m) {
         m.change_directory("SUB");
         return error_of(m.remove_directory_at("\\SUB"));
     },
     dos_error::current_directory},
    {"AttributesOfAMissingFile", [](auto& m) { return error_of(m.attributes_of("NONE.TXT")); },
     dos_error::file_not_found},
    {"DuplicateAClosedHandle", [](auto& m) { return error_of(m.duplicate_handle(11)); },
     dos_error::invalid_handle},
    {"NulOpensAnywhere", [](auto& m) { return error_of(m.open_handle("SUB\\NUL.TXT", 2)); }, 0},
    {"NulAndConAreMadeAsDevices",
     [](auto& m) {
         return static_cast<uint16_t>(error_of(m.create_handle("NUL", 0, false)) +
                                      error_of(m.create_handle("SUB\\CON.TXT", 0, false)));
     },
     0},
    // The other devices are never made files or directories of.
    {"CreatePrn", [](auto& m) { return error_of(m.create_handle("PRN", 0, false)); },
     dos_error::access_denied},
    {"CreateNewAuxWithAnExtension",
     [](auto& m) { return error_of(m.create_handle("aux.txt", 0, true)); },
     dos_error::access_denied},
    {"CreateCom1InADirectory",
     [](auto& m) { return error_of(m.create_handle("SUB\\COM1", 0, false)); },
     dos_error::access_denied},
    {"CreateClock", [](auto& m) { return error_of(m.create_handle("CLOCK$", 0, false)); },
     dos_error::access_denied},
    {"OpenLpt3ToWrite", [](auto& m) { return error_of(m.open_handle("LPT3.DAT", 1)); },
     dos_error::access_denied},
    {"MakeDirectoryNul", [](auto& m) { return error_of(m.make_directory_at("NUL")); },
     dos_error::access_denied},
    {"MakeDirectoryConWithAnExtension",
     [](auto& m) { return error_of(m.make_directory_at("C:\\CON.D")); }, dos_error::access_denied},
    {"MakeDirectoryCom4", [](auto& m) { return error_of(m.make_directory_at("COM4")); },
     dos_error::access_denied},
    {"RenameToPrn",
     [](auto& m) {
         m.rename_file("FILE.TXT", "PRN.TXT");
         return m.last_error();
     },
     dos_error::access_denied},
};

class FileServiceCases : public ::testing::TestWithParam<FileServiceCase> {};

TEST_P(FileServiceCases, GiveDosAnswer) {
    DriveFixture f;
    write_file(f.folder / "FILE.TXT", "12345");
    write_file(f.folder / "LOCKED.TXT", "r");
    fs::permissions(f.folder / "LOCKED.TXT", fs::perms::owner_read);
    fs::create_directory(f.folder / "SUB");
    emulated::MachineConfig config;
    config.drives = {host_drive('C', f.folder.string())};
    emulated::Machine machine(std::move(config));
    machine.boot("");
    EXPECT_EQ(GetParam().call(machine), GetParam().error);
    // None of the calls leaves a new name in the folder.
    EXPECT_THAT(host_names(f.folder),
                ::testing::UnorderedElementsAre("FILE.TXT", "LOCKED.TXT", "SUB"));
}

INSTANTIATE_TEST_SUITE_P(DosCpu, FileServiceCases, ::testing::ValuesIn(file_service_cases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(DosCpu, ADuplicateSharesTheFilePointerAndOutlivesTheClosedHandle) {
    DriveFixture f;
    write_file(f.folder / "FILE.TXT", "abcdef");
    emulated::MachineConfig config;
    config.drives = {host_drive('C', f.folder.string())};
    emulated::Machine machine(std::move(config));
    machine.boot("");
    const auto handle = machine.open_handle("FILE.TXT", 0);
    ASSERT_TRUE(handle.has_value());
    EXPECT_EQ(*handle, 3);
    const auto copy = machine.duplicate_handle(*handle);
    ASSERT_TRUE(copy.has_value());
    uint8_t bytes[3] = {};
    ASSERT_EQ(machine.read_handle(*handle, bytes, 2).value_or(0), 2);
    // One file pointer behind both handles, as DOS shares it.
    ASSERT_EQ(machine.read_handle(*copy, bytes, 3).value_or(0), 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 3), "cde");
    ASSERT_TRUE(machine.close_handle(*handle).has_value());
    EXPECT_EQ(machine.read_handle(*copy, bytes, 3).value_or(0), 1);
    EXPECT_FALSE(machine.read_handle(*handle, bytes, 1).has_value());
}

// 46h with the same handle twice succeeds and changes nothing: the file
// stays open once, its position kept, for the console as for a file.
TEST(DosCpu, ForceDuplicateOfAHandleOntoItselfChangesNothing) {
    DriveFixture f;
    write_file(f.folder / "FILE.TXT", "abcdef");
    emulated::MachineConfig config;
    config.drives = {host_drive('C', f.folder.string())};
    emulated::Machine machine(std::move(config));
    machine.boot("");
    const auto handle = machine.open_handle("FILE.TXT", 0);
    ASSERT_TRUE(handle.has_value());
    uint8_t bytes[3] = {};
    ASSERT_EQ(machine.read_handle(*handle, bytes, 2).value_or(0), 2);
    EXPECT_TRUE(machine.force_duplicate(*handle, *handle).has_value());
    ASSERT_EQ(machine.read_handle(*handle, bytes, 3).value_or(0), 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 3), "cde");
    // One close ends it: the handle was not counted twice.
    ASSERT_TRUE(machine.close_handle(*handle).has_value());
    EXPECT_FALSE(machine.read_handle(*handle, bytes, 1).has_value());
    EXPECT_TRUE(machine.force_duplicate(1, 1).has_value());
    EXPECT_EQ(machine.write_handle(1, bytes, 1).value_or(0), 1);
    // A closed handle stays one to duplicate nothing from.
    EXPECT_EQ(error_of(machine.force_duplicate(*handle, *handle)), dos_error::invalid_handle);
}

// Each service call leaves one line of its own: direct console output and
// input (06h) as 06h, a long-name call, an installation check and the InDOS
// flag.
TEST(DosCpuTrace, EachServiceCallIsOneLineUnderItsOwnNumber) {
    DriveFixture f;
    const Bytes image = test_program("trace_own_numbers");
    const ProgramRun run = run_program(f, image, "x");
    ASSERT_TRUE(run.loaded);
    EXPECT_EQ(run.word, 0x0000);
    std::vector<std::string> calls;
    for (const std::string& line : run.trace) {
        if (line.rfind("21.", 0) == 0 || line.rfind("2F.", 0) == 0) calls.push_back(line);
    }
    // The child's own calls follow the parent's load and execute.
    const auto exec = std::find_if(calls.begin(), calls.end(), [](const std::string& line) {
        return line.rfind("21.4B", 0) == 0;
    });
    ASSERT_GE(calls.end() - exec, 7) << ::testing::PrintToString(run.trace);
    const std::vector<std::string> child(exec + 1, exec + 6);
    EXPECT_EQ(child, (std::vector<std::string>{
                         "21.06 direct_output \"A\"",
                         "21.06 direct_input -> 78h",
                         "21.7139 long_file_name -> CF=1 AX=7100h",
                         "2F.1600 installation_check -> not installed",
                         "21.34 in_dos_flag -> 0060h:0001h",
                     }));
    EXPECT_EQ(exec[6].rfind("21.4C", 0), 0u) << exec[6];
}

// 67h: beyond 20 handles the table moves into a memory block of the
// process, with the handles already open; back at 20 it returns to the
// prefix. Every handle works through whichever table the prefix names.
TEST(DosHandles, SetHandleCountMovesTheTableAndKeepsTheOpenHandles) {
    DriveFixture f;
    emulated::MachineConfig config;
    config.drives = {host_drive('C', f.folder.string())};
    emulated::Machine machine(std::move(config));
    machine.boot("");
    emulated::Memory& memory = machine.memory();
    const uint16_t psp = machine.program_layout().psp_segment;
    ASSERT_TRUE(machine.resize_memory(psp, 0x100));
    std::vector<uint16_t> handles;
    for (int i = 0; i < 17; ++i) {
        const auto handle = machine.create_handle(("F" + std::to_string(i)).c_str(), 0, false);
        ASSERT_TRUE(handle.has_value()) << i;
        handles.push_back(*handle);
    }
    EXPECT_EQ(machine.create_handle("MORE", 0, false).error(),
              emulated::dos_error::too_many_open_files);

    ASSERT_TRUE(machine.set_handle_count(30).has_value());
    EXPECT_EQ(memory.word(psp, 0x32), 30);
    EXPECT_NE(memory.word(psp, 0x36), psp);
    const auto more = machine.create_handle("MORE", 0, false);
    ASSERT_TRUE(more.has_value());
    EXPECT_EQ(*more, 20);
    EXPECT_EQ(machine.write_handle(*more, reinterpret_cast<const uint8_t*>("20"), 2).value_or(0),
              2);
    EXPECT_EQ(
        machine.write_handle(handles[16], reinterpret_cast<const uint8_t*>("19"), 2).value_or(0),
        2);
    // An open handle beyond the new count keeps the table as it is.
    EXPECT_EQ(machine.set_handle_count(20).error(), emulated::dos_error::too_many_open_files);
    ASSERT_TRUE(machine.close_handle(*more).has_value());
    ASSERT_TRUE(machine.set_handle_count(10).has_value());  // never fewer than 20
    EXPECT_EQ(memory.word(psp, 0x32), 20);
    EXPECT_EQ(memory.word(psp, 0x34), 0x18);
    EXPECT_EQ(memory.word(psp, 0x36), psp);
    ASSERT_TRUE(machine.close_handle(handles[16]).has_value());
    EXPECT_EQ(read_file(f.folder / "MORE"), "20");
    EXPECT_EQ(read_file(f.folder / "F16"), "19");
    // More than the machine's open files could ever fill: 255.
    ASSERT_TRUE(machine.set_handle_count(0xFFFF).has_value());
    EXPECT_EQ(memory.word(psp, 0x32), 0xFF);
    EXPECT_FALSE(machine.read_handle(0xFF, nullptr, 0).has_value());
}

}  // namespace
}  // namespace platform::host
