// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/host/host_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <string>

#include "platform/emulated/screen.hpp"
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

// Where a child's standard descriptors lead.
enum class Console {
    inherited,        // this program's own
    pseudo_terminal,  // a pseudo-terminal of this program's, the child's controlling terminal
    pipe,             // output through a pipe, input this program's own
};

// The descriptors this program holds of a child's console while it runs.
struct ConsoleEnds {
    int output = -1;  // what the child writes, to read
    int input = -1;   // where the user's keys go (the pseudo-terminal)
    int child_side = -1;
    std::string terminal_name;

    ConsoleEnds() = default;
    ConsoleEnds(const ConsoleEnds&) = delete;
    ConsoleEnds& operator=(const ConsoleEnds&) = delete;
    ~ConsoleEnds() {
        close_child_side();
        if (output >= 0) close(output);
    }
    void close_child_side() {
        if (child_side >= 0) close(child_side);
        child_side = -1;
    }
    bool open(Console console);
};

void set_flags(int fd, int descriptor_flags, int status_flags) {
    fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | descriptor_flags);
    if (status_flags != 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | status_flags);
}

bool ConsoleEnds::open(Console console) {
    if (console == Console::pipe) {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) return false;
        output = ends[0];
        child_side = ends[1];
        set_flags(output, 0, O_NONBLOCK);
        return true;
    }
    // The kernel's default modes of a terminal: cooked, with echo and the
    // usual control characters; the PC's screen size.
    winsize size{};
    size.ws_row = emulated::Screen::rows;
    size.ws_col = emulated::Screen::columns;
    int master = -1;
    if (openpty(&master, &child_side, nullptr, nullptr, &size) != 0) return false;
    output = master;
    input = master;
    set_flags(master, FD_CLOEXEC, O_NONBLOCK);
    set_flags(child_side, FD_CLOEXEC, 0);
    char name[64] = {};
    if (ptsname_r(master, name, sizeof name) != 0) return false;
    terminal_name = name;
    return true;
}

// The spawn attributes and file actions, released on every way out.
class SpawnSetup {
  public:
    SpawnSetup(const emulated::HostStart& start, Console console, const ConsoleEnds& ends) {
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
        // and whatever it starts, and nothing of this program. On a
        // pseudo-terminal, a session of its own, whose controlling terminal
        // that is.
        posix_spawnattr_setpgroup(&attributes_, 0);
        const short group_flag =
            console == Console::pseudo_terminal ? POSIX_SPAWN_SETSID : POSIX_SPAWN_SETPGROUP;
        posix_spawnattr_setflags(&attributes_,
                                 POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | group_flag);
        posix_spawn_file_actions_init(&actions_);
        if (console == Console::pseudo_terminal) {
            // Opened after setsid, it becomes the controlling terminal.
            posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, ends.terminal_name.c_str(),
                                             O_RDWR, 0);
            posix_spawn_file_actions_adddup2(&actions_, STDIN_FILENO, STDOUT_FILENO);
            posix_spawn_file_actions_adddup2(&actions_, STDIN_FILENO, STDERR_FILENO);
        } else if (console == Console::pipe) {
            posix_spawn_file_actions_adddup2(&actions_, ends.child_side, STDOUT_FILENO);
            posix_spawn_file_actions_adddup2(&actions_, ends.child_side, STDERR_FILENO);
        }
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
    TerminalForeground(pid_t group, bool wanted) {
        if (!wanted || isatty(STDIN_FILENO) != 1 || tcgetpgrp(STDIN_FILENO) != getpgrp()) return;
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

// How often, while a child runs on a console of this program's, its end is
// looked for when it writes nothing.
constexpr int relay_poll_ms = 50;
// Polls without output after which the child counts as quiet.
constexpr int quiet_polls = 4;
constexpr size_t relay_chunk = 4096;

// The user's keys to the child's terminal, as far as it takes them now;
// keys typed ahead beyond its input buffer are dropped rather than waited on.
void pass_keys(int from, int to) {
    uint8_t keys[relay_chunk];
    const ssize_t count = read(from, keys, sizeof keys);
    if (count <= 0) return;
    for (ssize_t done = 0; done < count;) {
        const ssize_t written = write(to, keys + done, static_cast<size_t>(count - done));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        done += written;
    }
}

// Whether the child's output is still open: what it wrote goes to the
// console.
bool pass_output(int from, ChildConsole& console) {
    uint8_t output[relay_chunk];
    const ssize_t count = read(from, output, sizeof output);
    if (count > 0) console.child_output(output, static_cast<size_t>(count));
    // A pseudo-terminal whose last child side closed reads EIO.
    return count > 0 || (count < 0 && (errno == EINTR || errno == EAGAIN));
}

// While the child runs: its output to the console, the user's keys to its
// terminal; then what it left in the output. Ends when the child has ended
// and nothing more is ready to read (a descendant may hold the output open).
emulated::HostExit relay(pid_t child, const ConsoleEnds& ends, ChildConsole& console,
                         TerminalForeground& foreground) {
    int status = 0;
    bool ended = false;
    pollfd watched[2] = {{ends.output, POLLIN, 0}, {-1, POLLIN, 0}};
    int polls_without_output = 0;
    if (ends.input >= 0) watched[1].fd = STDIN_FILENO;
    for (;;) {
        const int ready = poll(watched, 2, ended ? 0 : relay_poll_ms);
        if (ready < 0 && errno == EINTR) {
            if (const int signal_number = signals::take_passed_on_signal())
                end_with_child(child, signal_number, foreground);
            continue;
        }
        if (ready > 0 && watched[0].revents != 0) {
            if (!pass_output(ends.output, console)) watched[0].fd = -1;
            polls_without_output = 0;
        } else if (++polls_without_output == quiet_polls) {
            console.child_quiet();
        }
        if (ready > 0 && (watched[1].revents & POLLIN) != 0) pass_keys(STDIN_FILENO, ends.input);
        if (ready > 0 && (watched[1].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0)
            watched[1].fd = -1;
        // Only a poll made after the end was seen shows that nothing is left:
        // the child may write its last lines between a poll and its end.
        // Keys typed after its end are this program's again.
        const bool output_left = watched[0].fd >= 0 && ready > 0 && watched[0].revents != 0;
        if (ended && !output_left) break;
        if (!ended && waitpid(child, &status, WNOHANG) == child) {
            ended = true;
            watched[1].fd = -1;
        }
    }
    if (const int signal_number = signals::take_passed_on_signal()) {
        signals::set_child_group(0);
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

    const Console console = console_ == nullptr         ? Console::inherited
                            : isatty(STDIN_FILENO) == 1 ? Console::pseudo_terminal
                                                        : Console::pipe;
    ConsoleEnds ends;
    if (console != Console::inherited) {
        console_->child_starting();
        if (!ends.open(console)) return {false, errno, false, 0};
    }
    SpawnSetup setup(start, console, ends);
    // Only a child that writes on the terminal itself gets it in its own
    // modes; one on a console of this program's leaves it raw.
    const bool hands_over_terminal = console == Console::inherited;
    if (terminal_ != nullptr && hands_over_terminal) terminal_->leave_raw_mode();
    emulated::HostExit exit;
    {
        PassedSignalsBlocked blocked;
        pid_t child = 0;
        const int failure = posix_spawn(&child, program.c_str(), setup.actions(),
                                        setup.attributes(), argv.data(), environ);
        if (failure != 0) {
            exit = {false, failure, false, 0};
        } else {
            ends.close_child_side();
            signals::set_child_group(child);
            TerminalForeground foreground(child, hands_over_terminal);
            blocked.unblock();
            exit = hands_over_terminal ? wait_for(child, foreground)
                                       : relay(child, ends, *console_, foreground);
            signals::set_child_group(0);
        }
    }
    if (terminal_ != nullptr && hands_over_terminal) {
        terminal_->enter_raw_mode(exit.signalled &&
                                  (exit.status == SIGINT || exit.status == SIGQUIT));
    }
    return exit;
}

}  // namespace platform::host
