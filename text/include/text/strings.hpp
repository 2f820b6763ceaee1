// SPDX-License-Identifier: GPL-2.0-or-later
// String primitives shared by every subsystem
// (the names of DOS files are in names.hpp).
// Source and destination of the far string functions may lie in different
// segments; the text functions work on NUL-terminated text in near data.
#pragma once

#include <cstdint>

#include "base/far.hpp"

namespace text {

struct CopyEnd {
    base::FarPtr source;       // just past the source's NUL
    base::FarPtr destination;  // just past the copied NUL
};

bool strings_equal(base::FarPtr first, base::FarPtr second);
CopyEnd copy_string(base::FarPtr source, base::FarPtr destination);
CopyEnd append_string(base::FarPtr source, base::FarPtr destination);

// The length of NUL-terminated `text`, in constant expressions too (texts
// checked at compile time).
constexpr uint16_t text_length(const char* text) {
    uint16_t length = 0;
    while (text[length] != '\0') ++length;
    return length;
}

// The letters a to z in upper case, every other byte as it stands: DOS's
// folding of names, which leaves bytes above 7Fh alone.
constexpr char upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c;
}
// The letters A to Z in lower case, every other byte as it stands.
constexpr char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}

// Room for any 32-bit value in decimal, with its commas and the NUL.
inline constexpr uint16_t decimal_size = 14;
// `value` in decimal, with a comma between each group of three digits when
// `grouped` ("65,536"), written towards the front of `buffer` from its NUL in
// the last byte; gives where the digits begin.
char* decimal_text(uint32_t value, char (&buffer)[decimal_size], bool grouped);

}  // namespace text
