// SPDX-License-Identifier: GPL-2.0-or-later
// What the terminal named by TERM can do, from its terminfo entry.
#pragma once

#include <memory>
#include <string>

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

    // "cup" for the cell at `row`, `column` of the PC's screen; empty
    // without cursor addressing. Each cell's sequence is made the first time
    // it is asked for: a start does not pay for the cells it never moves to.
    const std::string& cursor_to(int row, int column) const;

    // The terminfo entry that "cup" is made from, kept while it is needed.
    struct Entry;
    std::shared_ptr<Entry> entry;
};
// The capabilities of TERM for the terminal on `fd`; none at all when TERM
// is unset, unknown, or a terminal without cursor addressing (dumb).
TerminalCapabilities terminal_capabilities(int fd);

}  // namespace platform::host
