// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/emulated/devices/tick_clock.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace platform::emulated {
namespace {

// Drives a TickClock by a hand-set host time and checks the tick count it writes into guest
// memory. Each test builds the clock over a plain buffer; those with a host move `now` forward,
// and the change shows only after advance() or read(). The time of day matters only for the
// starting count, as later ticks come from `now`.
struct SetClock final : HostClock {
    uint64_t now = 5000;
    uint64_t since_midnight = 0;
    uint64_t milliseconds() override { return now; }
    uint64_t milliseconds_since_midnight() override { return since_midnight; }
};

// Copied bytewise, as the address in the buffer need not suit a uint32_t pointer.
uint32_t count_in(const std::vector<uint8_t>& memory) {
    uint32_t count = 0;
    std::memcpy(&count, memory.data() + TickClock::count_address, sizeof count);
    return count;
}

TEST(TickClock, CountsEighteenPointTwoTicksASecondFromTheTimeOfDay) {
    std::vector<uint8_t> memory(0x500);
    SetClock host;
    host.since_midnight = 3600 * 1000;  // 01:00
    TickClock clock(memory.data(), &host);
    EXPECT_EQ(count_in(memory), 65543u);  // an hour of ticks
    host.now += 1000;
    clock.advance();
    EXPECT_EQ(count_in(memory), 65543u + 18);
    // The start's own fraction is dropped: an hour is 65543.4 ticks, and with that 0.4 kept, 18.9
    // more would already show 19.
    host.now += 40;  // 18.9 ticks since the start: not yet the next
    clock.advance();
    EXPECT_EQ(count_in(memory), 65543u + 18);
    host.now += 10 * 1000;
    // Starts true so that read() must write false; no advance() comes before it, so read() catches
    // up by itself.
    bool midnight = true;
    EXPECT_EQ(clock.read(midnight), 65543u + 200);  // 11.04 s
    EXPECT_FALSE(midnight);
}

TEST(TickClock, PassesMidnightWithTheFlagThatOneReadClears) {
    std::vector<uint8_t> memory(0x500);
    SetClock host;
    // Half a second before midnight: 7 ticks before the count's day
    // (1,573,040 ticks, a little less than the timer's 24 hours) is over.
    host.since_midnight = 86400 * 1000 - 500;
    TickClock clock(memory.data(), &host);
    EXPECT_EQ(count_in(memory), TickClock::ticks_per_day - 7);
    // 18 ticks pass: 7 finish the day, 11 fall in the new one.
    host.now += 1000;
    clock.advance();
    EXPECT_EQ(count_in(memory), 11u);
    EXPECT_EQ(memory[TickClock::midnight_address], 1);
    bool midnight = false;
    EXPECT_EQ(clock.read(midnight), 11u);
    EXPECT_TRUE(midnight);
    EXPECT_EQ(clock.read(midnight), 11u);
    EXPECT_FALSE(midnight);
}

TEST(TickClock, IsSetAndCountsOnFromThere) {
    std::vector<uint8_t> memory(0x500);
    SetClock host;
    TickClock clock(memory.data(), &host);
    clock.set(1000);
    EXPECT_EQ(count_in(memory), 1000u);
    host.now += 2000;
    bool midnight = false;
    EXPECT_EQ(clock.read(midnight), 1036u);
    clock.set(TickClock::ticks_per_day + 5);  // beyond a day: taken within it
    EXPECT_EQ(count_in(memory), 5u);
}

TEST(TickClock, GivesTheTimerInterruptsDueAtMostSoMany) {
    std::vector<uint8_t> memory(0x500);
    SetClock host;
    TickClock clock(memory.data(), &host);
    EXPECT_FALSE(clock.due());
    host.now += 110;  // two ticks
    clock.advance();
    EXPECT_TRUE(clock.due());
    EXPECT_EQ(clock.take_due(4), 2u);
    EXPECT_FALSE(clock.due());
    // 18 more ticks fall due; four are taken and 14 lost.
    host.now += 1000;
    clock.advance();
    EXPECT_EQ(clock.take_due(4), 4u);  // the rest are dropped
    EXPECT_FALSE(clock.due());
}

TEST(TickClock, WithoutAHostClockStandsStill) {
    // Filled with EEh so that a zero count proves the clock wrote it.
    std::vector<uint8_t> memory(0x500, 0xEE);
    TickClock clock(memory.data(), nullptr);
    clock.advance();
    EXPECT_EQ(count_in(memory), 0u);
    EXPECT_FALSE(clock.due());
}

}  // namespace
}  // namespace platform::emulated
