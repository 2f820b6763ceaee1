#include "bench/session_run.hpp"

#include "platform/emulated/machine.hpp"
#include "platform/host/session.hpp"
#include "programs/programs.hpp"

namespace bench {
namespace {

using platform::emulated::Machine;

struct Body {
    ProgramBody body;
    void* context;
};

void entry(platform::Dos& dos) {
    auto& machine = static_cast<Machine&>(dos);
    const auto* body = static_cast<const Body*>(machine.program_data());
    body->body(dos, body->context);
    dos.end_program(0);
}

}  // namespace

int run_in_session(const std::vector<std::string>& session_arguments, ProgramBody body,
                   void* context) {
    const platform::host::ProgramInfo info{"quorlix-bench", "A benchmark on the emulated PC"};
    std::vector<const char*> argv{info.name};
    for (const std::string& argument : session_arguments) argv.push_back(argument.c_str());
    int status = 0;
    const auto session = platform::host::start_session(static_cast<int>(argv.size()), argv.data(),
                                                       info, programs::standard_programs(), status);
    if (!session) return status;
    Body program_body{body, context};
    session->machine().attach_program_data(entry, &program_body);
    const platform::emulated::BuiltinProgram program{"BENCH.COM", entry, 0x100};
    session->machine().loader().add_builtin(program);
    return session->run(program);
}

}  // namespace bench
