// SPDX-License-Identifier: GPL-2.0-or-later
// Program loading on the emulated PC: built-in programs run in process with a
// program segment prefix of their own; host executables run as child
// processes through a HostProcessRunner.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/dos.hpp"
#include "platform/dos_shell.hpp"
#include "platform/emulated/kernel/dos_error.hpp"
#include "platform/emulated/kernel/dos_image.hpp"
#include "platform/emulated/kernel/dos_result.hpp"
#include "platform/emulated/kernel/drive_folder.hpp"

namespace platform::emulated {

class Machine;
struct ExecTarget;
struct ProgramStart;

// A built-in program's code; what it captures is its own, as a loaded
// program's data would be. It is given the DOS services, and the command
// interpreter's own services when it takes them as a second argument. Code
// that gives back a return code (uint8_t) has ended the program with it, as
// a DOS program's start-up code ends it by end program (4Ch) when its main
// returns: the program is left without an exception. Code that gives back
// nothing ends by end program (or, returning, with 0).
class ProgramEntry {
  public:
    ProgramEntry() = default;
    ProgramEntry(std::nullptr_t) {}
    template <typename Code>
    ProgramEntry(Code code) {
        if constexpr (std::is_invocable_v<Code&, Dos&, DosShell&>) {
            run_ = [code](Dos& dos, DosShell& shell) mutable { return ended(code, dos, shell); };
        } else {
            run_ = [code](Dos& dos, DosShell&) mutable { return ended(code, dos); };
        }
    }

    // The return code that the code gave back, if it gives one.
    std::optional<uint8_t> operator()(Dos& dos, DosShell& shell) const { return run_(dos, shell); }
    explicit operator bool() const { return static_cast<bool>(run_); }

  private:
    template <typename Code, typename... Services>
    static std::optional<uint8_t> ended(Code& code, Services&... services) {
        if constexpr (std::is_same_v<std::invoke_result_t<Code&, Services&...>, uint8_t>) {
            return code(services...);
        } else {
            code(services...);
            return std::nullopt;
        }
    }

    std::function<std::optional<uint8_t>(Dos&, DosShell&)> run_;
};

struct BuiltinProgram {
    const char* name;  // 8.3 name, upper case: "COMMAND.COM"
    ProgramEntry entry;
    uint16_t image_paragraphs;  // code and data, in 16-byte paragraphs
};

// How a host child ended.
struct HostExit {
    bool signalled = false;
    int status = 0;  // exit status, or the signal number
};

// A host child's end, or the host's errno when it could not be started.
using HostRun = tl::expected<HostExit, int>;

inline tl::unexpected<int> not_started(int error) {
    return tl::unexpected<int>(error);
}

// A host child to start: the program file and the directory it works in,
// both held open by their folder; the host path only names it in messages.
struct HostStart {
    const HostProgram* program = nullptr;
    const HostHandle* working_directory = nullptr;  // nullptr: the host's own
    std::string host_path;
    std::string dos_name;                // the program's DOS name: argv[0]
    std::vector<std::string> arguments;  // argv[1] on
};

class HostProcessRunner {
  public:
    // Starts the child and waits until it has ended.
    virtual HostRun run(const HostStart& start) = 0;

  protected:
    ~HostProcessRunner() = default;
};

// How a child ended, in the high byte of the child return code word. A host
// child killed by a signal counts as a critical-error end, with the signal
// number as its return code.
namespace termination {
inline constexpr uint8_t normal = 0;
inline constexpr uint8_t ctrl_c = 1;
inline constexpr uint8_t critical_error = 2;
}  // namespace termination

// The word of get child return code (4Dh) for a host child's end.
uint16_t host_return_word(const HostExit& exit);

// The command tail text of an exec block split at blanks and tabs, every
// other byte as it stands.
std::vector<std::string> split_tail_arguments(const std::string& tail_text);

class Loader {
  public:
    void add_builtin(const BuiltinProgram& program) { builtins_.push_back(program); }
    // Case-insensitive; nullptr when there is no such program.
    const BuiltinProgram* find_builtin(const std::string& name) const;

    // Load and execute (4Bh, AL 00h) for the current process of `machine`.
    // Returns when the child has ended; DOS's code when it could not be
    // loaded.
    DosResult<> load_and_execute(Machine& machine, const char* path, ExecBlock& block);
    // The DOS program at `path` read and parsed for load without running
    // and load overlay (4Bh 01h, 03h): 0Bh for a host program or a built-in
    // one, whose code is no image. `full_path` gets its true name.
    static DosResult<DosImage> read_image(Machine& machine, const char* path,
                                          std::string& full_path);
    // What a child started with `block` gets: its tail, FCBs and
    // environment.
    static ProgramStart program_start(const ExecBlock& block);

  private:
    // A DOS program file run on the CPU: an MZ program, or else (as DOS
    // loads any other file) a COM image; nothing when `file`, opened from
    // `path`, is a host program (ELF or "#!"). The file is closed before
    // the program runs.
    std::optional<DosResult<>> run_dos_program(Machine& machine, const char* path,
                                               std::unique_ptr<DriveFile> file,
                                               const ExecBlock& block);
    DosResult<> run_builtin(Machine& machine, const BuiltinProgram& program,
                            const ExecBlock& block);
    DosResult<> run_host(Machine& machine, const ExecTarget& target, const ExecBlock& block);

    std::vector<BuiltinProgram> builtins_;
};

}  // namespace platform::emulated
