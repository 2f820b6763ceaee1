// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/host/host_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <string>

#include "child_start.hpp"
#include "child_tree.hpp"
#include "platform/emulated/devices/screen.hpp"
#include "platform/host/shown_text.hpp"
#include "platform/host/signals.hpp"
#include "platform/host/terminal.hpp"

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

// Bounded rounds of SIGKILL for a tree that keeps starting processes.
constexpr int kill_rounds = 100;

// Ends what is left of the child's group `group` and of this program's
// descendants: `signal_number` (then SIGCONT, so that a stopped one acts on
// it), up to the grace time for all of it to end, then SIGKILL. `child`,
// when not yet reaped, is reaped on the way (its status in `status`).
// Nothing is sent when nothing is left. A signal from outside that comes
// meanwhile cuts the grace time short; it is returned.
int end_all(pid_t group, pid_t child, int& status, int signal_number, bool skip_group) {
    if (!child_tree::any_left(group, child, status)) return 0;
    child_tree::signal_all(group, signal_number, skip_group);
    child_tree::signal_all(group, SIGCONT);
    int passed = 0;
    for (int step = 0; step < grace_steps && passed == 0; ++step) {
        passed = signals::take_passed_on_signal();
        if (!child_tree::any_left(group, child, status)) return passed;
        pause_step();
    }
    for (int round = 0; round < kill_rounds && child_tree::any_left(group, child, status);
         ++round) {
        child_tree::signal_all(group, SIGKILL);
        pause_step();
    }
    // A child that outlived every round is waited for: nothing can keep
    // it from SIGKILL for ever.
    while (child != 0 && waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return passed;
}

// A signal from outside was passed on to the child's group: it and what it
// started get a bounded time to end, then they are killed; this program
// then ends by that signal, the terminal given back first.
[[noreturn]] void end_with_child(pid_t child, int signal_number, TerminalForeground& foreground) {
    int status = 0;
    end_all(child, child, status, signal_number, true);
    signals::set_child_group(0);
    foreground.give_back();
    signals::end_by_signal(signal_number);
}

// After the child's end: what it started ends too. A signal passed on as
// the child ended, or while the rest ended, still ends this program.
void end_leftovers(pid_t child, TerminalForeground& foreground) {
    int status = 0;
    int signal_number = end_all(child, 0, status, SIGTERM, false);
    if (signal_number == 0) signal_number = signals::take_passed_on_signal();
    if (signal_number == 0) return;
    child_tree::signal_all(child, SIGKILL);
    signals::set_child_group(0);
    foreground.give_back();
    signals::end_by_signal(signal_number);
}

// Whether the child has ended. One that stopped (SIGSTOP, SIGTSTP, a
// terminal read from the background) is continued: like a DOS program, it
// runs until it ends, and nothing here waits on a stopped child for ever.
bool child_ended(pid_t child, int& status, bool block) {
    for (;;) {
        const pid_t changed = waitpid(child, &status, WUNTRACED | (block ? 0 : WNOHANG));
        if (changed < 0 && errno == EINTR) return false;
        // Not there to wait for (reaped already): it has ended.
        if (changed < 0) {
            status = 0;
            return true;
        }
        if (changed == 0) return false;
        if (!WIFSTOPPED(status)) return true;
        // A read or mode change from the background stops it again at once
        // while this program is in the background itself: not in a busy loop.
        if (WSTOPSIG(status) == SIGTTIN || WSTOPSIG(status) == SIGTTOU) pause_step();
        kill(-child, SIGCONT);
        kill(child, SIGCONT);
        if (!block) return false;
    }
}

emulated::HostExit wait_for(pid_t child, TerminalForeground& foreground) {
    int status = 0;
    while (!child_ended(child, status, true)) {
        if (const int signal_number = signals::take_passed_on_signal())
            end_with_child(child, signal_number, foreground);
    }
    end_leftovers(child, foreground);
    return exit_of(status);
}

// How often, while a child runs on a console of this program's, its end is
// looked for when it writes nothing.
constexpr int relay_poll_ms = 50;
// Polls without output after which the child counts as quiet.
constexpr int quiet_polls = 4;
constexpr size_t relay_chunk = 4096;
// What is read of the output once the child and all it started have ended:
// what they left in the pipe or the pseudo-terminal. Bounded for a writer
// that could not be reached (no /proc), which would write for ever.
constexpr size_t drain_limit = 1 << 20;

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

// What is ready in the output, to its end or the limit, without waiting.
void drain(int from, ChildConsole& console) {
    uint8_t output[relay_chunk];
    for (size_t taken = 0; taken < drain_limit;) {
        const ssize_t count = read(from, output, sizeof output);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return;
        console.child_output(output, static_cast<size_t>(count));
        taken += static_cast<size_t>(count);
    }
}

// While the child runs: its output to the console, the user's keys to its
// terminal. When it has ended, what it started is ended too and the output
// drained: a descendant that holds the output open and writes on stalls
// nothing.
emulated::HostExit relay(pid_t child, const ConsoleEnds& ends, ChildConsole& console,
                         TerminalForeground& foreground) {
    int status = 0;
    pollfd watched[2] = {{ends.output, POLLIN, 0}, {-1, POLLIN, 0}};
    int polls_without_output = 0;
    if (ends.input >= 0) watched[1].fd = STDIN_FILENO;
    while (!child_ended(child, status, false)) {
        const int ready = poll(watched, 2, relay_poll_ms);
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
    }
    // Keys typed after its end are this program's again.
    end_leftovers(child, foreground);
    drain(ends.output, console);
    console.child_ended();
    return exit_of(status);
}

// Whether a script can start from its descriptor: the kernel hands its
// interpreter the script as /dev/fd/N, which only /proc provides.
bool script_reachable(int fd) {
    const std::string path = "/dev/fd/" + std::to_string(fd);
    const int opened = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (opened < 0) return false;
    struct stat reached {};
    struct stat checked {};
    const bool same = fstat(opened, &reached) == 0 && fstat(fd, &checked) == 0 &&
                      reached.st_dev == checked.st_dev && reached.st_ino == checked.st_ino;
    close(opened);
    return same;
}

void report_unreachable_script(const emulated::HostStart& start, int fd) {
    const std::string message = std::string(program_invocation_short_name) + ": cannot start " +
                                shown(start.host_path.empty() ? start.dos_name : start.host_path) +
                                ": a script's interpreter is given it as /dev/fd/" +
                                std::to_string(fd) + ", which needs /proc mounted\n";
    [[maybe_unused]] const bool ignored = write_all(STDERR_FILENO, message);
}

}  // namespace

emulated::HostRun PosixProcessRunner::run(const emulated::HostStart& start) {
    const int program = start.program->file->descriptor();
    if (start.program->script && !script_reachable(program)) {
        report_unreachable_script(start, program);
        return emulated::not_started(ENOENT);
    }
    child_tree::adopt_orphans();
    // argv[0] is the DOS name the program was started by, as a DOS program
    // sees it; the program file itself stays open in the child.
    const std::string name = start.dos_name.empty() ? start.host_path : start.dos_name;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(name.c_str()));
    for (const std::string& argument : start.arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    const Console console = console_ == nullptr         ? Console::inherited
                            : isatty(STDIN_FILENO) == 1 ? Console::pseudo_terminal
                                                        : Console::pipe;
    ConsoleEnds ends;
    if (console != Console::inherited) {
        console_->child_starting();
        if (!ends.open(console)) return emulated::not_started(errno);
    }
    ChildStart child_start;
    child_start.program = program;
    if (start.working_directory != nullptr)
        child_start.working_directory = start.working_directory->descriptor();
    // A process group of its own: a signal passed on reaches the child and
    // whatever it starts, and nothing of this program. On a pseudo-terminal,
    // a session of its own, whose controlling terminal that is.
    child_start.new_session = console == Console::pseudo_terminal;
    if (console == Console::pseudo_terminal) child_start.terminal = ends.terminal_name.c_str();
    if (console == Console::pipe) child_start.output = ends.child_side;
    child_start.argv = argv.data();
    // Only a child that writes on the terminal itself gets it in its own
    // modes; one on a console of this program's leaves it raw.
    const bool hands_over_terminal = console == Console::inherited;
    if (terminal_ != nullptr && hands_over_terminal) terminal_->leave_raw_mode();
    emulated::HostRun exit;
    {
        PassedSignalsBlocked blocked;
        const pid_t child = start_child(child_start);
        if (child < 0) {
            exit = emulated::not_started(errno);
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
        terminal_->enter_raw_mode(exit && exit->signalled &&
                                  (exit->status == SIGINT || exit->status == SIGQUIT));
    }
    return exit;
}

}  // namespace platform::host
