// SPDX-License-Identifier: GPL-2.0-or-later
// The names of DOS files: the characters an 8.3 name may hold, the names DOS
// opens as devices, wildcards, and the name part of a path.
#pragma once

#include <cstdint>

namespace text {

// Letters of either case, digits and the punctuation DOS allows in a file
// name. Bytes from 80h up are refused: their glyphs depend on the code page.
bool is_name_char(char c);

// Whether the `length` bytes at `base` (a name without its extension) name
// a device, case aside: DOS opens the device for them, whatever the
// extension and the directory.
bool is_device_name(const char* base, uint16_t length);

bool is_wildcard(char c);  // '?' or '*'
bool has_wildcard(const char* text);

// Where the name part of `path` begins: just past its last ':' or '\'.
constexpr uint16_t name_start(const char* path) {
    uint16_t start = 0;
    for (uint16_t i = 0; path[i] != '\0'; ++i) {
        if (path[i] == ':' || path[i] == '\\') start = static_cast<uint16_t>(i + 1);
    }
    return start;
}

}  // namespace text
