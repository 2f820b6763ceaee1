// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/host/signals.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "base/testing/case_names.hpp"
#include "platform/host/standard_descriptors.hpp"

namespace platform::host {
namespace {

// Checks which signals count as ending the program, how the installed handlers act on them, and
// how closed standard descriptors are filled. A table drives the classification through
// ends_program. The other tests run inside EXPECT_EXIT, where a forked child calls
// signals::install before it raises or provokes anything, then folds its findings into one exit
// status. The parent sees only how that child ended, so a failed condition shows as a wrong code,
// not as an expectation of its own.
struct SignalCase {
    const char* name;
    int signal_number;
    bool ends_program;
};

class EndsProgram : public ::testing::TestWithParam<SignalCase> {};

TEST_P(EndsProgram, ClassifiesTheSignal) {
    EXPECT_EQ(signals::ends_program(GetParam().signal_number), GetParam().ends_program);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, EndsProgram,
    ::testing::Values(SignalCase{"Hangup", SIGHUP, true}, SignalCase{"Terminate", SIGTERM, true},
                      SignalCase{"Trap", SIGTRAP, true}, SignalCase{"User2", SIGUSR2, true},
                      SignalCase{"Profile", SIGPROF, true}, SignalCase{"BadCall", SIGSYS, true},
                      SignalCase{"FirstRealTime", SIGRTMIN, true},
                      SignalCase{"LastRealTime", SIGRTMAX, true},
                      // A failing write reports itself; these never end it.
                      SignalCase{"BrokenPipe", SIGPIPE, false},
                      SignalCase{"FileTooLarge", SIGXFSZ, false},
                      SignalCase{"Stop", SIGTSTP, false}, SignalCase{"Continue", SIGCONT, false},
                      SignalCase{"Resize", SIGWINCH, false}, SignalCase{"Child", SIGCHLD, false}),
    testing_support::CaseName());

// Each case runs in a child of its own (a death test), since it changes the
// process's handlers or descriptors.
TEST(SignalHandling, EndsTheProcessAsTheSignalWould) {
    // The exit with 0 is reached only if raise returns. KilledBySignal then fails, since it wants
    // a death by SIGUSR1 and not a normal exit.
    EXPECT_EXIT(
        {
            signals::install();
            raise(SIGUSR1);
            std::exit(0);
        },
        ::testing::KilledBySignal(SIGUSR1), "");
}

TEST(SignalHandling, WriteToAClosedPipeFailsWithEpipeInsteadOfEnding) {
    // Closing the read end first leaves the pipe without a reader, which is what makes write fail
    // with EPIPE. Under the default action of SIGPIPE the child would die here instead of exiting.
    // Code 2 keeps a failed pipe() apart from a wrong write result, code 1.
    EXPECT_EXIT(
        {
            signals::install();
            int ends[2];
            if (pipe(ends) != 0) std::exit(2);
            close(ends[0]);
            const bool failed = write(ends[1], "x", 1) < 0 && errno == EPIPE;
            std::exit(failed ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(SignalHandling, PassesEndingSignalsToTheRunningChildsGroup) {
    EXPECT_EXIT(
        {
            signals::install();
            const pid_t child = fork();
            if (child == 0) {
                // Both child and parent call setpgid, so the group exists whichever of them runs
                // first; otherwise the signal could be passed on before there is a group to
                // receive it.
                setpgid(0, 0);
                pause();
                // Reached only if a handler returned from the signal. The status then shows a
                // normal exit, WIFSIGNALED is false and the test fails.
                _exit(0);
            }
            setpgid(child, child);
            signals::set_child_group(child);
            raise(SIGTERM);  // this process lives on
            const int passed = signals::take_passed_on_signal();
            int status = 0;
            waitpid(child, &status, 0);
            const bool child_ended = WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM;
            std::exit(
                passed == SIGTERM && child_ended && signals::take_passed_on_signal() == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(SignalHandling, NotesAResizeOnce) {
    // events_pending is asked while the resize is still untaken. The first take_resized reports it
    // and clears it, so the second must give false.
    EXPECT_EXIT(
        {
            signals::install();
            const bool before = signals::take_resized();
            raise(SIGWINCH);
            const bool pending = signals::events_pending();
            const bool first = signals::take_resized();
            const bool second = signals::take_resized();
            std::exit(!before && pending && first && !second ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Compares st_rdev, the device a node stands for, and not st_dev, the file system it lies on. A
// closed descriptor makes fstat fail and gives false.
bool is_dev_null(int fd) {
    struct stat of_fd {};
    struct stat null {};
    return fstat(fd, &of_fd) == 0 && stat("/dev/null", &null) == 0 &&
           of_fd.st_rdev == null.st_rdev && S_ISCHR(of_fd.st_mode);
}

TEST(StandardDescriptors, ClosedOnesBecomeDevNullAndOpenOnesStay) {
    // Standard output stays open as the control: its status flags, read before and after the call,
    // must be equal.
    EXPECT_EXIT(
        {
            close(STDIN_FILENO);
            close(STDERR_FILENO);
            const int output_flags = fcntl(STDOUT_FILENO, F_GETFL);
            const bool made = make_standard_descriptors_valid();
            const bool ok = made && is_dev_null(STDIN_FILENO) && is_dev_null(STDERR_FILENO) &&
                            fcntl(STDOUT_FILENO, F_GETFL) == output_flags;
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace platform::host
