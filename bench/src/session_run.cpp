// SPDX-License-Identifier: GPL-2.0-or-later
#include "bench/session_run.hpp"

#include "frontend/session.hpp"
#include "platform/emulated/kernel/machine.hpp"
#include "programs/programs.hpp"

namespace bench {
namespace {

// The body returns nothing, so a body that comes back normally ends the program with return code
// 0.
void entry(platform::Dos& dos, ProgramBody body, void* context) {
    body(dos, context);
    dos.end_program(0);
}

}  // namespace

// The argument pointers refer to the strings in `session_arguments`, behind the program name as
// argument 0. The body runs only if the session starts; otherwise the session's error is the
// result.
int run_in_session(const std::vector<std::string>& session_arguments, ProgramBody body,
                   void* context) {
    const frontend::ProgramInfo info{"quorlix-bench", "A benchmark on the emulated PC"};
    std::vector<const char*> argv{info.name};
    for (const std::string& argument : session_arguments) argv.push_back(argument.c_str());
    const auto session = frontend::start_session(static_cast<int>(argv.size()), argv.data(), info,
                                                 programs::standard_programs());
    if (!session) return session.error();
    // The lambda copies the `context` pointer, not the object behind it, which must therefore
    // outlive the run.
    const platform::emulated::BuiltinProgram program{
        "BENCH.COM", [body, context](platform::Dos& dos) { entry(dos, body, context); }, 0x100};
    (*session)->machine().loader().add_builtin(program);
    return (*session)->run(program);
}

}  // namespace bench
