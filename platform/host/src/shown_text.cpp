// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/host/shown_text.hpp"

namespace platform::host {

// Makes control bytes visible: each byte below 0x20, and 0x7F, becomes \x and two lower-case hex
// digits, so a newline gives \x0a; bytes from 0x80 up pass unchanged.
std::string shown(std::string_view text) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string result;
    result.reserve(text.size());
    for (const char each : text) {
        const auto byte = static_cast<unsigned char>(each);
        if (byte >= 0x20 && byte != 0x7F) {
            result += each;
            continue;
        }
        result += "\\x";
        result += digits[byte >> 4];
        result += digits[byte & 0x0F];
    }
    return result;
}

}  // namespace platform::host
