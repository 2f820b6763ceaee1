// SPDX-License-Identifier: GPL-2.0-or-later
// Runs a piece of code as a built-in program on the emulated PC, through the
// same host session as quorlix-install: the drives, the terminal mirror and
// the key source of the real binary.
#pragma once

#include <string>
#include <vector>

#include "platform/dos.hpp"

namespace bench {

// The code run as the program; `context` is handed through unchanged.
using ProgramBody = void (*)(platform::Dos& dos, void* context);

// `session_arguments`: quorlix-install's own options (--drive, --env, ...).
// Gives the program's exit status as quorlix-install would, or 2 with a
// message on standard error when the session cannot be set up.
int run_in_session(const std::vector<std::string>& session_arguments, ProgramBody body,
                   void* context);

}  // namespace bench
