// SPDX-License-Identifier: GPL-2.0-or-later
// Turns the byte sequences a terminal sends into the PC's keys: the cursor
// and editing keys and F1 to F12 become extended keys, UTF-8 text becomes
// code page 437 characters.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/emulated/devices/host_interfaces.hpp"

namespace platform::host {

struct DecodedKey {
    enum class Status {
        key,         // `key` holds a key; `used` bytes were taken
        incomplete,  // the bytes so far begin a sequence: wait for more
        dropped,     // `used` bytes form nothing the PC has a key for
    } status;
    emulated::Key key;
    size_t used;
};

// Decodes the first key in `bytes` (`count` > 0). `more_may_follow` is false
// once the terminal has been quiet for a moment: an escape sequence or UTF-8
// character still open then is taken as it stands, so Esc alone gives 1Bh.
DecodedKey decode_key(const uint8_t* bytes, size_t count, bool more_may_follow);

}  // namespace platform::host
