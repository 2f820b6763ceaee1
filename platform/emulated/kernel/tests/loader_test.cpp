// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/emulated/kernel/loader.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/testing/far_compare.hpp"
#include "platform/emulated/kernel/machine.hpp"
#include "platform/testing/host_files.hpp"

namespace platform::emulated {
namespace {

namespace fs = std::filesystem;

// Checks the loader's helpers for the command tail and the return code word, then runs built-in
// programs as children. The fixture boots a machine, whose first program acts as the parent, and
// shrinks the parent's memory block so that a child fits. load_and_execute then runs PROBE.COM,
// whose entry copies parts of its prefix into a record shared with the test before it ends. The
// DOS error of a failed load is read from the last trace line, so the configurations used there
// must keep the trace.
TEST(SplitTailArguments, SplitsAtBlanksAndTabsOnly) {
    struct Case {
        std::string tail;
        std::vector<std::string> arguments;
    };
    // Quotes, semicolons, commas and shell characters are ordinary bytes: "x y" in quotes becomes
    // two arguments with one quote each. Runs of blanks give no empty arguments, and the byte FFh
    // is not taken for a blank.
    const Case cases[] = {
        {"", {}},
        {"  \t ", {}},
        {" qrxsetup.exe", {"qrxsetup.exe"}},
        {" \xFF", {"\xFF"}},
        {"a\tb  c", {"a", "b", "c"}},
        {" \"x y\" 'z';w,v", {"\"x", "y\"", "'z';w,v"}},
        {"$HOME *.* a|b", {"$HOME", "*.*", "a|b"}},
    };
    for (const Case& c : cases) EXPECT_EQ(split_tail_arguments(c.tail), c.arguments) << c.tail;
}

TEST(HostReturnWord, ExitStatusOrSignalAsCriticalErrorEnd) {
    struct Case {
        HostExit exit;
        uint16_t word;
    };
    // An exit status fills the low byte and leaves the high byte 0, up to 255 as 00FFh. An end by
    // a signal has 02h in the high byte and the signal number in the low one.
    const Case cases[] = {
        {{.signalled = false, .status = 0}, 0x0000},
        {{.signalled = false, .status = 7}, 0x0007},
        {{.signalled = false, .status = 255}, 0x00FF},
        {{.signalled = true, .status = SIGTERM}, 0x0200 | SIGTERM},
        {{.signalled = true, .status = SIGKILL}, 0x0200 | SIGKILL},
    };
    for (const Case& c : cases) EXPECT_EQ(host_return_word(c.exit), c.word);
}

// What a built-in child found in its program segment prefix.
struct ProbeRecord {
    // The count byte, the text and the carriage return behind it, as they lie at 80h.
    std::string tail;
    std::string first_fcb;
    std::string second_fcb;
    std::string environment;
    // True if the child started with its transfer area at 80h of its own prefix rather than at the
    // parent's.
    bool own_transfer_area = false;
    uint16_t parent_psp = 0;
};

// Runs as the child. It has to copy what it finds now, since the child's memory is no longer its
// own once it has ended.
void probe_entry(Dos& dos, ProbeRecord& record) {
    auto& machine = static_cast<Machine&>(dos);
    const uint16_t psp = machine.program_layout().psp_segment;
    const uint8_t* base = machine.memory().base() + psp * 16u;
    // The count leaves out itself and the carriage return, hence the 2: a count of 4 copies six
    // bytes.
    record.tail.assign(reinterpret_cast<const char*>(base + 0x80), base[0x80] + 2u);
    record.first_fcb.assign(reinterpret_cast<const char*>(base + 0x5C), 16);
    record.second_fcb.assign(reinterpret_cast<const char*>(base + 0x6C), 16);
    record.environment = machine.environment_strings(machine.memory().word(psp, 0x2C));
    record.own_transfer_area =
        testing_support::far_equal(machine.get_transfer_address(), machine.far_address(psp, 0x80));
    record.parent_psp = machine.memory().word(psp, 0x16);
    // The parent gets this code as 002Ah from child_return_code.
    dos.end_program(0x2A);
}

class BuiltinChildTest : public ::testing::Test {
  protected:
    BuiltinChildTest() : machine(config(record)) {
        machine.boot("");
        const ProgramLayout layout = machine.program_layout();
        // A booted program owns all free memory. Without this call a load would fail with error 8,
        // as in ParentOwningAllMemoryCannotLoad.
        machine.resize_memory(layout.psp_segment, static_cast<uint16_t>(layout.stack_segment -
                                                                        layout.psp_segment + 0x60));
        parent_psp = layout.psp_segment;
    }
    // Static because it is called to initialise the machine, when the fixture is not yet complete.
    // The program it sets up keeps a reference to the record, so the record must outlive the
    // machine.
    static MachineConfig config(ProbeRecord& record) {
        MachineConfig c;
        c.environment = {{"PATH", "Z:\\"}, {"COMSPEC", "Z:\\COMMAND.COM"}, {"X", "1"}};
        c.keep_trace = true;
        c.programs = {
            BuiltinProgram{"PROBE.COM", [&record](Dos& dos) { probe_entry(dos, record); }, 0x20}};
        return c;
    }

    ProbeRecord record;  // before the machine, whose probe program writes it
    Machine machine;
    uint16_t parent_psp = 0;
};

TEST_F(BuiltinChildTest, ChildGetsTailFcbsEnvironmentAndTransferAreaOfItsOwn) {
    uint8_t tail[] = {4, ' ', 'a', ' ', 'b', 0x0D};
    // The FCBs have their full 37 bytes, but only the first 16 are compared with what the child
    // found.
    uint8_t first[37] = {1, 'F', 'O', 'O', ' ', ' ', ' ', ' ', ' ', 'B', 'A', 'R'};
    uint8_t second[37] = {0, 'B', 'A', 'Z', ' ', ' ', ' ', ' ', ' ', 'Q', ' ', ' '};
    uint8_t parent_area[128] = {};
    const FarPtr parent_dta = far_from_near(parent_area);
    // An area outside the parent's prefix, so that the check after the child's end can tell a
    // restored address from a default one.
    machine.set_transfer_address(parent_dta);
    ExecBlock block{machine.memory().word(parent_psp, 0x2C), far_from_near(tail),
                    far_from_near(first), far_from_near(second)};
    SavedStack stack{};

    ASSERT_TRUE(machine.load_and_execute("Z:\\PROBE.COM", block, stack));
    EXPECT_EQ(record.tail, std::string(" a b\r", 5).insert(0, 1, '\x04'));
    EXPECT_EQ(record.first_fcb, std::string(reinterpret_cast<char*>(first), 16));
    EXPECT_EQ(record.second_fcb, std::string(reinterpret_cast<char*>(second), 16));
    // The length is given because the text holds NULs: 9 + 23 + 4 = 36 bytes, without the empty
    // string that closes the block.
    EXPECT_EQ(record.environment, std::string("PATH=Z:\\\0COMSPEC=Z:\\COMMAND.COM\0X=1\0", 36));
    EXPECT_TRUE(record.own_transfer_area);
    EXPECT_EQ(record.parent_psp, parent_psp);

    // Back in the parent: its prefix and transfer area, and the child's word once.
    EXPECT_EQ(machine.program_layout().psp_segment, parent_psp);
    EXPECT_TRUE(testing_support::far_equal(machine.get_transfer_address(), parent_dta));
    EXPECT_EQ(machine.child_return_code(), 0x002A);
    EXPECT_EQ(machine.child_return_code(), 0x0000);
}

TEST_F(BuiltinChildTest, FailuresGiveDosErrorCodes) {
    uint8_t tail[] = {0, 0x0D};
    ExecBlock block{0, far_from_near(tail), {}, {}};
    SavedStack stack{};
    struct Case {
        const char* path;
        const char* error;
    };
    // A missing file on a drive that is there gives 2, file not found; a drive that is not there
    // gives 3, path not found.
    for (const Case& c : {Case{"Z:\\NOSUCH.COM", "AX=0002h"}, Case{"Q:\\PROBE.COM", "AX=0003h"}}) {
        EXPECT_FALSE(machine.load_and_execute(c.path, block, stack));
        EXPECT_NE(machine.trace().lines().back().find(c.error), std::string::npos)
            << machine.trace().lines().back();
    }
}

void ends_at_once(Dos& dos) {
    dos.end_program(0);
}

TEST(BuiltinChild, ParentOwningAllMemoryCannotLoad) {
    MachineConfig config;
    config.keep_trace = true;
    config.programs = {BuiltinProgram{"COMMAND.COM", ends_at_once, 0x20}};
    Machine machine(config);
    // No resize follows the boot, so the program still owns all memory and the load has to fail
    // with 8, not enough memory, although the program itself is found on Z.
    machine.boot("");
    uint8_t tail[] = {0, 0x0D};
    ExecBlock block{0, far_from_near(tail), {}, {}};
    SavedStack stack{};
    EXPECT_FALSE(machine.load_and_execute("Z:\\COMMAND.COM", block, stack));
    EXPECT_NE(machine.trace().lines().back().find("AX=0008h"), std::string::npos);
}

}  // namespace
}  // namespace platform::emulated
