// SPDX-License-Identifier: GPL-2.0-or-later
// A write that failed to one of the program's outputs: the screens file, the
// trace file or standard output. It ends the run, with the file named.
#pragma once

#include <string>

namespace platform::host {

struct WriteFailure {
    std::string file;  // "the trace file T", "standard output"
    int error;         // errno
    // Standard output, where a closed pipe ends the program quietly.
    bool standard_output = false;
};

}  // namespace platform::host
