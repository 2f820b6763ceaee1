// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/emulated/devices/output_refresh.hpp"

namespace platform::emulated {

OutputRefresh::OutputRefresh(ScreenObserver* observer, HostClock* clock)
    : observer_(observer), clock_(clock) {}

void OutputRefresh::note_shown(const Screen& screen) {
    shown_glyphs_ = screen.glyphs_written();
    shown_redraws_ = screen.redraws();
    shown_cursor_ = cursor(screen);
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
    return quiet && unshown_.load(std::memory_order_relaxed);
}

}  // namespace platform::emulated
