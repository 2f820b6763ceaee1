// SPDX-License-Identifier: GPL-2.0-or-later
#include "text/strings.hpp"

namespace text {

using base::far_add;
using base::far_get;
using base::far_set;
using base::FarPtr;

// Walks far strings a byte at a time up to and including the NUL, and builds decimal text from its
// last digit backwards. Appending finds the destination's NUL and hands over to the copy, which
// overwrites it, so the caller must provide room for the joined text.
bool strings_equal(FarPtr first, FarPtr second) {
    for (;;) {
        const uint8_t byte = far_get(first);
        if (byte != far_get(second)) return false;
        if (byte == 0) return true;
        first = far_add(first, 1);
        second = far_add(second, 1);
    }
}

char* decimal_text(uint32_t value, char (&buffer)[decimal_size], bool grouped) {
    char* digits = buffer + decimal_size - 1;
    *digits = 0;
    uint16_t count = 0;
    // The body runs before the test, so that 0 still gives one digit.
    do {
        // A comma waits for a further digit: 1000 gets one, 999 none.
        if (grouped && count != 0 && count % 3 == 0) *--digits = ',';
        *--digits = static_cast<char>('0' + value % 10);
        value /= 10;
        ++count;
    } while (value != 0);
    return digits;
}

CopyEnd copy_string(FarPtr source, FarPtr destination) {
    for (;;) {
        const uint8_t byte = far_get(source);
        far_set(destination, byte);
        source = far_add(source, 1);
        destination = far_add(destination, 1);
        if (byte == 0) return {source, destination};
    }
}

CopyEnd append_string(FarPtr source, FarPtr destination) {
    while (far_get(destination) != 0) destination = far_add(destination, 1);
    return copy_string(source, destination);
}

}  // namespace text
