// SPDX-License-Identifier: GPL-2.0-or-later
// The host terminal: raw mode that is always given back, and a live mirror
// of the emulated screen.
#pragma once

#include <termios.h>

#include <array>
#include <cstdint>
#include <string>

#include "platform/emulated/devices/host_interfaces.hpp"
#include "platform/emulated/devices/screen.hpp"
#include "platform/host/terminal_capabilities.hpp"

namespace platform::host {

// Puts the terminal on `fd` into raw mode for its lifetime. Its modes come
// back at the end, and on every signal that ends or stops the program (see
// signals.hpp, whose handlers must be installed). Only one may be active at
// a time.
class RawMode {
  public:
    explicit RawMode(int fd);
    ~RawMode();
    RawMode(const RawMode&) = delete;
    RawMode& operator=(const RawMode&) = delete;

    bool active() const { return active_; }
    // Gives the terminal its modes back for a while (a host child runs), and
    // takes it again.
    void suspend();
    void resume();

  private:
    int fd_;
    struct termios saved_ {};
    bool active_ = false;
};

struct TerminalSize {
    int rows = 0;
    int columns = 0;
};

// The size of the terminal on `fd`; false when it cannot be told.
bool terminal_size(int fd, TerminalSize& size);

// Mirrors the emulated screen into a terminal in UTF-8. Program bytes reach it
// only as glyphs; the only control sequences are the mirror's own (clear,
// cursor position, bell). Output is buffered and written before each key
// read and at the end.
class TerminalMirror final : public emulated::ScreenObserver {
  public:
    // `sequences`, when given, are the terminal's own for clearing and
    // placing the cursor; without them (or where one is missing) the
    // common ANSI ones serve.
    explicit TerminalMirror(int fd, const TerminalCapabilities* sequences = nullptr)
        : fd_(fd), sequences_(sequences) {}

    // Clears the terminal: from now on it shows the emulated screen.
    void start();
    // The terminal was handed to a host program, whose output now stands on
    // it. It is cleared and redrawn only once the emulated screen changes, so
    // that a program's last words stay visible when nothing follows them.
    void detach(const emulated::Screen& screen);
    // Draws what changed since the last time into the buffer.
    void update(const emulated::Screen& screen);
    // Writes what is buffered; false, with errno set, if a write failed.
    bool flush();
    // Draws the last state and leaves the terminal's cursor on the line
    // after the emulated cursor (written at the next flush).
    void finish(const emulated::Screen& screen);

    // Appends a sequence of the program's own (from terminfo) as it stands.
    void add_own_sequence(const std::string& sequence) { buffer_ += sequence; }

    void bell(const emulated::Screen& screen) override;
    // Draws the screen as the user is to see it (written at the next flush).
    void before_key_read(const emulated::Screen& screen) override;

    // What was buffered and not yet written (for tests).
    const std::string& pending() const { return buffer_; }

  private:
    void move_to(int row, int column);
    bool unchanged_since_detach(const emulated::Screen& screen) const;

    int fd_;
    const TerminalCapabilities* sequences_;
    std::string buffer_;
    // What the terminal shows, as code page 437 bytes.
    std::array<uint8_t, emulated::Screen::rows * emulated::Screen::columns> shown_{};
    bool started_ = false;
    bool detached_ = false;
    // The emulated cursor when the terminal was handed over, as row * columns + column.
    int cursor_at_detach_ = 0;
};

// Writes all of `text` to `fd`, retrying after signals and short writes;
// false, with errno set, when a write fails.
bool write_all(int fd, const std::string& text);

}  // namespace platform::host
