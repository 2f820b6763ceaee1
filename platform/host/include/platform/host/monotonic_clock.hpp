// SPDX-License-Identifier: GPL-2.0-or-later
// The host's monotonic clock, as the emulated PC is given it.
#pragma once

#include <time.h>

#include <cstdint>

#include "platform/emulated/devices/host_interfaces.hpp"

namespace platform::host {

class MonotonicClock final : public emulated::HostClock {
  public:
    uint64_t milliseconds() override {
        struct timespec now {};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return static_cast<uint64_t>(now.tv_sec) * 1000 +
               static_cast<uint64_t>(now.tv_nsec) / 1000000;
    }
};

}  // namespace platform::host
