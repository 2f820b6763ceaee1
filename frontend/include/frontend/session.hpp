// SPDX-License-Identifier: GPL-2.0-or-later
// One run of a program on the emulated PC from the Linux command line: the
// machine built from the options, with the terminal, the keys and the
// screens and trace files of the host. Shared by the Linux programs.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "frontend/command_line.hpp"
#include "platform/emulated/devices/child_output.hpp"
#include "platform/emulated/kernel/machine.hpp"
#include "platform/host/display.hpp"
#include "platform/host/host_process.hpp"
#include "platform/host/host_result.hpp"
#include "platform/host/keys.hpp"
#include "platform/host/monotonic_clock.hpp"
#include "platform/host/screens_file.hpp"
#include "platform/host/terminal.hpp"
#include "platform/host/write_failure.hpp"

namespace frontend {

using platform::host::ChildConsole;
using platform::host::ConsoleTerminalKeys;
using platform::host::Display;
using platform::host::HostResult;
using platform::host::InterruptHook;
using platform::host::PosixProcessRunner;
using platform::host::RawMode;
using platform::host::ScreensFile;
using platform::host::StreamKeys;
using platform::host::TerminalKeys;
using platform::host::TerminalModes;
using platform::host::TraceFile;

class Session final : private TerminalModes,
                      private InterruptHook,
                      private ChildConsole,
                      private emulated::FinalEnd {
  public:
    // A machine with `programs` on Z:; the message when a file cannot be
    // opened. `program_name` leads the messages of a
    // failed write.
    static HostResult<std::unique_ptr<Session>> create(
        const Options& options, std::vector<emulated::BuiltinProgram> programs,
        const char* program_name = "quorlix");
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Register built-in programs here before run().
    emulated::Machine& machine() { return *machine_; }

    // Runs `program` as the first process with the options' tail, the
    // terminal taken over while it runs; gives the exit status. A failed
    // write to the screens file, the trace file or standard output ends the
    // run with a message and exit_status::write_failed.
    int run(const emulated::BuiltinProgram& program);
    // As run(), for a program's main: the process ends with the exit status.
    // When the program ends by end program, it ends there, after the same
    // last output, with nothing unwound back through the program.
    [[noreturn]] void run_to_end(const emulated::BuiltinProgram& program);

  private:
    Session(const Options& options, const char* program_name);
    // The last output after the run (the screens file, the display's final
    // state), the terminal given back, and the exit status.
    int finish(const emulated::RunResult& result);
    int write_failed(const platform::host::WriteFailure& failure);
    // No CPU can be made, or the PC fails otherwise: a message and
    // exit_status::pc_failed, after the last output.
    int pc_failed(const emulated::PcFailure& failure);
    int exit_status_of(const emulated::RunResult& result) const;
    [[noreturn]] void program_ended(const emulated::ProgramRun& run) override;
    class Observers;
    class HostPrograms;
    // The hint on the option that lets host programs run, when one was
    // refused; once, at the end of the run.
    void tell_refused_host_program() const;

    // Around a host child, which uses the terminal itself: the screen shown
    // as it stands and the terminal's own modes; then raw mode and a full
    // redraw.
    void leave_raw_mode() override;
    void enter_raw_mode(bool interrupted) override;
    // A signal came while the program waits for a key: after a continue the
    // terminal is taken again and drawn anew, after a resize drawn anew.
    void interrupted() override;
    // A host child's output on the PC's screen, shown as it comes; its input
    // is the rest of the program's.
    void child_starting() override;
    void child_output(const uint8_t* bytes, size_t length) override;
    void child_quiet() override;
    void child_ended() override;

    Options options_;
    const char* program_name_;
    // The PC's code page, in use while the session lives.
    std::unique_ptr<emulated::CodePage> code_page_;
    bool input_is_terminal_;
    std::unique_ptr<TerminalKeys> terminal_keys_;
    std::unique_ptr<StreamKeys> stream_keys_;
    // The terminal as the console's keyboard while the keys are redirected.
    std::unique_ptr<ConsoleTerminalKeys> console_keys_;
    std::unique_ptr<Display> display_;  // none when the screens go to standard output
    ScreensFile screens_;
    TraceFile trace_;
    std::unique_ptr<Observers> observers_;
    platform::host::MonotonicClock clock_;
    std::unique_ptr<RawMode> raw_mode_;
    bool child_has_terminal_ = false;
    PosixProcessRunner runner_;
    std::unique_ptr<HostPrograms> host_programs_;
    std::unique_ptr<emulated::Machine> machine_;
    std::unique_ptr<emulated::ChildOutput> child_output_;
};

// A session, or the exit status of a program that is to end at once.
using SessionStart = tl::expected<std::unique_ptr<Session>, int>;

// The session of a Linux program, from its command line, with `programs` on
// Z:; or the exit status to end with at once: after --help or --version, or
// on a bad command line or a file that cannot be opened (the message on
// standard error). It first makes descriptors 0 to 2 valid, installs the
// signal handlers and makes running out of memory end the program with a
// message and exit_status::out_of_memory.
SessionStart start_session(int argc, const char* const* argv, const ProgramInfo& info,
                           std::vector<emulated::BuiltinProgram> programs);

}  // namespace frontend
