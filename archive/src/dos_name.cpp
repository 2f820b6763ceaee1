// SPDX-License-Identifier: GPL-2.0-or-later
// Member names as DOS paths. A name is taken only when every part of it is
// an 8.3 name DOS would create as it stands, so that the path written is the
// path stored, and never one outside the target folder or a device.
#include "archive/archive.hpp"
#include "text/names.hpp"
#include "text/strings.hpp"

namespace archive {
namespace {

bool is_separator(char c) {
    return c == '/' || c == '\\';
}

using text::is_name_char;
using text::upper;

// One part of a path: a base of 1 to 8 characters and, after one dot, an
// extension of 1 to 3. This refuses "." and "..", a drive's colon, blanks
// and wildcards.
bool is_valid_part(const char* part, uint16_t length) {
    uint16_t base = 0;
    while (base < length && part[base] != '.') {
        if (!is_name_char(part[base])) return false;
        ++base;
    }
    if (base == 0 || base > 8 || text::is_device_name(part, base)) return false;
    if (base == length) return true;
    const uint16_t extension = static_cast<uint16_t>(length - base - 1);
    if (extension == 0 || extension > 3) return false;
    for (uint16_t i = base + 1; i < length; ++i) {
        if (!is_name_char(part[i])) return false;
    }
    return true;
}

}  // namespace

Result dos_path_from_name(const char* name, uint16_t length, char* dos_path, uint16_t capacity,
                          bool& is_directory) {
    is_directory = false;
    if (capacity != 0) dos_path[0] = 0;
    if (length != 0 && is_separator(name[length - 1])) {
        is_directory = true;
        --length;
    }
    // Without its separator the name fits exactly when it and the NUL do.
    if (length == 0 || length >= capacity) return Result::bad_name;
    uint16_t start = 0;
    while (start <= length) {
        uint16_t end = start;
        while (end < length && !is_separator(name[end])) ++end;
        if (!is_valid_part(name + start, static_cast<uint16_t>(end - start))) {
            dos_path[0] = 0;
            return Result::bad_name;
        }
        for (uint16_t i = start; i < end; ++i) dos_path[i] = upper(name[i]);
        dos_path[end] = '\\';
        start = static_cast<uint16_t>(end + 1);
    }
    dos_path[length] = 0;
    return Result::ok;
}

}  // namespace archive
