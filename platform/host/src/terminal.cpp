// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/host/terminal.hpp"

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>

#include "platform/host/signals.hpp"

namespace platform::host {

using emulated::Screen;

namespace {

// Only one RawMode may be active: the signal handlers know one set of modes.
bool raw_mode_taken = false;

// Switches a terminal to raw input and mirrors the emulated screen on it. RawMode keeps the saved
// modes and puts them back on suspend and on destruction. TerminalMirror holds in shown_ the
// glyphs it last drew; update compares the screen with them and buffers only the differences,
// which flush sends through write_all. After detach nothing is drawn until the screen or its
// cursor differs, and then the whole picture is drawn anew.
void enter_raw(int fd, const struct termios& saved) {
    struct termios raw = saved;
    raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP | BRKINT);
    // Without ISIG, Ctrl-C and its like arrive as bytes to read instead of raising signals.
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    // A read waits for at least one byte, with no time limit.
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    // Drain, never flush: keys typed ahead stay for the program, as the PC's
    // keyboard buffer keeps them.
    tcsetattr(fd, TCSADRAIN, &raw);
}

}  // namespace

RawMode::RawMode(int fd) : fd_(fd) {
    // On failure active_ stays false, which makes suspend, resume and the destructor do nothing.
    if (raw_mode_taken || !isatty(fd) || tcgetattr(fd, &saved_) != 0) return;
    raw_mode_taken = true;
    signals::save_terminal_modes(fd, saved_);
    // Only after the handlers know the saved modes: a signal that ends the program from here on
    // can still restore them.
    enter_raw(fd, saved_);
    active_ = true;
}

RawMode::~RawMode() {
    if (!active_) return;
    // Restored before the handlers forget the modes, so that no moment is left with raw mode and
    // nothing to undo it.
    tcsetattr(fd_, TCSADRAIN, &saved_);
    signals::forget_terminal_modes();
    raw_mode_taken = false;
}

void RawMode::suspend() {
    if (active_) tcsetattr(fd_, TCSADRAIN, &saved_);
}

void RawMode::resume() {
    if (active_) enter_raw(fd_, saved_);
}

bool terminal_size(int fd, TerminalSize& size) {
    struct winsize window {};
    // Zero rows means the size is not known; `size` is then left untouched.
    if (ioctl(fd, TIOCGWINSZ, &window) != 0 || window.ws_row == 0) return false;
    size.rows = window.ws_row;
    size.columns = window.ws_col;
    return true;
}

bool write_all(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        // write may take only part of the text, so each round goes on from `done`.
        const ssize_t written = write(fd, text.data() + done, text.size() - done);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(written);
    }
    return true;
}

void TerminalMirror::start() {
    if (sequences_ != nullptr && !sequences_->home_and_clear.empty()) {
        buffer_ += sequences_->home_and_clear;
    } else {
        buffer_ += "\x1b[H\x1b[2J";
    }
    // The cleared terminal is all blanks, so the next update sends just the cells that differ from
    // a blank.
    shown_.fill(' ');
    started_ = true;
    detached_ = false;
}

void TerminalMirror::detach(const Screen& screen) {
    buffer_.clear();
    detached_ = true;
    // Row and column as one number: with 80 columns, row 2 and column 5 give 165.
    cursor_at_detach_ = screen.cursor_row() * Screen::columns + screen.cursor_column();
}

bool TerminalMirror::unchanged_since_detach(const Screen& screen) const {
    if (screen.cursor_row() * Screen::columns + screen.cursor_column() != cursor_at_detach_) {
        return false;
    }
    for (int row = 0; row < Screen::rows; ++row) {
        for (int column = 0; column < Screen::columns; ++column) {
            if (screen.cell(row, column) != shown_[row * Screen::columns + column]) {
                return false;
            }
        }
    }
    return true;
}

void TerminalMirror::move_to(int row, int column) {
    if (sequences_ != nullptr) {
        if (const std::string& sequence = sequences_->cursor_to(row, column); !sequence.empty()) {
            buffer_ += sequence;
            return;
        }
    }
    // The sequence counts from 1, so row 0, column 0 becomes "1;1".
    buffer_ += "\x1b[" + std::to_string(row + 1) + ';' + std::to_string(column + 1) + 'H';
}

void TerminalMirror::update(const Screen& screen) {
    if (detached_) {
        if (unchanged_since_detach(screen)) return;
        start();
    }
    if (!started_) start();
    for (int row = 0; row < Screen::rows; ++row) {
        const uint8_t* cells = screen.row_cells(row);
        uint8_t* shown = &shown_[row * Screen::columns];
        if (std::equal(cells, cells + Screen::columns, shown)) continue;
        // The row is known to differ, so both searches stop inside it. Changes in columns 3 and 10
        // send the eight glyphs from 3 to 10 in one run, with a single cursor move.
        int first = 0;
        while (cells[first] == shown[first]) ++first;
        int last = Screen::columns - 1;
        while (cells[last] == shown[last]) --last;
        move_to(row, first);
        const auto count = static_cast<size_t>(last - first + 1);
        emulated::append_glyphs(buffer_, cells + first, count);
        std::copy(cells + first, cells + first + count, shown + first);
    }
    // Drawing leaves the terminal's cursor behind the last run, and the screen's cursor may have
    // moved without any glyph changing.
    move_to(screen.cursor_row(), screen.cursor_column());
}

bool TerminalMirror::flush() {
    const bool written = write_all(fd_, buffer_);
    buffer_.clear();
    return written;
}

void TerminalMirror::finish(const Screen& screen) {
    update(screen);
    // Still detached after update means that nothing was drawn, so there is no picture to step
    // below.
    if (!detached_) buffer_ += "\r\n";
}

void TerminalMirror::bell(const Screen& screen) {
    // Draw first, so the bell sounds after the text written before it.
    update(screen);
    buffer_ += '\a';
}

void TerminalMirror::before_key_read(const Screen& screen) {
    update(screen);
}

}  // namespace platform::host
