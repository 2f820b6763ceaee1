// Host child processes for the emulated PC: started with posix_spawn, never
// through a shell, and waited for.
#pragma once

#include <string>
#include <vector>

#include "platform/emulated/loader.hpp"

namespace platform::host {

// The terminal binding's hook: the terminal goes back to its normal modes
// while a child runs and to the machine's raw mode after.
class TerminalModes {
  public:
    virtual void leave_raw_mode() = 0;
    virtual void enter_raw_mode() = 0;

  protected:
    ~TerminalModes() = default;
};

class PosixProcessRunner final : public emulated::HostProcessRunner {
  public:
    // `terminal` may be null: then the terminal's modes are left alone.
    explicit PosixProcessRunner(TerminalModes* terminal = nullptr) : terminal_(terminal) {}

    // The kernel is handed the program's descriptor as /proc/self/fd/N,
    // which is also argv[0]; the child works in the directory's descriptor
    // and gets the host's environment and default signal actions. It runs in
    // a process group of its own, which is the terminal's foreground while
    // it runs, so that a Ctrl-C typed at the keyboard ends the child only.
    // SIGINT, SIGTERM, SIGHUP or SIGQUIT sent to this program meanwhile are
    // passed on to that group; the child gets two seconds to end, then its
    // group is killed, and this program ends by the signal (128 + n).
    emulated::HostExit run(const emulated::HostStart& start) override;

  private:
    TerminalModes* terminal_;
};

}  // namespace platform::host
