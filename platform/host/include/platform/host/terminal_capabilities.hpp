// SPDX-License-Identifier: GPL-2.0-or-later
// What the terminal named by TERM can do, from its terminfo entry.
#pragma once

#include <string>

namespace platform::host {

struct TerminalCapabilities {
    // It can put the cursor anywhere (terminfo "cup"): the screen can be
    // mirrored on it.
    bool addresses_cursor = false;
    // Attributes back to normal ("sgr0") and the cursor shown ("cnorm");
    // empty where the terminal has no such sequence.
    std::string reset_attributes;
    std::string show_cursor;
};

// The capabilities of TERM for the terminal on `fd`; none at all when TERM
// is unset, unknown, or a terminal without cursor addressing (dumb).
TerminalCapabilities terminal_capabilities(int fd);

}  // namespace platform::host
