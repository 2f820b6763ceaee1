// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/host/signals.hpp"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace platform::host::signals {

namespace {

// What the handlers need; they can reach nothing else. Everything a handler
// reads is written before the flag that makes it valid.
struct TerminalState {
    struct termios modes;
    int fd;
    volatile sig_atomic_t modes_saved;
    char restore_text[restore_text_capacity];
    volatile sig_atomic_t restore_length;
};
TerminalState terminal{};

volatile sig_atomic_t continued = 0;
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t child_group = 0;
volatile sig_atomic_t passed_on = 0;

// Default action "terminate" or "core" on Linux, besides SIGPIPE and SIGXFSZ
// (caught to make the failing write report itself) and the real-time signals.
constexpr int ending_signals[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
                                  SIGFPE,  SIGUSR1, SIGSEGV,   SIGUSR2, SIGALRM, SIGTERM, SIGSTKFLT,
                                  SIGXCPU, SIGPROF, SIGVTALRM, SIGIO,   SIGPWR,  SIGSYS};
constexpr int failing_write_signals[] = {SIGPIPE, SIGXFSZ};
constexpr int stop_signals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

bool passed_to_child(int signal_number) {
    return signal_number == SIGINT || signal_number == SIGTERM || signal_number == SIGHUP ||
           signal_number == SIGQUIT;
}

// Async-signal-safe: tcsetattr and write only.
void give_terminal_back() {
    if (terminal.modes_saved) tcsetattr(terminal.fd, TCSANOW, &terminal.modes);
    const sig_atomic_t length = terminal.restore_length;
    if (length > 0) {
        [[maybe_unused]] const ssize_t ignored =
            write(STDOUT_FILENO, terminal.restore_text, static_cast<size_t>(length));
    }
}

void set_action(int signal_number, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a blocking read or poll returns EINTR, so that the main
    // flow sees a resize or a continue at once.
    sigaction(signal_number, &action, nullptr);
}

// Delivers `signal_number` again with its default action, from a handler or
// the main flow: the signal is unblocked for it.
void raise_default(int signal_number) {
    set_action(signal_number, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal_number);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal_number);
}

extern "C" void on_ending_signal(int signal_number) {
    const int saved_errno = errno;
    const pid_t group = child_group;
    if (group > 0 && passed_to_child(signal_number)) {
        kill(-group, signal_number);
        passed_on = signal_number;
        errno = saved_errno;
        return;
    }
    give_terminal_back();
    raise_default(signal_number);
    // Only reached if the signal did not end the process after all.
    _exit(128 + signal_number);
}

extern "C" void on_failing_write(int) {}

extern "C" void on_stop_signal(int signal_number) {
    const int saved_errno = errno;
    give_terminal_back();
    raise_default(signal_number);
    // Continued: the handler again; the main flow takes the terminal back.
    set_action(signal_number, on_stop_signal);
    continued = 1;
    errno = saved_errno;
}

extern "C" void on_continue(int) {
    continued = 1;
}

extern "C" void on_resize(int) {
    resized = 1;
}

bool take(volatile sig_atomic_t& flag) {
    if (!flag) return false;
    flag = 0;
    return true;
}

}  // namespace

bool ends_program(int signal_number) {
    for (int ending : ending_signals) {
        if (ending == signal_number) return true;
    }
    return signal_number >= SIGRTMIN && signal_number <= SIGRTMAX;
}

void install() {
    for (int signal_number : ending_signals) set_action(signal_number, on_ending_signal);
    // Some of the first real-time signals belong to the C library, which
    // refuses to give them away; those are left as they are.
    for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number)
        set_action(signal_number, on_ending_signal);
    for (int signal_number : failing_write_signals) set_action(signal_number, on_failing_write);
    for (int signal_number : stop_signals) set_action(signal_number, on_stop_signal);
    set_action(SIGCONT, on_continue);
    set_action(SIGWINCH, on_resize);
}

void save_terminal_modes(int fd, const struct termios& modes) {
    terminal.modes_saved = 0;
    terminal.modes = modes;
    terminal.fd = fd;
    terminal.modes_saved = 1;
}

void forget_terminal_modes() {
    terminal.modes_saved = 0;
}

void set_restore_text(const char* text, size_t length) {
    terminal.restore_length = 0;
    if (length > restore_text_capacity) length = restore_text_capacity;
    if (length > 0) std::memcpy(terminal.restore_text, text, length);
    terminal.restore_length = static_cast<sig_atomic_t>(length);
}

bool take_continued() {
    return take(continued);
}

bool take_resized() {
    return take(resized);
}

bool events_pending() {
    return continued || resized;
}

void set_child_group(pid_t group) {
    child_group = group;
}

int take_passed_on_signal() {
    const int signal_number = passed_on;
    passed_on = 0;
    return signal_number;
}

void restore_terminal() {
    give_terminal_back();
}

void end_by_signal(int signal_number) {
    give_terminal_back();
    raise_default(signal_number);
    _exit(128 + signal_number);
}

}  // namespace platform::host::signals
