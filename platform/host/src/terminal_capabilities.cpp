// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/host/terminal_capabilities.hpp"

#include <unordered_map>

#include "platform/emulated/devices/screen.hpp"

namespace {
// Before <term.h>, whose macros take the names "columns" and "lines".
constexpr int pc_rows = platform::emulated::Screen::max_rows;
constexpr int pc_columns = platform::emulated::Screen::max_columns;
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

// "cup" filled in with `row` and `column` for the plain form that nearly
// every terminal has: text, "%i", "%p1" or "%p2" each printed at once by
// "%d", and "%%". False for any other form, which tiparm then fills.
bool fill_plain_cup(const std::string& cup, int row, int column, std::string& out) {
    int parameters[2] = {row, column};
    bool pushed = false;
    int value = 0;
    for (size_t at = 0; at < cup.size(); ++at) {
        if (cup[at] != '%') {
            out += cup[at];
            continue;
        }
        if (++at == cup.size()) return false;
        switch (cup[at]) {
            case '%':
                out += '%';
                break;
            case 'i':
                ++parameters[0];
                ++parameters[1];
                break;
            case 'p':
                if (pushed || ++at == cup.size() || (cup[at] != '1' && cup[at] != '2'))
                    return false;
                value = parameters[cup[at] - '1'];
                pushed = true;
                break;
            case 'd':
                if (!pushed) return false;
                out += std::to_string(value);
                pushed = false;
                break;
            default:
                return false;
        }
    }
    return !pushed;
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

// The PC's colours 0 to 7 in the order of ANSI's "setaf" (red is 1, blue
// 4); "setf" numbers them as the PC does.
constexpr int ansi_of_pc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

std::string filled(const char* sequence, int value) {
    const char* expanded = tiparm(sequence, value);
    return expanded != nullptr ? output_form(expanded) : std::string();
}

// The colour sequences of the current entry.
void read_colours(TerminalCapabilities& found) {
    const int colours = tigetnum(const_cast<char*>("colors"));
    if (colours < 8) return;
    const char* setaf = raw_capability("setaf");
    const char* setab = raw_capability("setab");
    const bool ansi = setaf != nullptr && setab != nullptr;
    const char* setf = ansi ? setaf : raw_capability("setf");
    const char* setb = ansi ? setab : raw_capability("setb");
    if (setf == nullptr || setb == nullptr) return;
    found.colours = colours;
    const int shown = ansi && colours >= 16 ? 16 : 8;
    for (int pc = 0; pc < shown; ++pc) {
        const int number = ansi ? ansi_of_pc[pc % 8] + (pc / 8) * 8 : pc;
        found.foreground[pc] = filled(setf, number);
        found.background[pc] = filled(setb, number);
    }
}

}  // namespace

struct TerminalCapabilities::Entry {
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
    std::string filled;
    const Current current(entry->terminal);
    if (!fill_plain_cup(entry->cup, row, column, filled)) {
        const char* expanded = tiparm(entry->cup.c_str(), row, column);
        filled = expanded != nullptr ? expanded : "";
    }
    // Only padding needs terminfo's output call; without, it writes the text
    // as it stands.
    std::string sequence =
        filled.find("$<") == std::string::npos ? std::move(filled) : output_form(filled.c_str());
    return entry->cells.emplace(cell, std::move(sequence)).first->second;
}

TerminalCapabilities terminal_capabilities(int fd) {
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
    found.hide_cursor = capability("civis");
    found.bold = capability("bold");
    found.blink = capability("blink");
    found.underline = capability("smul");
    found.reverse = capability("rev");
    read_colours(found);
    return found;
}

}  // namespace platform::host
