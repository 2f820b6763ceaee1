// SPDX-License-Identifier: GPL-2.0-or-later
// The PC's timer as the BIOS counts it: the tick count at 0040:006Ch, 18.2
// times a second since midnight (1,573,040 ticks a day, then 0 again and the
// midnight flag at 0040:0070h set), taken from the host's clock.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/emulated/devices/host_interfaces.hpp"

namespace platform::emulated {

class TickClock {
  public:
    static constexpr uint32_t ticks_per_day = 0x1800B0;
    static constexpr uint32_t count_address = 0x46C;
    static constexpr uint32_t midnight_address = 0x470;

    // `memory` is the PC's from 0 on; without a clock the count stands at 0.
    TickClock(uint8_t* memory, HostClock* clock);

    // Brings the count up to the host's clock. Called from the CPU's slice
    // thread while a program runs as well as from the machine's: the count
    // is written as one aligned word, which a program reads whole.
    void advance();
    // INT 1Ah 00h: the count as it is now, and whether midnight passed
    // since the last call (the flag is cleared).
    uint32_t read(bool& midnight);
    // INT 1Ah 01h: the count from now on.
    void set(uint32_t count);
    // The timer interrupts due since the last take, at most `most` (those
    // beyond are dropped, as a PC that could not take them loses them).
    uint32_t take_due(uint32_t most);
    // Whether any timer interrupt is due (from the slice thread).
    bool due() const {
        return total_.load(std::memory_order_relaxed) != taken_.load(std::memory_order_relaxed);
    }

  private:
    static uint64_t ticks_of(uint64_t milliseconds) { return milliseconds * 1193182 / 65536000; }
    void publish(uint64_t total);

    std::mutex lock_;
    uint8_t* memory_;
    HostClock* clock_;
    // The host's milliseconds at which the count was `base_`.
    uint64_t base_ms_ = 0;
    uint64_t base_ = 0;
    // Ticks since the last midnight before the start, as last written.
    std::atomic<uint64_t> total_{0};
    // The ticks that timer interrupts were delivered for.
    std::atomic<uint64_t> taken_{0};
};

}  // namespace platform::emulated
