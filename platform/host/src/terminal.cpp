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

// Works on a copy, so `saved` stays as the modes to go back to and resume() can pass it here
// again. With ISIG and IEXTEN off, Ctrl-C and its like arrive as bytes instead of raising signals;
// c_oflag is left alone.
void enter_raw(int fd, const struct termios& saved) {
    struct termios raw = saved;
    raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP | BRKINT);
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    // A read waits for at least one byte and has no timer.
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    // Drain, never flush: keys typed ahead stay for the program, as the PC's
    // keyboard buffer keeps them.
    tcsetattr(fd, TCSADRAIN, &raw);
}

}  // namespace

RawMode::RawMode(int fd) : fd_(fd) {
    // A second RawMode, or a descriptor that is no terminal, returns here before any mode is
    // changed.
    if (raw_mode_taken || !isatty(fd) || tcgetattr(fd, &saved_) != 0) return;
    raw_mode_taken = true;
    signals::save_terminal_modes(fd, saved_);
    // The signal handlers got the saved modes first, so a signal arriving during this change
    // already finds them.
    enter_raw(fd, saved_);
    active_ = true;
}

RawMode::~RawMode() {
    if (!active_) return;
    // The terminal is put back before the handlers forget its modes, so no moment is left in which
    // it is raw and they know nothing.
    tcsetattr(fd_, TCSADRAIN, &saved_);
    signals::forget_terminal_modes();
    raw_mode_taken = false;
}

// Only the terminal changes: `active_` and `raw_mode_taken` stay set, so no other RawMode can
// become active before resume().
void RawMode::suspend() {
    if (active_) tcsetattr(fd_, TCSADRAIN, &saved_);
}

void RawMode::resume() {
    if (active_) enter_raw(fd_, saved_);
}

// Zero rows count as a failure, as when no size is known. `size` is written on success only.
bool terminal_size(int fd, TerminalSize& size) {
    struct winsize window {};
    if (ioctl(fd, TIOCGWINSZ, &window) != 0 || window.ws_row == 0) return false;
    size.rows = window.ws_row;
    size.columns = window.ws_col;
    return true;
}

// write() may take only a part, so the rest is offered again, also after a signal. On false, some
// of the text may already be out.
bool write_all(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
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
    // Reset comes before the clear, since many terminals clear with the current background colour.
    if (sequences_ != nullptr) buffer_ += sequences_->reset_attributes;
    if (sequences_ != nullptr && !sequences_->home_and_clear.empty()) {
        buffer_ += sequences_->home_and_clear;
    } else {
        buffer_ += "\x1b[H\x1b[2J";
    }
    // The cleared terminal shows blanks in its own colours, which are the
    // look of the normal attribute.
    shown_.fill(blank_cell);
    // After a stop or a host child the terminal's cursor may show again.
    current_look_ = -1;
    // -1 equals neither 0 nor 1, so the next show_cursor() sends its sequence whatever was sent
    // before.
    cursor_hidden_ = -1;
    started_ = true;
    detached_ = false;
}

void TerminalMirror::set_terminal_size(int rows, int columns) {
    terminal_rows_ = std::max(rows, 1);
    terminal_columns_ = std::max(columns, 1);
}

int TerminalMirror::shown_rows(const Screen& screen) const {
    return std::min(screen.row_count(), terminal_rows_);
}

int TerminalMirror::shown_columns(const Screen& screen) const {
    return std::min(screen.column_count(), terminal_columns_);
}

// Drops what was not flushed but keeps `shown_`, against which the screen is compared later. The
// cursor is packed into one number: row 3, column 10 gives 778.
void TerminalMirror::detach(const Screen& screen) {
    buffer_.clear();
    detached_ = true;
    cursor_at_detach_ = screen.cursor_row() * 256 + screen.cursor_column();
}

// Both states become unknown, so later drawing sends its look and cursor sequences again. The text
// waits in `buffer_` for flush().
void TerminalMirror::release() {
    if (sequences_ == nullptr) return;
    buffer_ += sequences_->reset_attributes;
    buffer_ += sequences_->show_cursor;
    current_look_ = -1;
    cursor_hidden_ = -1;
}

// Looks only at the part that fits the terminal; a change of a cell outside it does not count.
bool TerminalMirror::unchanged_since_detach(const Screen& screen) const {
    if (screen.cursor_row() * 256 + screen.cursor_column() != cursor_at_detach_) return false;
    if (screen.row_count() != geometry_rows_ || screen.column_count() != geometry_columns_)
        return false;
    const int columns = shown_columns(screen);
    for (int row = 0; row < shown_rows(screen); ++row) {
        for (int column = 0; column < columns; ++column) {
            // The character is in the low byte and the attribute above it, as draw_row() stores
            // them: 'A' in 0x1E is 0x1E41.
            const uint32_t cell =
                uint32_t{screen.cell(row, column)} | uint32_t{screen.attribute(row, column)} << 8;
            if (cell != shown_[row * Screen::max_columns + column]) return false;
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
    // ANSI counts from 1, so row 0, column 0 becomes "1;1".
    buffer_ += "\x1b[" + std::to_string(row + 1) + ';' + std::to_string(column + 1) + 'H';
}

void TerminalMirror::put_cells(const uint8_t* cells, int count) {
    // Each run of one look goes out as one block of glyphs behind its
    // sequence.
    uint8_t run[Screen::max_columns];
    int length = 0;
    for (int i = 0; i < count; ++i) {
        const uint8_t attribute = cells[i * 2 + 1];
        const uint8_t look = looks_.look(attribute);
        // The waiting glyphs belong to the old look and must go out before the new sequence.
        // `current_look_` outlasts the call, so a row that goes on in the same look sends none.
        if (look != current_look_) {
            emulated::append_glyphs(buffer_, run, static_cast<size_t>(length));
            length = 0;
            buffer_ += looks_.sequence(look);
            current_look_ = look;
        }
        // Where the attribute makes text invisible, a space is sent, as the terminal might show
        // the glyph.
        run[length++] = looks_.blank(attribute) ? uint8_t{' '} : cells[i * 2];
    }
    emulated::append_glyphs(buffer_, run, static_cast<size_t>(length));
}

void TerminalMirror::draw_row(const Screen& screen, int row) {
    // A gap of unchanged cells this short is written over rather than
    // moved across: a cursor move costs more.
    constexpr int gap_written = 4;
    const int columns = shown_columns(screen);
    const uint8_t* cells = screen.row_cells(row);
    uint32_t* shown = &shown_[row * Screen::max_columns];
    const auto cell = [cells](int column) {
        return uint32_t{cells[column * 2]} | uint32_t{cells[column * 2 + 1]} << 8;
    };
    int at = -1;  // where the terminal's cursor stands on this row, if known
    int column = 0;
    while (column < columns) {
        if (cell(column) == shown[column]) {
            ++column;
            continue;
        }
        if (at != column) move_to(row, column);
        int last = column;
        // The limit moves along with `last`. With changes at columns 10, 13 and 20, the 13 is
        // within 4 of 10 and joins its run; 14 to 17 are alike, so 10 to 13 go out together and 20
        // gets its own move.
        for (int next = column + 1; next < columns && next <= last + gap_written; ++next)
            if (cell(next) != shown[next]) last = next;
        put_cells(cells + column * 2, last - column + 1);
        // Noted when buffered, not when written: `shown_` is the terminal as it will be after
        // flush().
        for (; column <= last; ++column) shown[column] = cell(column);
        at = column;
    }
}

void TerminalMirror::show_cursor(const Screen& screen) {
    const bool hidden = screen.cursor_hidden() || screen.cursor_row() >= shown_rows(screen) ||
                        screen.cursor_column() >= shown_columns(screen);
    // Sent on every call, because drawing leaves the terminal's cursor behind the last glyph.
    if (!hidden) move_to(screen.cursor_row(), screen.cursor_column());
    if (sequences_ == nullptr || (hidden ? 1 : 0) == cursor_hidden_) return;
    const std::string& sequence = hidden ? sequences_->hide_cursor : sequences_->show_cursor;
    if (sequence.empty()) return;
    buffer_ += sequence;
    cursor_hidden_ = hidden ? 1 : 0;
}

void TerminalMirror::update(const Screen& screen) {
    if (detached_) {
        // While nothing has changed, the terminal keeps whatever was written to it since detach().
        if (unchanged_since_detach(screen)) return;
        start();
    }
    if (!started_) start();
    const bool looks_changed = looks_.set_screen(screen.monochrome(), screen.blink());
    // Cells drawn in the old looks no longer hold, so start() clears and blanks `shown_`. On the
    // first update the noted geometry is 0 and start() has just run, so it is not run twice.
    if (looks_changed || screen.row_count() != geometry_rows_ ||
        screen.column_count() != geometry_columns_) {
        // Another mode: what stood outside the new screen goes.
        if (geometry_rows_ != 0) start();
        geometry_rows_ = screen.row_count();
        geometry_columns_ = screen.column_count();
    }
    for (int row = 0; row < shown_rows(screen); ++row) draw_row(screen, row);
    show_cursor(screen);
}

// The buffer is emptied on failure too: text that could not be written is not tried again.
bool TerminalMirror::flush() {
    const bool written = write_all(fd_, buffer_);
    buffer_.clear();
    return written;
}

void TerminalMirror::finish(const Screen& screen) {
    update(screen);
    // Still detached means that the screen is unchanged, and so nothing is added.
    if (detached_) return;
    // Below the last row shown, in the terminal's own colours.
    if (sequences_ != nullptr) buffer_ += sequences_->reset_attributes;
    current_look_ = -1;
    // The cursor may stand below the part shown: row 24 on a terminal of 20 rows becomes row 19.
    move_to(std::min(screen.cursor_row(), shown_rows(screen) - 1), 0);
    buffer_ += "\r\n";
}

void TerminalMirror::bell(const Screen& screen) {
    // Draw first, so the bell sounds after the text written before it.
    update(screen);
    buffer_ += '\a';
}

// Only fills the buffer; the caller has to flush() for the user to see the picture while the
// program waits.
void TerminalMirror::before_key_read(const Screen& screen) {
    update(screen);
}

}  // namespace platform::host
