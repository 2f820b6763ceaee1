// SPDX-License-Identifier: GPL-2.0-or-later
// Whether two far pointers name the same segment and offset: what the DOS
// test programs check of the transfer address.
#pragma once

#include "platform/far.hpp"

namespace probe {

inline bool far_equal(platform::FarPtr a, platform::FarPtr b) {
    return a.offset == b.offset && a.segment == b.segment;
}

}  // namespace probe
