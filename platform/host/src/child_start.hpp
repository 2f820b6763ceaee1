// SPDX-License-Identifier: GPL-2.0-or-later
// Starts a host child from the descriptor of its checked program file with
// execveat (AT_EMPTY_PATH), which needs no /proc, in a process group or
// session of its own.
#pragma once

#include <sys/types.h>

namespace platform::host {

struct ChildStart {
    int program = -1;            // the checked program file, at least 3
    int working_directory = -1;  // -1: this program's own
    bool new_session = false;    // a session of its own, else a process group
    // The child's controlling terminal and standard descriptors, by name
    // (opened after setsid it becomes its controlling terminal), or null.
    const char* terminal = nullptr;
    int output = -1;  // made its standard output and error, unless -1
    char* const* argv = nullptr;
};

// The child's pid once its exec has succeeded (so its group or session is
// there), or -1 with errno set to the reason it could not start.
pid_t start_child(const ChildStart& start);

}  // namespace platform::host
