// SPDX-License-Identifier: GPL-2.0-or-later
// Reading what an inotify descriptor has to report, for the drive's views of
// folder names that other programs may change.
#pragma once

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstring>

namespace platform::host {

// Hands every report waiting on `reports` (a non-blocking inotify
// descriptor) to `each(report, name)`, in order; `each` gives false when what
// it keeps can no longer be trusted, which ends the reading with false. True
// once nothing more is waiting.
template <typename Each>
bool take_inotify_reports(int reports, Each&& each) {
    constexpr size_t largest_report = sizeof(inotify_event) + NAME_MAX + 1;
    alignas(inotify_event) char buffer[4096 + largest_report];
    for (;;) {
        const ssize_t length = ::read(reports, buffer, sizeof buffer);
        if (length < 0) return errno == EAGAIN;
        for (ssize_t at = 0; at < length;) {
            inotify_event report;
            std::memcpy(&report, buffer + at, sizeof report);
            const char* name = buffer + at + sizeof report;
            at += static_cast<ssize_t>(sizeof report + report.len);
            if (!each(report, name)) return false;
        }
        // Room for one more report left over: nothing more was waiting.
        if (static_cast<size_t>(length) + largest_report <= sizeof buffer) return true;
    }
}

}  // namespace platform::host
