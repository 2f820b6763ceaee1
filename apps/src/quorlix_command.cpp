// quorlix-command: the command interpreter of the emulated PC, in a Linux
// terminal, to look at folders with DOS's eyes ("quorlix-command /C dir/w").
#include "platform/host/session.hpp"
#include "programs/programs.hpp"

int main(int argc, char** argv) {
    const platform::host::ProgramInfo info{
        "quorlix-command", "The command interpreter of the emulated PC, with its own DOS"};
    int status = 0;
    const auto session =
        platform::host::start_session(argc, argv, info, programs::standard_programs(), status);
    if (!session) return status;
    return session->run(programs::command_interpreter());
}
