// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/emulated/devices/output_refresh.hpp"

#include <algorithm>
#include <cstring>

namespace platform::emulated {

// Decides when the observer is told to show the emulated screen. output_unshown shows at most once
// per interval_ms and otherwise leaves a mark; slice_end_wanted tells whether a stop at the slice
// end is worthwhile, and at_slice_end then compares the screen with the copy kept by note_shown.
// The watched values are atomics, so slice_end_wanted can work without a Screen.
OutputRefresh::OutputRefresh(ScreenObserver* observer, HostClock* clock)
    : observer_(observer), clock_(clock) {}

uint64_t OutputRefresh::digest(const uint8_t* cells, size_t bytes) {
    // Pages start on a multiple of four bytes and hold a whole number of
    // words.
    uint64_t value = 0xCBF29CE484222325u;
    for (size_t at = 0; at + 4 <= bytes; at += 4) {
        // Constness is cast away for atomic_ref alone; the word is loaded and not written.
        auto* word = const_cast<uint32_t*>(reinterpret_cast<const uint32_t*>(cells + at));
        value = (value ^ std::atomic_ref<uint32_t>(*word).load(std::memory_order_relaxed)) *
                0x100000001B3u;
    }
    return value;
}

bool OutputRefresh::changed(const Screen& screen) const {
    // The cheap comparisons come first. Equal page sizes also ensure that memcmp stays within the
    // bytes that note_shown copied.
    if (screen.glyphs_written() != shown_glyphs_ || screen.redraws() != shown_redraws_ ||
        cursor(screen) != shown_cursor_ || screen.page_cells() != shown_page_ ||
        screen.page_bytes() != shown_bytes_)
        return true;
    return std::memcmp(screen.page_cells(), shown_cells_.data(), shown_bytes_) != 0;
}

void OutputRefresh::note_shown(const Screen& screen) {
    shown_glyphs_ = screen.glyphs_written();
    shown_redraws_ = screen.redraws();
    shown_cursor_ = cursor(screen);
    shown_page_ = screen.page_cells();
    shown_bytes_ = std::min(screen.page_bytes(), shown_cells_.size());
    std::memcpy(shown_cells_.data(), shown_page_, shown_bytes_);
    watched_digest_.store(digest(shown_page_, shown_bytes_), std::memory_order_relaxed);
    watched_bytes_.store(shown_bytes_, std::memory_order_relaxed);
    // Stored after the digest and the size, with release: whoever loads this pointer with acquire
    // also sees the values that belong to it.
    watched_page_.store(shown_page_, std::memory_order_release);
    unshown_.store(false, std::memory_order_relaxed);
}

void OutputRefresh::shown(const Screen& screen) {
    if (observer_ == nullptr) return;
    note_shown(screen);
    if (clock_ != nullptr) shown_at_ms_ = clock_->milliseconds();
}

void OutputRefresh::show(const Screen& screen) {
    // Noted first: a write that fails throws out of the observer.
    note_shown(screen);
    observer_->output_pending(screen);
}

void OutputRefresh::output_unshown(const Screen& screen) {
    services_.fetch_add(1, std::memory_order_relaxed);
    if (clock_ != nullptr) {
        const uint64_t now = clock_->milliseconds();
        // Too soon after the last showing, the output is just marked, for slice_end_wanted to
        // find.
        if (now - shown_at_ms_ >= interval_ms) {
            shown_at_ms_ = now;
            show(screen);
            return;
        }
    }
    unshown_.store(true, std::memory_order_relaxed);
}

void OutputRefresh::at_slice_end(const Screen& screen) {
    if (observer_ == nullptr || !changed(screen)) return;
    if (clock_ != nullptr) shown_at_ms_ = clock_->milliseconds();
    show(screen);
}

bool OutputRefresh::slice_end_wanted() {
    const uint32_t services = services_.load(std::memory_order_relaxed);
    const bool quiet = services == services_seen_;
    services_seen_ = services;
    // Services called since the last look mean that the program is still at work. If the count
    // goes from 3 to 5, this look answers false; the next, still finding 5, goes on to the checks
    // below.
    if (!quiet) return false;
    if (unshown_.load(std::memory_order_relaxed)) return true;
    // A program that writes straight into video memory and calls nothing.
    const uint8_t* page = watched_page_.load(std::memory_order_acquire);
    if (page == nullptr) return false;
    return digest(page, watched_bytes_.load(std::memory_order_relaxed)) !=
           watched_digest_.load(std::memory_order_relaxed);
}

}  // namespace platform::emulated
