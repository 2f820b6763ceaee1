// SPDX-License-Identifier: GPL-2.0-or-later
#include <csignal>
#include <cstring>
#include <string>

#include "base/testing/far_compare.hpp"
#include "pc_fixture.hpp"

namespace launcher::testing {
namespace {

// Runs commands from the parent on the emulated PC and checks what really happened: the arguments
// and folder a host script saw, the return code word, the parent's buffers, the trace and the
// screen. Scripts are found through drive C:, whose root is the fixture's folder, while the
// interpreter comes from Z:. Where a test needs a folder or a script, it makes it before the run
// that looks for it.
class PcRunTest : public PcFixture {};

TEST_F(PcRunTest, ScriptInCurrentDirectoryGetsItsTailAsArguments) {
    write_script(folder / "prog.com", "exit 7");
    boot(default_environment);
    // Blanks and the tab both separate arguments, the trailing blank adds no empty one, and the
    // star reaches the script unexpanded.
    run("prog", " one  t*o\t3 ");
    EXPECT_EQ(read_file(folder / "args.txt"), "[one][t*o][3]" + folder.string() + "\n");
    // The high byte tells how the child ended, 0 for a normal end; the low byte is its exit code.
    EXPECT_EQ(area.status_word, 0x0007);
    EXPECT_STREQ(area.path_buffer, "prog.com");
}

TEST_F(PcRunTest, ScriptsFoundAlongPathAsComAndExe) {
    write_script(folder / "bin" / "first.com", "exit 1", "first.txt");
    write_script(folder / "tools" / "second.exe", "exit 2", "second.txt");
    // The folders are lower case on the host, so the lookup must ignore case. One entry ends in a
    // backslash and one does not; both must work.
    boot({{"PATH", "C:\\BIN;C:\\TOOLS\\"}, {"COMSPEC", "Z:\\COMMAND.COM"}});
    run("first", " \xFF ");
    // The output lands in the root and not in `bin`: a child runs in the current directory, not in
    // the one it was found in.
    EXPECT_EQ(read_file(folder / "first.txt"), "[\xFF]" + folder.string() + "\n");
    EXPECT_EQ(area.status_word, 0x0001);
    run("second", " qrxsetup.exe ");
    EXPECT_EQ(read_file(folder / "second.txt"), "[qrxsetup.exe]" + folder.string() + "\n");
    EXPECT_EQ(area.status_word, 0x0002);
    // After a start as .exe the buffer holds the name without its extension.
    EXPECT_STREQ(area.path_buffer, "C:\\TOOLS\\second");
}

TEST_F(PcRunTest, ChildRunsInTheHostFolderOfTheCurrentDirectory) {
    write_script(folder / "sub" / "here.com", "exit 0");
    boot(default_environment);
    ASSERT_TRUE(machine->change_directory("SUB"));
    run("here", "");
    EXPECT_EQ(read_file(folder / "sub" / "args.txt"), (folder / "sub").string() + "\n");
}

TEST_F(PcRunTest, ChildKilledBySignalEndsAsCriticalError) {
    write_script(folder / "killed.com", "kill -TERM $$");
    boot(default_environment);
    run("killed", "");
    // The high byte 2 is DOS's critical-error ending and the low byte is the signal number; with
    // SIGTERM as 15 the word is 0x020F.
    EXPECT_EQ(area.status_word, 0x0200 | SIGTERM);
}

TEST_F(PcRunTest, LoadFailuresCarryDosErrorCodes) {
    // A plain output stream gives the file no execute permission, so this script is found but
    // cannot be started, which ends as 000Bh (bad format) and not 0002h (not found).
    std::ofstream(folder / "plain.com") << "#!/bin/sh\nexit 0\n";
    std::ofstream(folder / "binary.com") << "MZ not for this machine";
    fs::permissions(folder / "binary.com", fs::perms::owner_all);
    write_script(folder / "fine.com", "exit 0");
    struct Case {
        const char* path;
        bool shrink;
        const char* error;
    };
    for (const Case& c :
         {Case{"C:\\MISSING.COM", true, "AX=0002h"}, Case{"C:\\PLAIN.COM", true, "AX=000Bh"},
          Case{"C:\\BINARY.COM", true, "AX=000Bh"}, Case{"C:\\FINE.COM", false, "AX=0008h"},
          Case{"Z:\\COMMAND.COM", false, "AX=0008h"}}) {
        SCOPED_TRACE(c.path);
        // The memory is shrunk at boot, so each case needs a boot of its own; the new machine also
        // keeps earlier cases out of the trace.
        boot(default_environment, c.shrink);
        platform::SavedStack stack{};
        EXPECT_FALSE(machine->load_and_execute(c.path, launcher.exec_block, stack));
        EXPECT_EQ(machine->trace().lines().back().substr(0, 5), "21.4B");
        EXPECT_NE(machine->trace().lines().back().find(std::string("CF=1 ") + c.error),
                  std::string::npos)
            << machine->trace().lines().back();
    }
}

TEST_F(PcRunTest, MissingProgramReachesTheInterpreter) {
    boot(default_environment);
    run("nosuch", " a b");
    EXPECT_NE(screen_text().find("Bad command or file name"), std::string::npos) << screen_text();
    EXPECT_TRUE(trace_has("-- start \"COMMAND.COM\""));
    // Two blanks follow the name: one is put in after it, the other is the first character of the
    // tail.
    EXPECT_TRUE(trace_has("tail=\"/C nosuch  a b\""));
}

TEST_F(PcRunTest, NoComspecStillTakesTheReturnCodeWord) {
    write_script(folder / "seven.com", "exit 7");
    boot({{"PATH", ""}});
    run("seven", "");
    EXPECT_EQ(area.status_word, 7);
    // A value no run here would give, so that a word left unwritten shows up.
    area.status_word = 0xBEEF;
    run("nosuch", "");
    // DOS gives the word once; the failed interpreter start leaves it 0.
    EXPECT_EQ(area.status_word, 0);
}

TEST_F(PcRunTest, ParentBuffersAreIntactAfterTheInterpreterRan) {
    std::ofstream(folder / "readme.txt") << "text";
    boot(default_environment);
    // The filler makes any byte written outside the expected prefix show up in the full-length
    // comparisons below.
    std::memset(area.transfer_area, 0x5A, sizeof area.transfer_area);
    std::memset(area.path_buffer, 0x5A, sizeof area.path_buffer);
    const platform::FarPtr parent_dta = platform::far_from_near(area.transfer_area);
    machine->set_transfer_address(parent_dta);
    const uint16_t parent_psp = machine->program_layout().psp_segment;

    run("dir/w", " ");

    std::string expected_transfer(sizeof area.transfer_area, '\x5A');
    // Count 0, the blank turned into CR, the closing CR and NUL. The explicit length is needed
    // because the text starts with a NUL.
    expected_transfer.replace(0, 4, std::string("\x00\r\r\x00", 4));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(area.transfer_area), sizeof area.transfer_area),
              expected_transfer);
    std::string expected_path(sizeof area.path_buffer, '\x5A');
    // The path buffer is reused for the interpreter's tail: "/C dir/w " is 9 characters, and the
    // CR, CR and NUL are copied from the transfer area.
    expected_path.replace(0, 13, std::string("\x09/C dir/w \r\r\x00", 13));
    EXPECT_EQ(std::string(area.path_buffer, sizeof area.path_buffer), expected_path);
    // The interpreter ran as a program of its own, so the transfer address and the current PSP
    // must be the parent's again.
    EXPECT_TRUE(testing_support::far_equal(machine->get_transfer_address(), parent_dta));
    EXPECT_EQ(machine->program_layout().psp_segment, parent_psp);
    EXPECT_NE(screen_text().find("README.TXT"), std::string::npos) << screen_text();
    EXPECT_EQ(area.status_word, 0);
}

TEST_F(PcRunTest, DriveChangeSelectsTheDrive) {
    boot(default_environment);
    // Drives count from A: as 0, so Z: is 25. Leaving C: first makes the way back to 2 a real
    // change.
    run("z:", "");
    EXPECT_EQ(machine->current_drive(), 25);
    run("C:", "");
    EXPECT_EQ(machine->current_drive(), 2);
}

}  // namespace
}  // namespace launcher::testing
