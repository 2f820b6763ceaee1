// Program loading on the emulated PC: built-in programs run in process with a
// program segment prefix of their own; host executables run as child
// processes through a HostProcessRunner.
// (Interface sketch: the command-runner work fills this in.)
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos.hpp"

namespace platform::emulated {

class Machine;

using ProgramEntry = void (*)(Dos& dos);

struct BuiltinProgram {
    const char* name;           // 8.3 name, upper case: "COMMAND.COM"
    ProgramEntry entry;
    uint16_t image_paragraphs;  // code and data, in 16-byte paragraphs
};

// How a host child ended.
struct HostExit {
    bool signalled = false;
    int status = 0;  // exit status, or the signal number
};

class HostProcessRunner {
public:
    virtual HostExit run(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& working_directory) = 0;

protected:
    ~HostProcessRunner() = default;
};

class Loader {
public:
    void add_builtin(const BuiltinProgram& program) { builtins_.push_back(program); }
    const BuiltinProgram* find_builtin(const std::string& name) const;

    // Load and execute (4Bh, AL 00h) for the current process of `machine`.
    bool load_and_execute(Machine& machine, const char* path, ExecBlock& block, uint16_t& error);

private:
    std::vector<BuiltinProgram> builtins_;
};

}  // namespace platform::emulated
