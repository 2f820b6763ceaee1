/*
 * Runs start_session() on a table of command lines and checks that each one either gives a session
 * or ends at once with a status and a diagnostic. Every case gets the same builtin program, so a
 * started session can be asked for it both by name in the loader and by its path on Z:. Standard
 * output and standard error are captured around the call, and the diagnostic is judged only after
 * both captures have ended.
 */
#include "platform/host/session.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform::host {
namespace {

const ProgramInfo info{"quorlix-test", "test"};

// Only has to exist as the entry of PROBE.COM, since the test looks the program up and does not
// run it.
void probe_entry(Dos& dos) {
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
        // The program name takes the place of argv[0]. The other pointers refer to strings in the
        // table, which outlives the call.
        std::vector<const char*> argv{info.name};
        for (const std::string& argument : c.arguments) argv.push_back(argument.c_str());
        // A status that start_session() fails to set stays -1 and does not pass for the 0 that
        // "--version" expects.
        int status = -1;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const auto session =
            start_session(static_cast<int>(argv.size()), argv.data(), info,
                          {emulated::BuiltinProgram{"PROBE.COM", probe_entry, 0x10}}, status);
        // Ends the capture of standard output, whose text is not checked.
        testing::internal::GetCapturedStdout();
        const std::string diagnostic = testing::internal::GetCapturedStderr();
        const std::string name = c.arguments.front();
        // Stops the test on a mismatch, since the branch below uses the session pointer.
        ASSERT_EQ(session != nullptr, c.started) << name;
        if (c.started) {
            // The machine has the programs it was given, on Z:.
            EXPECT_NE(session->machine().loader().find_builtin("PROBE.COM"), nullptr) << name;
            EXPECT_EQ(session->machine().drives().resolve_program("Z:\\PROBE.COM").kind,
                      emulated::ExecTarget::Kind::builtin)
                << name;
            EXPECT_EQ(diagnostic, "") << name;
        } else {
            EXPECT_EQ(status, c.status) << name;
            EXPECT_NE(diagnostic.find(c.diagnostic), std::string::npos) << name << diagnostic;
        }
    }
}

}  // namespace
}  // namespace platform::host
