// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/host/terminal_capabilities.hpp"

#include "platform/emulated/screen.hpp"

namespace {
// Before <term.h>, whose macros take the names "columns" and "lines".
constexpr int pc_rows = platform::emulated::Screen::rows;
constexpr int pc_columns = platform::emulated::Screen::columns;
}  // namespace

// <term.h> defines macros named after every capability (columns, lines, ...),
// so it is included here only, last.
#include <curses.h>
#include <term.h>

namespace platform::host {

namespace {

// tputs hands its output to a function of one character; this is where it
// goes.
std::string* tputs_target = nullptr;

int append_to_target(int c) {
    tputs_target->push_back(static_cast<char>(c));
    return c;
}

// A sequence as tputs writes it: the padding carried out.
std::string output_form(const char* sequence) {
    std::string text;
    if (sequence == nullptr || sequence == reinterpret_cast<const char*>(-1)) return text;
    tputs_target = &text;
    tputs(sequence, 1, append_to_target);
    tputs_target = nullptr;
    return text;
}

const char* raw_capability(const char* name) {
    // tigetstr takes a char*; it does not change the name.
    const char* value = tigetstr(const_cast<char*>(name));
    return value == reinterpret_cast<const char*>(-1) ? nullptr : value;
}

std::string capability(const char* name) {
    return output_form(raw_capability(name));
}

std::vector<std::string> cursor_sequences(const char* cup) {
    std::vector<std::string> sequences;
    sequences.reserve(pc_rows * pc_columns);
    for (int row = 0; row < pc_rows; ++row) {
        for (int column = 0; column < pc_columns; ++column)
            sequences.push_back(output_form(tiparm(cup, row, column)));
    }
    return sequences;
}

}  // namespace

TerminalCapabilities terminal_capabilities(int fd) {
    TerminalCapabilities found;
    int error = 0;
    TERMINAL* previous = cur_term;
    if (setupterm(nullptr, fd, &error) != OK) return found;
    if (const char* cup = raw_capability("cup"); cup != nullptr && cup[0] != 0) {
        found.addresses_cursor = true;
        found.cursor_to = cursor_sequences(cup);
    }
    found.reset_attributes = capability("sgr0");
    found.show_cursor = capability("cnorm");
    found.home_and_clear = capability("clear");
    TERMINAL* loaded = set_curterm(previous);
    del_curterm(loaded);
    return found;
}

}  // namespace platform::host
