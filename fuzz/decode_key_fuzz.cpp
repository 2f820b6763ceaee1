// SPDX-License-Identifier: GPL-2.0-or-later
// The terminal's bytes as keys: any byte sequence decodes key after key,
// every step takes at least one byte and never more than are there, and once
// the terminal is quiet nothing is left waiting.
#include "fuzz_support.hpp"
#include "platform/host/key_decoder.hpp"

using platform::host::DecodedKey;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    // A copy of exactly the input, so that a read past it is caught.
    auto bytes = std::make_unique<uint8_t[]>(size);
    std::memcpy(bytes.get(), input, size);
    size_t position = 0;
    while (position < size) {
        const size_t count = size - position;
        DecodedKey decoded = platform::host::decode_key(bytes.get() + position, count, true);
        if (decoded.status == DecodedKey::Status::incomplete)
            decoded = platform::host::decode_key(bytes.get() + position, count, false);
        FUZZ_CHECK(decoded.status != DecodedKey::Status::incomplete);
        FUZZ_CHECK(decoded.used >= 1 && decoded.used <= count);
        position += decoded.used;
    }
    return 0;
}
