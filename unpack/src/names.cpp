// SPDX-License-Identifier: GPL-2.0-or-later
#include "unpack/names.hpp"

#include "text/strings.hpp"

namespace unpack {

namespace {

// Compares, joins and splits strings without allocating: results go to the caller's buffer or stay
// in its text.
char path_byte(char c) {
    return c == '/' ? '\\' : text::upper(c);
}

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

}  // namespace

bool same_dos_path(const char* a, const char* b) {
    for (;; ++a, ++b) {
        if (path_byte(*a) != path_byte(*b)) return false;
        // The bytes are equal here, so both strings end together.
        if (*a == 0) return true;
    }
}

bool join_path(const char* folder, const char* name, char* path, uint16_t capacity) {
    const uint16_t folder_length = text::text_length(folder);
    // An empty folder is treated as if it ended in a backslash, so "" and "A.TXT" give "A.TXT".
    const char last = folder_length == 0 ? '\\' : folder[folder_length - 1];
    const uint16_t separator = last == '\\' || last == ':' ? 0 : 1;
    const uint32_t length = uint32_t{folder_length} + separator + text::text_length(name);
    // Refused before anything is written; 63 characters are the most for 64 bytes.
    if (length >= capacity) return false;
    uint16_t at = 0;
    while (*folder != 0) path[at++] = *folder++;
    if (separator != 0) path[at++] = '\\';
    while (*name != 0) path[at++] = *name++;
    path[at] = 0;
    return true;
}

uint8_t split_words(char* text, const char** words, uint8_t capacity) {
    uint8_t count = 0;
    while (*text != 0) {
        while (is_blank(*text)) *text++ = 0;
        if (*text == 0) break;
        if (count == capacity) return static_cast<uint8_t>(capacity + 1);
        // Words point into `text`, which must outlive them; the blank behind each becomes its NUL.
        words[count++] = text;
        while (*text != 0 && !is_blank(*text)) ++text;
    }
    return count;
}

}  // namespace unpack
