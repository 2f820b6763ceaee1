// SPDX-License-Identifier: GPL-2.0-or-later
// Whether two far pointers reach the same byte of the emulated PC's memory
// (or of the host's, for near data): what tests check of a transfer address
// or an argument's place.
#pragma once

#include "base/far.hpp"

namespace testing_support {

inline bool far_equal(base::FarPtr a, base::FarPtr b) {
    return a.segment_base + a.offset == b.segment_base + b.offset;
}

}  // namespace testing_support
