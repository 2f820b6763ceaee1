// SPDX-License-Identifier: GPL-2.0-or-later
// The outcome of a service of the emulated PC that can fail: its value, or
// DOS's error code (dos_error). The freestanding code above the platform
// interface keeps its bools.
//
//     const DosResult<uint16_t> segment = memory.allocate(paragraphs, owner);
//     if (!segment) return failure_of(segment);   // pass the failure on
//     use(*segment);
#pragma once

#include <cstdint>
#include <tl/expected.hpp>

#include "platform/emulated/kernel/dos_error.hpp"

namespace platform::emulated {

template <class T = void>
using DosResult = tl::expected<T, uint16_t>;

inline tl::unexpected<uint16_t> dos_failure(uint16_t code) {
    return tl::unexpected<uint16_t>(code);
}

// The failure of `result`, passed on by a service whose own value is of
// another type.
template <class T>
tl::unexpected<uint16_t> failure_of(const DosResult<T>& result) {
    return dos_failure(result.error());
}

}  // namespace platform::emulated
