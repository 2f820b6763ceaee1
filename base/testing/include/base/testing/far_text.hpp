// SPDX-License-Identifier: GPL-2.0-or-later
// Reading and placing NUL-terminated strings through far pointers in tests.
#pragma once

#include <string>

#include "base/far.hpp"

namespace testing_support {

inline std::string far_string(base::FarPtr position) {
    std::string text;
    for (uint8_t byte = base::far_get(position); byte != 0; byte = base::far_get(position)) {
        text += static_cast<char>(byte);
        position = base::far_add(position, 1);
    }
    return text;
}

// Copies `text` and its NUL to `position`.
inline void put_far_string(base::FarPtr position, const std::string& text) {
    for (char c : text) {
        base::far_set(position, static_cast<uint8_t>(c));
        position = base::far_add(position, 1);
    }
    base::far_set(position, 0);
}

// The distance in bytes from `start` to `position` in the same segment.
inline int far_distance(base::FarPtr start, base::FarPtr position) {
    return static_cast<int>(position.offset) - static_cast<int>(start.offset);
}

}  // namespace testing_support
