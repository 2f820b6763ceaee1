// SPDX-License-Identifier: GPL-2.0-or-later
#include "frontend/session.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <string>
#include <vector>

namespace frontend {

using namespace platform::host;
namespace {

const ProgramInfo info{"quorlix-test", "test"};

void probe_entry(platform::Dos& dos) {
    dos.end_program(0);
}

struct StartCase {
    std::vector<std::string> arguments;
    bool started;
    int status;              // when not started
    const char* diagnostic;  // on standard error, when not started
};

TEST(StartSession, EndsAtOnceWithTheStatusOrGivesAMachine) {
    const StartCase cases[] = {
        {{"/S"}, true, 0, ""},
        {{"--version"}, false, 0, ""},
        {{"--no-such-option"}, false, exit_status::bad_command_line, "no-such-option"},
        {{"--screens", "/nonexistent-folder/screens.txt"},
         false,
         exit_status::bad_command_line,
         "quorlix-test: cannot open the screens file /nonexistent-folder/screens.txt"},
        {{"--trace", "/nonexistent-folder/trace.txt"},
         false,
         exit_status::bad_command_line,
         "quorlix-test: cannot open the trace file /nonexistent-folder/trace.txt"},
    };
    for (const StartCase& c : cases) {
        std::vector<const char*> argv{info.name};
        for (const std::string& argument : c.arguments) argv.push_back(argument.c_str());
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const auto session =
            start_session(static_cast<int>(argv.size()), argv.data(), info,
                          {emulated::BuiltinProgram{"PROBE.COM", probe_entry, 0x10}});
        testing::internal::GetCapturedStdout();
        const std::string diagnostic = testing::internal::GetCapturedStderr();
        const std::string name = c.arguments.front();
        ASSERT_EQ(session.has_value(), c.started) << name;
        if (c.started) {
            ASSERT_NE(*session, nullptr) << name;
            // The machine has the programs it was given, on Z:.
            EXPECT_NE((*session)->machine().loader().find_builtin("PROBE.COM"), nullptr) << name;
            EXPECT_EQ((*session)->machine().drives().resolve_program("Z:\\PROBE.COM").kind,
                      emulated::ExecTarget::Kind::builtin)
                << name;
            EXPECT_EQ(diagnostic, "") << name;
        } else {
            EXPECT_EQ(session.error(), c.status) << name;
            EXPECT_NE(diagnostic.find(c.diagnostic), std::string::npos) << name << diagnostic;
        }
    }
}

#if !defined(__SANITIZE_ADDRESS__)
// Out of memory ends the program with its status and a message, not with
// std::bad_alloc's terminate. (AddressSanitizer's allocator reports such a
// request itself, so the case runs without it only.)
// Starts a session, then asks for more memory than the process may have.
[[noreturn]] void run_out_of_memory() {
    const char* argv[] = {info.name, "/S"};
    const auto session = start_session(2, argv, info, {});
    const struct rlimit limit { 512u << 20, 512u << 20 };
    setrlimit(RLIMIT_AS, &limit);
    std::vector<char> too_much(size_t{1} << 30);
    std::exit(too_much.empty() ? 1 : 2);
}

TEST(StartSession, OutOfMemoryEndsWithItsStatusAndAMessage) {
    EXPECT_EXIT(run_out_of_memory(), ::testing::ExitedWithCode(exit_status::out_of_memory),
                "quorlix-test: out of memory");
}
#endif

}  // namespace
}  // namespace frontend
