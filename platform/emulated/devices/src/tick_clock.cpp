// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/emulated/devices/tick_clock.hpp"

namespace platform::emulated {

// Keeps the BIOS tick count and midnight flag in emulated memory in step with the host clock.
// advance works out the total afresh from base_ and the time since base_ms_, so rounding does not
// add up; set moves that base, and take_due hands out ticks not yet taken. Without a clock the
// count stays where set left it.
TickClock::TickClock(uint8_t* memory, HostClock* clock) : memory_(memory), clock_(clock) {
    if (clock_ != nullptr) {
        base_ms_ = clock_->milliseconds();
        base_ = ticks_of(clock_->milliseconds_since_midnight() % 86400000u);
    }
    total_.store(base_, std::memory_order_relaxed);
    taken_.store(base_, std::memory_order_relaxed);
    publish(base_);
}

void TickClock::publish(uint64_t total) {
    auto* count = reinterpret_cast<uint32_t*>(memory_ + count_address);
    std::atomic_ref<uint32_t>(*count).store(static_cast<uint32_t>(total % ticks_per_day),
                                            std::memory_order_relaxed);
}

void TickClock::advance() {
    if (clock_ == nullptr) return;
    const std::lock_guard<std::mutex> hold(lock_);
    const uint64_t total = base_ + ticks_of(clock_->milliseconds() - base_ms_);
    const uint64_t last = total_.load(std::memory_order_relaxed);
    // The total does not step back, and an unchanged one needs no write.
    if (total <= last) return;
    // total_ runs on past a day, so a new quotient means that midnight went by.
    if (total / ticks_per_day != last / ticks_per_day)
        std::atomic_ref<uint8_t>(memory_[midnight_address]).store(1, std::memory_order_relaxed);
    total_.store(total, std::memory_order_relaxed);
    publish(total);
}

uint32_t TickClock::read(bool& midnight) {
    // Before the lock is taken here: advance locks the same mutex, which is not recursive.
    advance();
    const std::lock_guard<std::mutex> hold(lock_);
    std::atomic_ref<uint8_t> flag(memory_[midnight_address]);
    midnight = flag.exchange(0, std::memory_order_relaxed) != 0;
    return static_cast<uint32_t>(total_.load(std::memory_order_relaxed) % ticks_per_day);
}

void TickClock::set(uint32_t count) {
    const std::lock_guard<std::mutex> hold(lock_);
    base_ms_ = clock_ != nullptr ? clock_->milliseconds() : 0;
    base_ = count % ticks_per_day;
    total_.store(base_, std::memory_order_relaxed);
    // Moved along with total_, so the jump does not come out as due ticks.
    taken_.store(base_, std::memory_order_relaxed);
    std::atomic_ref<uint8_t>(memory_[midnight_address]).store(0, std::memory_order_relaxed);
    publish(base_);
}

uint32_t TickClock::take_due(uint32_t most) {
    const uint64_t total = total_.load(std::memory_order_relaxed);
    // Everything up to total counts as taken, even what `most` cuts off: with 110 against 100 and
    // most 4, this call gives 4 and the next 0.
    const uint64_t taken = taken_.exchange(total, std::memory_order_relaxed);
    const uint64_t due = total > taken ? total - taken : 0;
    return static_cast<uint32_t>(due < most ? due : most);
}

}  // namespace platform::emulated
