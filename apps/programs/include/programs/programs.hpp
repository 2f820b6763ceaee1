// SPDX-License-Identifier: GPL-2.0-or-later
// The built-in programs of the Linux programs' emulated PC: the installer,
// the command interpreter and MORE, each run in process with data of its own.
#pragma once

#include <vector>

#include "platform/emulated/kernel/loader.hpp"

namespace programs {

// INSTALL.COM, the installer.
platform::emulated::BuiltinProgram installer();

// COMMAND.COM, the command interpreter.
platform::emulated::BuiltinProgram command_interpreter();

// MORE.COM, which shows its input a screen at a time.
platform::emulated::BuiltinProgram more();

// What every machine of the Linux programs has on Z:: COMMAND.COM and
// MORE.COM. Tests that run the interpreter, or a program through COMSPEC,
// take them from here too.
std::vector<platform::emulated::BuiltinProgram> standard_programs();

}  // namespace programs
