// Z:\COMMAND.COM as a built-in program of the emulated PC.
#pragma once

#include "platform/emulated/machine.hpp"

namespace command {

// Its entry: each start gets a data object of its own.
void command_entry(platform::Dos& dos);

const platform::emulated::BuiltinProgram& command_program();

// Makes Z:\COMMAND.COM loadable on `machine`.
void add_command_program(platform::emulated::Machine& machine);

}  // namespace command
