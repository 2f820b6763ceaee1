// SPDX-License-Identifier: GPL-2.0-or-later
// quorlix-install: the installer on the emulated PC, in a Linux terminal.
#include "frontend/session.hpp"
#include "programs/programs.hpp"

int main(int argc, char** argv) {
    const frontend::ProgramInfo info{
        "quorlix-install", "The QUORLIX installer, run on an emulated PC with its own DOS"};
    const auto session = frontend::start_session(argc, argv, info, programs::standard_programs());
    if (!session) return session.error();
    const platform::emulated::BuiltinProgram program = programs::installer();
    (*session)->machine().loader().add_builtin(program);
    (*session)->run_to_end(program);
}
