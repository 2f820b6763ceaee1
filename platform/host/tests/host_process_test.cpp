// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/host/host_process.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/host_folder.hpp"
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

// A program of a folder, opened as the machine opens one, and the start of
// it in that folder (or in the host's own working directory).
class FolderProgram {
  public:
    FolderProgram(const fs::path& folder, const std::string& name, bool in_folder = true) {
        const auto opened = HostFolder::open(folder.string());
        EXPECT_TRUE(opened) << opened.error();
        folder_ = opened.value_or(nullptr);
        if (folder_ != nullptr) {
            emulated::DosResult<emulated::HostProgram> program = folder_->open_program({}, name);
            EXPECT_TRUE(program) << name << ": DOS error " << program.error();
            if (program) program_ = std::move(*program);
            opened_ = program.has_value();
        }
        if (in_folder) directory_ = folder_->open_working_directory({});
        start_.program = &program_;
        start_.working_directory = directory_.get();
        start_.host_path = (folder / name).string();
    }
    emulated::HostRun run(PosixProcessRunner& runner, std::vector<std::string> arguments = {}) {
        if (!opened_) return emulated::not_started(ENOENT);
        start_.arguments = std::move(arguments);
        return runner.run(start_);
    }
    emulated::HostStart& start() { return start_; }

  private:
    std::shared_ptr<HostFolder> folder_;
    emulated::HostProgram program_;
    std::unique_ptr<emulated::HostHandle> directory_;
    emulated::HostStart start_;
    bool opened_ = false;
};

class RecordingTerminal final : public TerminalModes {
  public:
    void leave_raw_mode() override { calls += "leave "; }
    void enter_raw_mode(bool interrupted) override {
        calls += interrupted ? "enter-interrupted " : "enter ";
    }
    std::string calls;
};

TEST(PosixProcessRunner, PassesArgumentsAsTheyStandAndRunsInTheFolder) {
    TempFolder folder;
    write_script(folder.path() / "args",
                 "for a in \"$@\"; do printf '[%s]' \"$a\"; done > out; pwd >> out\n");
    PosixProcessRunner runner;
    FolderProgram program(folder.path(), "ARGS");
    const emulated::HostRun exit = program.run(runner, {"one", "t*o", "\xFF", "$HOME", "a;b"});
    ASSERT_TRUE(exit);
    EXPECT_FALSE(exit->signalled);
    EXPECT_EQ(exit->status, 0);
    EXPECT_EQ(read_file(folder.path() / "out"),
              "[one][t*o][\xFF][$HOME][a;b]" + fs::canonical(folder.path()).string() + "\n");
}

TEST(PosixProcessRunner, ReportsExitStatusAndSignal) {
    TempFolder folder;
    PosixProcessRunner runner;
    write_script(folder.path() / "status", "exit 42\n");
    const emulated::HostRun status = FolderProgram(folder.path(), "STATUS").run(runner);
    ASSERT_TRUE(status);
    EXPECT_FALSE(status->signalled);
    EXPECT_EQ(status->status, 42);

    write_script(folder.path() / "killed", "kill -TERM $$\nexit 3\n");
    const emulated::HostRun killed = FolderProgram(folder.path(), "KILLED").run(runner);
    ASSERT_TRUE(killed);
    EXPECT_TRUE(killed->signalled);
    EXPECT_EQ(killed->status, SIGTERM);
}

TEST(PosixProcessRunner, ChildGetsDefaultInterruptHandlingAndHostEnvironment) {
    TempFolder folder;
    setenv("QUORLIX_PROCESS_TEST", "seen", 1);
    write_script(folder.path() / "interrup",
                 "printf '%s' \"$QUORLIX_PROCESS_TEST\" > env\nkill -INT $$\n");
    PosixProcessRunner runner;
    const emulated::HostRun exit = FolderProgram(folder.path(), "INTERRUP").run(runner);
    ASSERT_TRUE(exit);
    EXPECT_TRUE(exit->signalled);
    EXPECT_EQ(exit->status, SIGINT);
    EXPECT_EQ(read_file(folder.path() / "env"), "seen");
    // The parent's own handling is back as it was.
    struct sigaction current {};
    sigaction(SIGINT, nullptr, &current);
    EXPECT_EQ(current.sa_handler, SIG_DFL);
}

TEST(PosixProcessRunner, ChildLeadsAProcessGroupOfItsOwn) {
    TempFolder folder;
    write_script(folder.path() / "group", "echo $$ $(cut -d' ' -f5 /proc/$$/stat) > group\n");
    PosixProcessRunner runner;
    ASSERT_TRUE(FolderProgram(folder.path(), "GROUP").run(runner));
    std::istringstream noted(read_file(folder.path() / "group"));
    pid_t child = 0;
    pid_t group = 0;
    noted >> child >> group;
    EXPECT_GT(child, 0);
    EXPECT_EQ(group, child);
    EXPECT_NE(group, getpgrp());
}

// Whether `pid` is gone: not even a zombie left to reap.
bool gone(pid_t pid) {
    return kill(pid, 0) != 0 && errno == ESRCH;
}

TEST(PosixProcessRunner, NothingTheChildStartedOutlivesIt) {
    TempFolder folder;
    // Grandchildren that ignore SIGTERM and SIGHUP: one in the child's
    // group, one in a session of its own; each notes its pid before the
    // child ends.
    write_script(folder.path() / "leaves",
                 "stubborn='trap \"\" TERM HUP; echo $$ >\"$1\"; exec sleep 1000'\n"
                 "sh -c \"$stubborn\" x in-group &\n"
                 "setsid sh -c \"$stubborn\" x in-session &\n"
                 "for i in $(seq 3000); do\n"
                 "    [ -s in-group ] && [ -s in-session ] && exit 0\n"
                 "    sleep 0.01\n"
                 "done\n"
                 "exit 1\n");
    PosixProcessRunner runner;
    const emulated::HostRun exit = FolderProgram(folder.path(), "LEAVES").run(runner);
    ASSERT_TRUE(exit);
    EXPECT_EQ(exit->status, 0);
    for (const char* noted : {"in-group", "in-session"}) {
        const pid_t pid = std::atoi(read_file(folder.path() / noted).c_str());
        ASSERT_GT(pid, 0) << noted;
        EXPECT_TRUE(gone(pid)) << noted << " " << pid << " still runs";
        if (!gone(pid)) kill(pid, SIGKILL);
    }
}

TEST(PosixProcessRunner, AChildThatStopsItselfIsContinued) {
    TempFolder folder;
    write_script(folder.path() / "stops", "kill -STOP $$\necho continued > mark\nexit 7\n");
    PosixProcessRunner runner;
    const emulated::HostRun exit = FolderProgram(folder.path(), "STOPS").run(runner);
    ASSERT_TRUE(exit);
    EXPECT_FALSE(exit->signalled);
    EXPECT_EQ(exit->status, 7);
    EXPECT_EQ(read_file(folder.path() / "mark"), "continued\n");
}

TEST(PosixProcessRunner, NoShellIsInvolved) {
    TempFolder folder;
    write_script(folder.path() / "true", "exit 0\n");
    PosixProcessRunner runner;
    FolderProgram program(folder.path(), "TRUE");
    // The host path names the program in messages only: no shell ever
    // sees it, nor the arguments.
    program.start().host_path = folder.path().string() + "/true; touch hacked";
    const emulated::HostRun exit = program.run(runner, {";", "touch", "hacked2"});
    ASSERT_TRUE(exit);
    EXPECT_EQ(exit->status, 0);
    EXPECT_FALSE(fs::exists(folder.path() / "hacked"));
    EXPECT_FALSE(fs::exists(folder.path() / "hacked2"));
}

TEST(PosixProcessRunner, TerminalLeavesRawModeWhileChildRuns) {
    TempFolder folder;
    RecordingTerminal terminal;
    PosixProcessRunner runner(&terminal);
    write_script(folder.path() / "true", "exit 0\n");
    FolderProgram(folder.path(), "TRUE").run(runner);
    EXPECT_EQ(terminal.calls, "leave enter ");
    // A child that cannot be started gives the terminal back too.
    std::ofstream(folder.path() / "nointerp") << "#!/no/such/interpreter\n";
    fs::permissions(folder.path() / "nointerp", fs::perms::owner_all);
    const emulated::HostRun failed = FolderProgram(folder.path(), "NOINTERP").run(runner);
    EXPECT_FALSE(failed);
    EXPECT_EQ(terminal.calls, "leave enter leave enter ");
}

// A child ended by SIGINT or SIGQUIT, as the terminal's Ctrl-C or Ctrl-Backslash
// ends it, is told apart from one ended otherwise.
TEST(PosixProcessRunner, TerminalIsToldOfAChildThatCtrlCEnded) {
    TempFolder folder;
    const std::pair<const char*, const char*> cases[] = {
        {"INT", "leave enter-interrupted "},
        {"QUIT", "leave enter-interrupted "},
        {"TERM", "leave enter "},
    };
    for (const auto& [signal_name, calls] : cases) {
        RecordingTerminal terminal;
        PosixProcessRunner runner(&terminal);
        write_script(folder.path() / "selfkill", std::string("kill -") + signal_name + " $$\n");
        const emulated::HostRun exit = FolderProgram(folder.path(), "SELFKILL").run(runner);
        ASSERT_TRUE(exit) << signal_name;
        EXPECT_TRUE(exit->signalled) << signal_name;
        EXPECT_EQ(terminal.calls, calls) << signal_name;
    }
}

// A console that keeps what the child wrote, and takes a moment over each
// piece, as a slow terminal does: a child that writes fast has long ended
// while much of its output still waits.
class SlowConsole final : public ChildConsole {
  public:
    void child_starting() override {}
    void child_output(const uint8_t* bytes, size_t length) override {
        output.append(reinterpret_cast<const char*>(bytes), length);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void child_quiet() override {}
    void child_ended() override { ended_with = output.size(); }
    std::string output;
    size_t ended_with = 0;
};

// A child that writes far more than a pipe or a pseudo-terminal holds (64
// KiB) and ends at once: what is still unread when it has ended reaches the
// console, all of it, before the console is told of the end.
TEST(PosixProcessRunner, OutputLeftWhenTheChildEndsIsDrainedToTheConsole) {
    TempFolder folder;
    constexpr size_t size = 300 * 1024;
    write_script(folder.path() / "flood",
                 "head -c " + std::to_string(size) + " /dev/zero | tr '\\0' x\n");
    SlowConsole console;
    PosixProcessRunner runner(nullptr, &console);
    const emulated::HostRun exit = FolderProgram(folder.path(), "FLOOD").run(runner);
    ASSERT_TRUE(exit);
    EXPECT_EQ(exit->status, 0);
    EXPECT_EQ(console.output.size(), size);
    EXPECT_EQ(console.output.find_first_not_of('x'), std::string::npos);
    EXPECT_EQ(console.ended_with, size);
}

}  // namespace
}  // namespace platform::host
