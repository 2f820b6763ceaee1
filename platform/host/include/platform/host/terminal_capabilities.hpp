// SPDX-License-Identifier: GPL-2.0-or-later
// What the terminal named by TERM can do, from its terminfo entry.
#pragma once

#include <string>
#include <vector>

namespace platform::host {

// Each sequence is as terminfo's own output call writes it (tputs): its
// padding ("$<2>") carried out, never left in the text.
struct TerminalCapabilities {
    // It can put the cursor anywhere (terminfo "cup"): the screen can be
    // mirrored on it.
    bool addresses_cursor = false;
    // Attributes back to normal ("sgr0") and the cursor shown ("cnorm");
    // empty where the terminal has no such sequence.
    std::string reset_attributes;
    std::string show_cursor;
    // The screen cleared with the cursor at the top left ("clear"); empty
    // where the terminal has none.
    std::string home_and_clear;
    // "cup" for each cell of the PC's screen, row * 80 + column; empty
    // without cursor addressing.
    std::vector<std::string> cursor_to;
};

// The capabilities of TERM for the terminal on `fd`; none at all when TERM
// is unset, unknown, or a terminal without cursor addressing (dumb).
TerminalCapabilities terminal_capabilities(int fd);

}  // namespace platform::host
