// SPDX-License-Identifier: GPL-2.0-or-later
// The host's monotonic clock and time of day, as the emulated PC is given
// them.
#pragma once

#include <time.h>

#include <algorithm>
#include <cstdint>

#include "platform/emulated/devices/host_interfaces.hpp"

namespace platform::host {

// Gives the emulated PC its two times in whole milliseconds, each read afresh from the host with
// no state kept between calls. Elapsed time comes from a clock that setting the date cannot move,
// the time of day from local wall time.
class MonotonicClock final : public emulated::HostClock {
  public:
    uint64_t milliseconds() override {
        struct timespec now {};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return static_cast<uint64_t>(now.tv_sec) * 1000 +
               static_cast<uint64_t>(now.tv_nsec) / 1000000;
    }
    uint64_t milliseconds_since_midnight() override {
        struct timespec now {};
        clock_gettime(CLOCK_REALTIME, &now);
        struct tm local {};
        localtime_r(&now.tv_sec, &local);
        // A leap second can give tm_sec 60; held at 59, the result never passes 86399999.
        const auto seconds = static_cast<uint64_t>(local.tm_hour * 3600 + local.tm_min * 60 +
                                                   std::min(local.tm_sec, 59));
        return seconds * 1000 + static_cast<uint64_t>(now.tv_nsec) / 1000000;
    }
};

}  // namespace platform::host
