// SPDX-License-Identifier: GPL-2.0-or-later
#include "text/names.hpp"

#include "text/strings.hpp"

namespace text {

namespace {

// Classifies single characters and whole names by plain scans over fixed sets, with no state kept
// between calls. The device check folds only the caller's text to upper case, so the words it is
// compared with must already be in upper case.
bool equals_upper(const char* part, uint16_t length, const char* word) {
    uint16_t i = 0;
    for (; i < length && word[i] != 0; ++i) {
        if (upper(part[i]) != word[i]) return false;
    }
    // Both must end together: "COM" stops at 3 with the '1' of "COM1" left over, and "COM10" stops
    // at 4 with its length of 5 not reached.
    return i == length && word[i] == 0;
}

}  // namespace

bool is_name_char(char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    for (const char* p = "!#$%&'()-@^_`{}~"; *p != 0; ++p) {
        if (c == *p) return true;
    }
    return false;
}

bool is_device_name(const char* base, uint16_t length) {
    static constexpr const char* devices[] = {"CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2",
                                              "COM3", "COM4", "LPT1", "LPT2", "LPT3", "CLOCK$"};
    for (const char* device : devices) {
        if (equals_upper(base, length, device)) return true;
    }
    return false;
}

bool is_wildcard(char c) {
    return c == '?' || c == '*';
}

bool has_wildcard(const char* text) {
    for (; *text != '\0'; ++text) {
        if (is_wildcard(*text)) return true;
    }
    return false;
}

}  // namespace text
