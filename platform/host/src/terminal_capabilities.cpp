// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/host/terminal_capabilities.hpp"

#include <optional>
#include <unordered_map>

#include "platform/emulated/screen.hpp"
#include "terminfo_entry.hpp"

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

using terminfo::fill_plain_cup;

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

// The entry loaded by setupterm, made current only while a sequence is made
// from it, so that other users of terminfo see the terminal they had.
class Current {
  public:
    explicit Current(TERMINAL* terminal) : previous_(set_curterm(terminal)) {}
    ~Current() { set_curterm(previous_); }
    Current(const Current&) = delete;
    Current& operator=(const Current&) = delete;

  private:
    TERMINAL* previous_;
};

}  // namespace

struct TerminalCapabilities::Entry {
    // None for a plain entry read without the library: its "cup" needs no
    // tiparm.
    TERMINAL* terminal = nullptr;
    std::string cup;
    std::unordered_map<int, std::string> cells;

    ~Entry() {
        if (terminal != nullptr) del_curterm(terminal);
    }
};

const std::string& TerminalCapabilities::cursor_to(int row, int column) const {
    static const std::string none;
    if (entry == nullptr || row < 0 || row >= pc_rows || column < 0 || column >= pc_columns)
        return none;
    const int cell = row * pc_columns + column;
    const auto made = entry->cells.find(cell);
    if (made != entry->cells.end()) return made->second;
    std::optional<Current> current;
    if (entry->terminal != nullptr) current.emplace(entry->terminal);
    std::string filled;
    if (!fill_plain_cup(entry->cup, row, column, filled)) {
        if (entry->terminal == nullptr) return none;
        const char* expanded = tiparm(entry->cup.c_str(), row, column);
        filled = expanded != nullptr ? expanded : "";
    }
    // Only padding needs terminfo's output call; without, it writes the text
    // as it stands.
    std::string sequence =
        filled.find("$<") == std::string::npos ? std::move(filled) : output_form(filled.c_str());
    return entry->cells.emplace(cell, std::move(sequence)).first->second;
}

namespace {

// A plain entry as the library would have given it: the same sequences,
// made without it.
TerminalCapabilities from_plain_entry(const terminfo::PlainEntry& plain) {
    TerminalCapabilities found;
    if (!plain.address_cursor.empty()) {
        found.addresses_cursor = true;
        found.entry = std::make_shared<TerminalCapabilities::Entry>();
        found.entry->cup = plain.address_cursor;
    }
    found.reset_attributes = plain.reset_attributes;
    found.show_cursor = plain.show_cursor;
    found.home_and_clear = plain.home_and_clear;
    return found;
}

}  // namespace

TerminalCapabilities terminal_capabilities(int fd) {
    // The usual terminal is read at once; the library's setup (its search,
    // its copies of the entry, the terminal's modes) costs a start more than
    // the rest of it.
    if (const std::optional<terminfo::PlainEntry> plain =
            terminfo::find_plain_entry(terminfo::lookup_from_environment()))
        return from_plain_entry(*plain);
    TerminalCapabilities found;
    int error = 0;
    TERMINAL* previous = cur_term;
    if (setupterm(nullptr, fd, &error) != OK) return found;
    auto entry = std::make_shared<TerminalCapabilities::Entry>();
    entry->terminal = set_curterm(previous);
    const Current current(entry->terminal);
    if (const char* cup = raw_capability("cup"); cup != nullptr && cup[0] != 0) {
        found.addresses_cursor = true;
        entry->cup = cup;
        found.entry = std::move(entry);
    }
    found.reset_attributes = capability("sgr0");
    found.show_cursor = capability("cnorm");
    found.home_and_clear = capability("clear");
    return found;
}

}  // namespace platform::host
