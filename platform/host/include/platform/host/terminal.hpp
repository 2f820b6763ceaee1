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
#include "platform/host/cell_looks.hpp"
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

// Mirrors the emulated screen into a terminal in UTF-8, in its colours.
// Program bytes reach it only as glyphs; the only control sequences are the
// mirror's own (clear, cursor position and visibility, attributes, bell),
// from the terminal's capabilities. Only cells that changed are sent, all
// of one update in one buffer, written before each key read and at the end.
class TerminalMirror final : public emulated::ScreenObserver {
  public:
    // `sequences`, when given, are the terminal's own for clearing, placing
    // the cursor and the attributes; without them (or where one is
    // missing) the common ANSI ones serve for the first two, and no
    // attribute is set. `colour`: the PC's colours are shown where the
    // terminal has them.
    explicit TerminalMirror(int fd, const TerminalCapabilities* sequences = nullptr,
                            bool colour = true)
        : fd_(fd), sequences_(sequences), looks_(sequences, colour) {}

    // Clears the terminal: from now on it shows the emulated screen.
    void start();
    // The terminal's rows and columns: a screen taller or wider shows the
    // part that fits.
    void set_terminal_size(int rows, int columns);
    // The terminal was handed to a host program, whose output now stands on
    // it. It is cleared and redrawn only once the emulated screen changes, so
    // that a program's last words stay visible when nothing follows them.
    void detach(const emulated::Screen& screen);
    // Draws what changed since the last time into the buffer.
    void update(const emulated::Screen& screen);
    // The terminal's own attributes and cursor back, for a host program
    // that writes on it (added to the buffer).
    void release();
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
    static constexpr uint32_t blank_cell = 0x0720;
    static constexpr int max_cells = emulated::Screen::max_rows * emulated::Screen::max_columns;

    void move_to(int row, int column);
    bool unchanged_since_detach(const emulated::Screen& screen) const;
    void draw_row(const emulated::Screen& screen, int row);
    // `count` cells (character and attribute each) where the cursor stands.
    void put_cells(const uint8_t* cells, int count);
    void show_cursor(const emulated::Screen& screen);
    int shown_rows(const emulated::Screen& screen) const;
    int shown_columns(const emulated::Screen& screen) const;

    int fd_;
    const TerminalCapabilities* sequences_;
    CellLooks looks_;
    std::string buffer_;
    // What the terminal shows: character and attribute of each cell, as the
    // PC holds them.
    std::array<uint32_t, max_cells> shown_{};
    int geometry_rows_ = 0;
    int geometry_columns_ = 0;
    int terminal_rows_ = emulated::Screen::max_rows;
    int terminal_columns_ = emulated::Screen::max_columns;
    // The look the terminal's attributes are in; -1 when not known.
    int current_look_ = -1;
    // Whether the terminal's cursor is hidden: 1, 0, or -1 when not known.
    int cursor_hidden_ = -1;
    bool started_ = false;
    bool detached_ = false;
    // The emulated cursor when the terminal was handed over, as row * 256 + column.
    int cursor_at_detach_ = 0;
};

// Writes all of `text` to `fd`, retrying after signals and short writes;
// false, with errno set, when a write fails.
bool write_all(int fd, const std::string& text);

}  // namespace platform::host
