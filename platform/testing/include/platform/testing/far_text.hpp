// SPDX-License-Identifier: GPL-2.0-or-later
// Reading and placing NUL-terminated strings through far pointers in tests.
#pragma once

#include <string>

#include "platform/far.hpp"

namespace testing_support {

inline std::string far_string(platform::FarPtr position) {
    std::string text;
    for (uint8_t byte = platform::far_get(position); byte != 0;
         byte = platform::far_get(position)) {
        text += static_cast<char>(byte);
        position = platform::far_add(position, 1);
    }
    return text;
}

// Copies `text` and its NUL to `position`.
inline void put_far_string(platform::FarPtr position, const std::string& text) {
    for (char c : text) {
        platform::far_set(position, static_cast<uint8_t>(c));
        position = platform::far_add(position, 1);
    }
    platform::far_set(position, 0);
}

// The distance in bytes from `base` to `position` in the same segment.
inline int far_distance(platform::FarPtr base, platform::FarPtr position) {
    return static_cast<int>(position.offset) - static_cast<int>(base.offset);
}

}  // namespace testing_support
