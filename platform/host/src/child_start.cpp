// SPDX-License-Identifier: GPL-2.0-or-later
#include "child_start.hpp"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

extern char** environ;

namespace platform::host {

namespace {

// Signals whose handlers of this program must not run in the child before
// its exec, and that the child gets in their default action even where
// this program's parent ignored them.
constexpr int defaulted_signals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ};

// In the child between fork and exec: async-signal-safe calls only.
void reset_signals() {
    for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
        struct sigaction action {};
        if (sigaction(signal_number, nullptr, &action) != 0) continue;
        if (action.sa_handler != SIG_IGN && action.sa_handler != SIG_DFL)
            signal(signal_number, SIG_DFL);
    }
    for (int signal_number : defaulted_signals) signal(signal_number, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

bool set_up_console(const ChildStart& start) {
    if (start.terminal != nullptr) {
        const int terminal = open(start.terminal, O_RDWR);
        if (terminal < 0) return false;
        ioctl(terminal, TIOCSCTTY, 0);
        for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
            if (dup2(terminal, fd) < 0) return false;
        }
        if (terminal > STDERR_FILENO) close(terminal);
    } else if (start.output >= 0) {
        if (dup2(start.output, STDOUT_FILENO) < 0 || dup2(start.output, STDERR_FILENO) < 0)
            return false;
    }
    return true;
}

[[noreturn]] void become_child(const ChildStart& start, int report) {
    reset_signals();
    const bool grouped = start.new_session ? setsid() >= 0 : setpgid(0, 0) == 0;
    // The program's descriptor stays open across exec: a script's
    // interpreter reads the script through it, and a program that reads
    // itself finds it there.
    if (grouped && set_up_console(start) && fcntl(start.program, F_SETFD, 0) == 0 &&
        (start.working_directory < 0 || fchdir(start.working_directory) == 0)) {
        syscall(SYS_execveat, start.program, "", start.argv, environ, AT_EMPTY_PATH);
    }
    const int error = errno;
    [[maybe_unused]] const ssize_t ignored = write(report, &error, sizeof error);
    _exit(127);
}

}  // namespace

pid_t start_child(const ChildStart& start) {
    // Closed at the child's exec: nothing read means the exec succeeded,
    // else the child's errno comes through it.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return -1;
    sigset_t all;
    sigset_t saved;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &saved);
    const pid_t child = fork();
    if (child == 0) {
        close(report[0]);
        become_child(start, report[1]);
    }
    const int fork_error = errno;
    // Also from this side, so that the group is there whichever runs first.
    if (child > 0 && !start.new_session) setpgid(child, child);
    sigprocmask(SIG_SETMASK, &saved, nullptr);
    close(report[1]);
    if (child < 0) {
        close(report[0]);
        errno = fork_error;
        return -1;
    }
    int error = 0;
    ssize_t got = 0;
    do {
        got = read(report[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    close(report[0]);
    if (got <= 0) return child;
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    errno = error;
    return -1;
}

}  // namespace platform::host
