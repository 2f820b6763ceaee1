#include "platform/host/host_process.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <string>

#include "platform/host/signals.hpp"

extern char** environ;

namespace platform::host {

namespace {

// How long a child is given to end after a signal from outside was passed on
// to it, in steps of poll_step_ns; then its group is killed.
constexpr int grace_steps = 200;
constexpr long poll_step_ns = 10'000'000;

sigset_t passed_signals() {
    sigset_t passed;
    sigemptyset(&passed);
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&passed, signal_number);
    return passed;
}

// The signals passed on to a running child, blocked from before its start
// until its group is known, so that none ends this program in between.
class PassedSignalsBlocked {
  public:
    PassedSignalsBlocked() {
        const sigset_t passed = passed_signals();
        sigprocmask(SIG_BLOCK, &passed, &saved_);
    }
    ~PassedSignalsBlocked() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }
    // A signal that came while they were blocked is passed on now.
    void unblock() {
        const sigset_t passed = passed_signals();
        sigprocmask(SIG_UNBLOCK, &passed, nullptr);
    }
    PassedSignalsBlocked(const PassedSignalsBlocked&) = delete;
    PassedSignalsBlocked& operator=(const PassedSignalsBlocked&) = delete;

  private:
    sigset_t saved_;
};

// The spawn attributes and file actions, released on every way out.
class SpawnSetup {
  public:
    explicit SpawnSetup(const emulated::HostStart& start) {
        posix_spawnattr_init(&attributes_);
        sigset_t defaults;
        sigemptyset(&defaults);
        for (int signal_number : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ})
            sigaddset(&defaults, signal_number);
        posix_spawnattr_setsigdefault(&attributes_, &defaults);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attributes_, &none);
        // A process group of its own: a signal passed on reaches the child
        // and whatever it starts, and nothing of this program.
        posix_spawnattr_setpgroup(&attributes_, 0);
        posix_spawnattr_setflags(
            &attributes_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
        posix_spawn_file_actions_init(&actions_);
        // The program's descriptor stays open in the child: a script's
        // interpreter opens the script through it, and a program that reads
        // itself (a self-extracting archive) finds itself through argv[0].
        const int program = start.program->file->descriptor();
        posix_spawn_file_actions_adddup2(&actions_, program, program);
        if (start.working_directory != nullptr)
            posix_spawn_file_actions_addfchdir_np(&actions_, start.working_directory->descriptor());
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions_);
        posix_spawnattr_destroy(&attributes_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    const posix_spawnattr_t* attributes() const { return &attributes_; }
    const posix_spawn_file_actions_t* actions() const { return &actions_; }

  private:
    posix_spawnattr_t attributes_;
    posix_spawn_file_actions_t actions_;
};

// Makes `group` the terminal's foreground while it lives, when this program
// is the terminal's foreground: the child reads the keyboard and gets the
// keyboard's Ctrl-C, this program does not.
class TerminalForeground {
  public:
    explicit TerminalForeground(pid_t group) {
        if (isatty(STDIN_FILENO) != 1 || tcgetpgrp(STDIN_FILENO) != getpgrp()) return;
        held_ = set_foreground(group);
        // A child that read the terminal before it was its foreground was
        // stopped for it: it goes on now.
        if (held_) kill(-group, SIGCONT);
    }
    ~TerminalForeground() { give_back(); }
    TerminalForeground(const TerminalForeground&) = delete;
    TerminalForeground& operator=(const TerminalForeground&) = delete;

    void give_back() {
        if (held_) set_foreground(getpgrp());
        held_ = false;
    }

  private:
    // From the background a change of foreground is stopped by SIGTTOU
    // unless that is blocked.
    static bool set_foreground(pid_t group) {
        sigset_t ttou;
        sigset_t saved;
        sigemptyset(&ttou);
        sigaddset(&ttou, SIGTTOU);
        sigprocmask(SIG_BLOCK, &ttou, &saved);
        const bool done = tcsetpgrp(STDIN_FILENO, group) == 0;
        sigprocmask(SIG_SETMASK, &saved, nullptr);
        return done;
    }

    bool held_ = false;
};

emulated::HostExit exit_of(int status) {
    emulated::HostExit exit;
    if (WIFSIGNALED(status)) {
        exit.signalled = true;
        exit.status = WTERMSIG(status);
    } else {
        exit.status = WEXITSTATUS(status);
    }
    return exit;
}

void pause_step() {
    const timespec step{0, poll_step_ns};
    nanosleep(&step, nullptr);
}

// A signal from outside was passed on to the child's group: the child gets
// a bounded time to end, then its group is killed; this program then ends
// by that signal, the terminal given back first.
[[noreturn]] void end_with_child(pid_t child, int signal_number, TerminalForeground& foreground) {
    int status = 0;
    bool ended = false;
    for (int step = 0; step < grace_steps && !ended; ++step) {
        ended = waitpid(child, &status, WNOHANG) == child;
        if (!ended) pause_step();
    }
    if (!ended) {
        kill(-child, SIGKILL);
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    signals::set_child_group(0);
    foreground.give_back();
    signals::end_by_signal(signal_number);
}

emulated::HostExit wait_for(pid_t child, TerminalForeground& foreground) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return {false, errno, false, 0};
        if (const int signal_number = signals::take_passed_on_signal())
            end_with_child(child, signal_number, foreground);
    }
    // A signal passed on as the child ended still ends this program.
    if (const int signal_number = signals::take_passed_on_signal()) {
        signals::set_child_group(0);
        foreground.give_back();
        signals::end_by_signal(signal_number);
    }
    return exit_of(status);
}

// The program as the kernel is given it: its descriptor, never its path.
std::string descriptor_path(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

}  // namespace

emulated::HostExit PosixProcessRunner::run(const emulated::HostStart& start) {
    const std::string program = descriptor_path(start.program->file->descriptor());
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : start.arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    SpawnSetup setup(start);
    if (terminal_ != nullptr) terminal_->leave_raw_mode();
    emulated::HostExit exit;
    {
        PassedSignalsBlocked blocked;
        pid_t child = 0;
        const int failure = posix_spawn(&child, program.c_str(), setup.actions(),
                                        setup.attributes(), argv.data(), environ);
        if (failure != 0) {
            exit = {false, failure, false, 0};
        } else {
            signals::set_child_group(child);
            TerminalForeground foreground(child);
            blocked.unblock();
            exit = wait_for(child, foreground);
            signals::set_child_group(0);
        }
    }
    if (terminal_ != nullptr) terminal_->enter_raw_mode();
    return exit;
}

}  // namespace platform::host
