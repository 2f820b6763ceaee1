// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/host/terminal_capabilities.hpp"

// <term.h> defines macros named after every capability (columns, lines, ...),
// so it is included here only, last.
#include <curses.h>
#include <term.h>

namespace platform::host {

namespace {

std::string capability(const char* name) {
    // tigetstr takes a char*; it does not change the name.
    const char* value = tigetstr(const_cast<char*>(name));
    if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
    return value;
}

}  // namespace

TerminalCapabilities terminal_capabilities(int fd) {
    TerminalCapabilities found;
    int error = 0;
    TERMINAL* previous = cur_term;
    if (setupterm(nullptr, fd, &error) != OK) return found;
    found.addresses_cursor = !capability("cup").empty();
    found.reset_attributes = capability("sgr0");
    found.show_cursor = capability("cnorm");
    TERMINAL* loaded = set_curterm(previous);
    del_curterm(loaded);
    return found;
}

}  // namespace platform::host
