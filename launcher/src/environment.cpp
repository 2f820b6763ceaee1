// SPDX-License-Identifier: GPL-2.0-or-later
#include "launcher/environment.hpp"

#include "text/strings.hpp"

namespace launcher {

using platform::far_add;
using platform::far_get;
using platform::FarPtr;

FarPtr find_env_var(platform::Dos& dos, uint16_t env_segment, const char* name) {
    FarPtr entry = dos.far_address(env_segment, 0);
    for (;;) {
        const char* wanted = name;
        for (;;) {
            const uint8_t byte = far_get(entry);
            // An entry that ends before any difference ends the search; at the
            // start of an entry this is the block's end.
            if (byte == 0) return entry;
            if (text::upper(static_cast<char>(byte)) != text::upper(*wanted)) break;
            entry = far_add(entry, 1);
            ++wanted;
        }
        if (far_get(entry) == '=' && *wanted == 0) return far_add(entry, 1);
        while (far_get(entry) != 0) entry = far_add(entry, 1);
        entry = far_add(entry, 1);
    }
}

}  // namespace launcher
