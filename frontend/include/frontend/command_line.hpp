// SPDX-License-Identifier: GPL-2.0-or-later
// The command line of the Linux programs: the DOS command tail, drives,
// environment, and the screens and trace files.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/emulated/kernel/drives.hpp"
#include "platform/host/display.hpp"

namespace frontend {

namespace emulated = platform::emulated;
using platform::host::DisplayChoice;

// Exit statuses of the Linux programs. A DOS program's end gives its own
// return code; the front end's own ends are kept to the numbers that
// programs which run another one use (env, nice, timeout), so that a return
// code is never taken for one of them: 125 a failure of the front end, 126 a
// program that cannot be run, 127 one that is not there, 128 + n signal n.
namespace exit_status {
inline constexpr int failure = 125;
inline constexpr int cannot_run = 126;
inline constexpr int not_found = 127;
inline constexpr int signal_base = 128;

// The front end's failures, each by what it is.
inline constexpr int bad_command_line = failure;
// Standard input ran out while the program waited for a key.
inline constexpr int out_of_input = failure;
// A write to the screens file, the trace file or standard output failed.
inline constexpr int write_failed = failure;
inline constexpr int out_of_memory = failure;
// The emulated PC cannot be made or fails underneath the program.
inline constexpr int pc_failed = failure;
// The first program could not be loaded.
inline constexpr int not_loaded = cannot_run;
// Ctrl-C at a key read: DOS's break ended the program, as SIGINT would.
inline constexpr int ctrl_c = signal_base + 2;
// Standard output was a pipe whose reader is gone (head, a pager quit):
// the status of a program ended by SIGPIPE, and no message.
inline constexpr int pipe_closed = signal_base + 13;
}  // namespace exit_status

inline constexpr size_t max_tail = 126;

struct Options {
    std::string tail;  // each argument behind one blank
    std::vector<emulated::DriveMount> drives;
    std::vector<std::pair<std::string, std::string>> environment;
    // What 21h 30h reports: minor << 8 | major.
    uint16_t dos_version = 0x0005;
    std::string screens_file;  // "-": standard output, and no display there
    DisplayChoice display = DisplayChoice::automatic;
    uint16_t code_page = 437;
    std::string trace_file;
    // A host child writes on the terminal itself rather than on the PC's
    // screen (a full-screen program).
    bool children_on_terminal = false;
    // Host programs in the mounted folders may run (--host-programs, or
    // QUORLIX_HOST_PROGRAMS=1 in the environment).
    bool host_programs = false;
};

struct ProgramInfo {
    const char* name;         // "quorlix-install"
    const char* description;  // one line for --help
    // What --help shows after the options and before the exit statuses;
    // made only when --help is given.
    std::string (*help_text)() = nullptr;
};

// Each argument behind one blank, byte for byte.
std::string build_command_tail(const std::vector<std::string>& arguments);

// Sets `name` to `value`, in place if the environment holds the name (case
// aside, as DOS looks names up), else at the end.
void set_variable(std::vector<std::pair<std::string, std::string>>& environment,
                  const std::string& name, const std::string& value);
void unset_variable(std::vector<std::pair<std::string, std::string>>& environment,
                    const std::string& name);

// Parses the command line into `options`. Gives an exit status when the
// program is to end at once (--help, --version: 0; a bad command line:
// exit_status::bad_command_line, with the message on standard error).
std::optional<int> parse_command_line(int argc, const char* const* argv, const ProgramInfo& info,
                                      Options& options);

}  // namespace frontend
