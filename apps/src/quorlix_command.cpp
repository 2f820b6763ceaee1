// quorlix-command: the command interpreter of the emulated PC, in a Linux
// terminal, to look at folders with DOS's eyes ("quorlix-command /C dir/w").
#include <iostream>

#include "platform/host/session.hpp"

int main(int argc, char** argv) {
    const platform::host::ProgramInfo info{
        "quorlix-command", "The command interpreter of the emulated PC, with its own DOS"};
    platform::host::Options options;
    if (const auto status = platform::host::parse_command_line(argc, argv, info, options)) {
        return *status;
    }
    std::string error;
    const auto session = platform::host::Session::create(options, error);
    if (!session) {
        std::cerr << info.name << ": " << error << '\n';
        return platform::host::exit_status::bad_command_line;
    }
    // Every machine has its interpreter on Z:.
    return session->run(*session->machine().loader().find_builtin("COMMAND.COM"));
}
