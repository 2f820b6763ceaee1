// SPDX-License-Identifier: GPL-2.0-or-later
// The screens file: every screen a user was shown, as UTF-8 text.
#pragma once

#include <cstdio>
#include <string>

#include "platform/emulated/devices/host_interfaces.hpp"
#include "platform/emulated/devices/screen.hpp"
#include "platform/host/host_result.hpp"

namespace platform::host {

// Each screen is 25 lines of 80 glyphs (blanks kept), each ended by a line
// feed, and then this line.
inline constexpr const char screen_separator[] = "----- end of screen -----";

// The 25 lines and the separator, as the file holds them.
std::string format_screen(const emulated::Screen& screen);

// Appends the screen before every key read; append() adds one more (the
// last screen, at the end). A write that fails throws WriteFailure, once.
class ScreensFile final : public emulated::ScreenObserver {
  public:
    ScreensFile() = default;
    ~ScreensFile();
    ScreensFile(const ScreensFile&) = delete;
    ScreensFile& operator=(const ScreensFile&) = delete;

    // "-" is standard output. The message when it cannot be opened.
    HostResult<> open(const std::string& path);
    void append(const emulated::Screen& screen);

    void bell(const emulated::Screen&) override {}
    void before_key_read(const emulated::Screen& screen) override { append(screen); }

  private:
    std::FILE* file_ = nullptr;
    std::string name_;
    bool on_standard_output_ = false;
    bool failed_ = false;
};

// The trace, one line per service call. A write that fails throws
// WriteFailure, once.
class TraceFile final : public emulated::TraceSink {
  public:
    TraceFile() = default;
    ~TraceFile();
    TraceFile(const TraceFile&) = delete;
    TraceFile& operator=(const TraceFile&) = delete;

    // The message when it cannot be opened.
    HostResult<> open(const std::string& path);
    void trace_line(const std::string& line) override;

  private:
    std::FILE* file_ = nullptr;
    std::string name_;
    bool failed_ = false;
};

}  // namespace platform::host
