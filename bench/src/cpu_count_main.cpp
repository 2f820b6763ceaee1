// SPDX-License-Identifier: GPL-2.0-or-later
// quorlix-bench-cpu: quorlix-install with the CPU counting the instructions
// that DOS programs run, written to standard error at the end as
// "instructions N". The count slows the CPU down: time the same work with
// quorlix-install itself.
#include <iostream>

#include "frontend/session.hpp"
#include "platform/emulated/kernel/dos_runner.hpp"
#include "platform/emulated/kernel/machine.hpp"
#include "programs/programs.hpp"

int main(int argc, char** argv) {
    const frontend::ProgramInfo info{"quorlix-bench-cpu",
                                     "quorlix-install, counting the CPU's instructions"};
    const auto session = frontend::start_session(argc, argv, info, programs::standard_programs());
    if (!session) return session.error();
    platform::emulated::Machine& machine = (*session)->machine();
    machine.dos_runner().count_instructions();
    const platform::emulated::BuiltinProgram program = programs::installer();
    machine.loader().add_builtin(program);
    const int status = (*session)->run(program);
    std::cerr << "instructions " << machine.dos_runner().instructions() << '\n';
    return status;
}
