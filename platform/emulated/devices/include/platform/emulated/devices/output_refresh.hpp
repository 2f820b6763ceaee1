// SPDX-License-Identifier: GPL-2.0-or-later
// Output of a program on the CPU shown while it runs, not only at its next
// key read or end: at a service call once a while has passed since the
// screen was last shown, and between two slices of the CPU's run when the
// program has gone quiet with something unshown. What a program writes
// straight into video memory counts as output too: the page shown is
// compared with what was shown.
#pragma once

#include <array>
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
    bool changed(const Screen& screen) const;
    static int cursor(const Screen& screen) {
        return screen.cursor_row() * 256 + screen.cursor_column();
    }
    // A digest of the page shown, read word by word as atomics, so that the
    // slice thread can tell a direct write while the program runs.
    static uint64_t digest(const uint8_t* cells, size_t bytes);
    void output_unshown(const Screen& screen);
    void show(const Screen& screen);
    void note_shown(const Screen& screen);

    ScreenObserver* observer_;
    HostClock* clock_;
    uint64_t shown_glyphs_ = 0;
    uint64_t shown_redraws_ = 0;
    int shown_cursor_ = 0;
    uint64_t shown_at_ms_ = 0;
    std::array<uint8_t, Screen::max_rows * Screen::max_columns * 2> shown_cells_{};
    size_t shown_bytes_ = 0;
    const uint8_t* shown_page_ = nullptr;
    // The page shown and its digest, for the slice thread.
    std::atomic<const uint8_t*> watched_page_{nullptr};
    std::atomic<size_t> watched_bytes_{0};
    std::atomic<uint64_t> watched_digest_{0};
    // Written by the running program's thread, read by the slice thread.
    std::atomic<bool> unshown_{false};
    std::atomic<uint32_t> services_{0};
    // The slice thread's own: the count of services it saw last.
    uint32_t services_seen_ = 0;
};

}  // namespace platform::emulated
