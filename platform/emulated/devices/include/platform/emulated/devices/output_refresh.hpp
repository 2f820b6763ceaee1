// SPDX-License-Identifier: GPL-2.0-or-later
// Output of a program on the CPU shown while it runs, not only at its next
// key read or end: at an output call once a while has passed since the
// screen was last shown, and between two slices of the CPU's run when the
// program has gone quiet with something unshown.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/emulated/devices/host_interfaces.hpp"
#include "platform/emulated/devices/screen.hpp"

namespace platform::emulated {

class OutputRefresh {
  public:
    // The least time between two showings at output calls.
    static constexpr uint64_t interval_ms = 50;

    // Without an observer nothing is shown; without a clock the output is
    // shown only once the program goes quiet.
    OutputRefresh(ScreenObserver* observer, HostClock* clock);

    // The observer has just been given the screen as it stands (a key
    // read).
    void shown(const Screen& screen);
    // After a service of a program on the CPU.
    void after_service(const Screen& screen) {
        if (observer_ == nullptr || !changed(screen)) return;
        output_unshown(screen);
    }
    // The CPU's run was ended between two slices: what is unshown is shown.
    void at_slice_end(const Screen& screen);
    // Asked from the CPU's slice thread once a slice: whether to end the run
    // so that at_slice_end shows the screen. Only when something is unshown
    // and no service has come since the last asking, so that a program that
    // keeps writing is not stopped at every slice.
    bool slice_end_wanted();

  private:
    bool changed(const Screen& screen) const {
        return screen.glyphs_written() != shown_glyphs_ || screen.redraws() != shown_redraws_ ||
               cursor(screen) != shown_cursor_;
    }
    static int cursor(const Screen& screen) {
        return screen.cursor_row() * Screen::columns + screen.cursor_column();
    }
    void output_unshown(const Screen& screen);
    void show(const Screen& screen);
    void note_shown(const Screen& screen);

    ScreenObserver* observer_;
    HostClock* clock_;
    uint64_t shown_glyphs_ = 0;
    uint64_t shown_redraws_ = 0;
    int shown_cursor_ = 0;
    uint64_t shown_at_ms_ = 0;
    // Written by the running program's thread, read by the slice thread.
    std::atomic<bool> unshown_{false};
    std::atomic<uint32_t> services_{0};
    // The slice thread's own: the count of services it saw last.
    uint32_t services_seen_ = 0;
};

}  // namespace platform::emulated
