#include "platform/host/host_process.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/testing/host_files.hpp"

namespace platform::host {
namespace {

namespace fs = std::filesystem;

using testing_support::read_file;

// A folder of its own for each test.
class TempFolder : public testing_support::TemporaryFolder {
  public:
    TempFolder() : TemporaryFolder("host-process") {}
};

std::string write_script(const fs::path& path, const std::string& body) {
    std::ofstream(path) << "#!/bin/sh\n" << body;
    fs::permissions(path, fs::perms::owner_all);
    return path.string();
}

class RecordingTerminal final : public TerminalModes {
  public:
    void leave_raw_mode() override { calls += "leave "; }
    void enter_raw_mode() override { calls += "enter "; }
    std::string calls;
};

TEST(PosixProcessRunner, PassesArgumentsAsTheyStandAndRunsInTheFolder) {
    TempFolder folder;
    const std::string script =
        write_script(folder.path() / "args",
                     "for a in \"$@\"; do printf '[%s]' \"$a\"; done > out; pwd >> out\n");
    PosixProcessRunner runner;
    const emulated::HostExit exit =
        runner.run(script, {"one", "t*o", "\xFF", "$HOME", "a;b"}, folder.path().string());
    EXPECT_TRUE(exit.started);
    EXPECT_FALSE(exit.signalled);
    EXPECT_EQ(exit.status, 0);
    EXPECT_EQ(read_file(folder.path() / "out"),
              "[one][t*o][\xFF][$HOME][a;b]" + fs::canonical(folder.path()).string() + "\n");
}

TEST(PosixProcessRunner, ReportsExitStatusAndSignal) {
    TempFolder folder;
    PosixProcessRunner runner;
    const emulated::HostExit status =
        runner.run(write_script(folder.path() / "status", "exit 42\n"), {}, "");
    EXPECT_TRUE(status.started);
    EXPECT_FALSE(status.signalled);
    EXPECT_EQ(status.status, 42);

    const emulated::HostExit killed =
        runner.run(write_script(folder.path() / "killed", "kill -TERM $$\nexit 3\n"), {}, "");
    EXPECT_TRUE(killed.started);
    EXPECT_TRUE(killed.signalled);
    EXPECT_EQ(killed.status, SIGTERM);
}

TEST(PosixProcessRunner, ChildGetsDefaultInterruptHandlingAndHostEnvironment) {
    TempFolder folder;
    setenv("QUORLIX_PROCESS_TEST", "seen", 1);
    const std::string script = write_script(
        folder.path() / "interrupt", "printf '%s' \"$QUORLIX_PROCESS_TEST\" > env\nkill -INT $$\n");
    PosixProcessRunner runner;
    const emulated::HostExit exit = runner.run(script, {}, folder.path().string());
    EXPECT_TRUE(exit.signalled);
    EXPECT_EQ(exit.status, SIGINT);
    EXPECT_EQ(read_file(folder.path() / "env"), "seen");
    // The parent's own handling is back as it was.
    struct sigaction current {};
    sigaction(SIGINT, nullptr, &current);
    EXPECT_EQ(current.sa_handler, SIG_DFL);
}

TEST(PosixProcessRunner, NoShellIsInvolved) {
    TempFolder folder;
    PosixProcessRunner runner;
    const emulated::HostExit exit = runner.run(
        folder.path().string() + "/missing; touch " + folder.path().string() + "/hacked", {}, "");
    EXPECT_FALSE(exit.started);
    EXPECT_EQ(exit.error, ENOENT);
    EXPECT_FALSE(fs::exists(folder.path() / "hacked"));
}

TEST(PosixProcessRunner, TerminalLeavesRawModeWhileChildRuns) {
    TempFolder folder;
    RecordingTerminal terminal;
    PosixProcessRunner runner(&terminal);
    runner.run(write_script(folder.path() / "true", "exit 0\n"), {}, "");
    EXPECT_EQ(terminal.calls, "leave enter ");
    runner.run((folder.path() / "missing").string(), {}, "");
    EXPECT_EQ(terminal.calls, "leave enter leave enter ");
}

}  // namespace
}  // namespace platform::host
