// SPDX-License-Identifier: GPL-2.0-or-later
// The few capabilities the display uses, read straight from a compiled
// terminfo entry (term(5)) where that is clear-cut: the common case of a
// start, without the terminfo library's setup. Anything out of the ordinary
// is left to the library.
#pragma once

#include <optional>
#include <string>

namespace platform::host::terminfo {

// The environment that decides which entry the library would load.
struct Lookup {
    const char* term = nullptr;           // TERM
    const char* terminfo = nullptr;       // TERMINFO
    const char* terminfo_dirs = nullptr;  // TERMINFO_DIRS
    const char* home = nullptr;           // HOME
    const char* cc = nullptr;             // CC
    // The system's folders, searched in this order; the library's own list.
    const char* system_folders = "/etc/terminfo:/lib/terminfo:/usr/share/terminfo";
};

// The environment of this process.
Lookup lookup_from_environment();

// An entry whose capabilities need nothing of the library: no padding in
// them, and "cup" (when there) of the plain form that the display fills in
// itself. Strings absent or cancelled in the entry are empty.
struct PlainEntry {
    std::string address_cursor;    // cup
    std::string reset_attributes;  // sgr0
    std::string show_cursor;       // cnorm
    std::string home_and_clear;    // clear
};

// The entry of `lookup.term` as the library would find it: the first
// "FOLDER/c/NAME" of the system's folders, when TERMINFO and TERMINFO_DIRS
// are unset and there is no ~/.terminfo (which come first for the library).
// Nothing when the entry is not plain or anything is out of the ordinary
// (no TERM, no such entry, a generic or hard-copy terminal, CC set for an
// entry with a command character): the library is then asked.
std::optional<PlainEntry> find_plain_entry(const Lookup& lookup);

// The capabilities of a compiled entry (either the 16-bit or the 32-bit
// number format); nothing when it is not plain, or not well-formed.
std::optional<PlainEntry> parse_plain_entry(const std::string& bytes);

// "cup" filled in with `row` and `column` for the plain form that nearly
// every terminal has: text, "%i", "%p1" or "%p2" each printed at once by
// "%d", and "%%". False for any other form, whatever the numbers: the
// library's tiparm() then fills it.
bool fill_plain_cup(const std::string& cup, int row, int column, std::string& out);

}  // namespace platform::host::terminfo
