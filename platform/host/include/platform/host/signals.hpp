// SPDX-License-Identifier: GPL-2.0-or-later
// The process's signal handling, set up once at start: every signal that
// would end the program gives the terminal back first, stops give it back
// and take it again, and a resize or a continue is noted for the main flow.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <cstddef>

namespace platform::host::signals {

// Installs the handlers. Signals whose default action ends the process give
// the terminal back (its saved modes, then the display's restore text) and
// then end it as their default action would, so the parent sees 128 + n.
// SIGPIPE and SIGXFSZ are caught and do nothing, so that a write to a closed
// pipe or past the file size limit fails with EPIPE or EFBIG and is reported
// where it happened. SIGTSTP, SIGTTIN and SIGTTOU give the terminal back and
// stop; SIGCONT and SIGWINCH are noted (see take_continued, take_resized).
// Handlers, unlike ignored signals, are reset in a child at exec.
void install();

// The modes to give the terminal on `fd` back on the way out; RawMode sets
// them while it is active.
void save_terminal_modes(int fd, const struct termios& modes);
void forget_terminal_modes();

// Bytes written to standard output on the way out or at a stop, after the
// modes (attributes reset, cursor shown). At most restore_text_capacity
// bytes are kept; empty clears it.
inline constexpr size_t restore_text_capacity = 64;
void set_restore_text(const char* text, size_t length);

// Whether a SIGCONT or SIGWINCH came since the last call.
bool take_continued();
bool take_resized();
// Whether any noted event waits to be taken.
bool events_pending();

// A host child runs in process group `group`: SIGINT, SIGTERM, SIGHUP and
// SIGQUIT are passed on to that group and remembered instead of ending the
// program. 0 ends that.
void set_child_group(pid_t group);
// The last signal passed on to the child's group since the last call; 0 if
// none.
int take_passed_on_signal();

// Gives the terminal back (modes and restore text); async-signal-safe.
void restore_terminal();

// Gives the terminal back and ends the process by `signal_number`, as its
// default action does.
[[noreturn]] void end_by_signal(int signal_number);

// Whether a signal is one that the handlers treat as ending the program.
bool ends_program(int signal_number);

}  // namespace platform::host::signals
