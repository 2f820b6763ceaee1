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
    // The cursor hidden ("civis"); empty where it cannot be.
    std::string hide_cursor;
    // Attributes ("bold", "blink", "smul", "rev"); empty where missing.
    std::string bold;
    std::string blink;
    std::string underline;
    std::string reverse;
    // How many colours the terminal shows ("colors": 0, 8, 16, 256, ...),
    // and the sequences of the PC's colours 0 to 15 (black, blue, green,
    // cyan, red, magenta, brown, light grey, then their bright forms) as
    // foreground and background, made from "setaf"/"setab" or, on a
    // terminal without, the 8-colour "setf"/"setb". Empty where none is;
    // only the first 8 are there when the terminal has 8 colours.
    int colours = 0;
    std::string foreground[16];
    std::string background[16];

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
