// SPDX-License-Identifier: GPL-2.0-or-later
// Host child processes for the emulated PC: started with posix_spawn, never
// through a shell, and waited for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/emulated/kernel/loader.hpp"

namespace platform::host {

// The terminal binding's hook: the terminal goes back to its normal modes
// while a child runs and to the machine's raw mode after.
class TerminalModes {
  public:
    virtual void leave_raw_mode() = 0;
    // `interrupted`: the child ended by the terminal's Ctrl-C or Ctrl-Backslash
    // (SIGINT, SIGQUIT), whose echo ("^C") stands at the end of a line.
    virtual void enter_raw_mode(bool interrupted) = 0;

  protected:
    ~TerminalModes() = default;
};

// The PC's console as a host child's: what it writes is shown there, and
// its input is the program's own.
class ChildConsole {
  public:
    // Before a child starts: input read ahead and not used yet is given
    // back, so that the child reads on from there.
    virtual void child_starting() = 0;
    // Bytes the child wrote on its standard output or error.
    virtual void child_output(const uint8_t* bytes, size_t length) = 0;
    // The child has written nothing for a while since its last output (it
    // may wait for an answer): a line it left unfinished is to be shown.
    virtual void child_quiet() = 0;
    // The child and all it started have ended and their output is read: a
    // character or sequence it left unfinished ends with it.
    virtual void child_ended() = 0;

  protected:
    ~ChildConsole() = default;
};

class PosixProcessRunner final : public emulated::HostProcessRunner {
  public:
    // `terminal` may be null: then the terminal's modes are left alone.
    // Without a `console` a child writes on the program's own standard
    // output and error and reads its terminal as it stands. With one, its
    // output goes to the console: when standard input is a terminal, the
    // child runs on a pseudo-terminal of this program's (in its normal
    // modes, 80x25), which gets the user's keys while it runs; otherwise
    // its output comes through a pipe and it reads on in standard input.
    explicit PosixProcessRunner(TerminalModes* terminal = nullptr, ChildConsole* console = nullptr)
        : terminal_(terminal), console_(console) {}

    // The kernel is handed the program's descriptor (execveat, no /proc
    // needed; a script's interpreter gets it as /dev/fd/N, which does need
    // /proc, and a script is refused with a message without it); argv[0] is
    // the program's DOS name. The child works in the directory's descriptor
    // and gets the host's environment and default signal actions. It runs in
    // a process group of its own (a session on a pseudo-terminal), which is
    // the terminal's foreground while it runs, so that a Ctrl-C typed at the
    // keyboard ends the child only. A child that stops is continued.
    // SIGINT, SIGTERM, SIGHUP or SIGQUIT sent to this program meanwhile are
    // passed on to that group and to all the child started; they get two
    // seconds to end, then they are killed, and this program ends by the
    // signal (128 + n). When the child ends, whatever it started that still
    // runs gets SIGTERM and two seconds, then SIGKILL: this program is the
    // subreaper of its descendants, so that those that left the group are
    // found too (through /proc; without it, the group only).
    emulated::HostRun run(const emulated::HostStart& start) override;

  private:
    TerminalModes* terminal_;
    ChildConsole* console_;
};

}  // namespace platform::host
