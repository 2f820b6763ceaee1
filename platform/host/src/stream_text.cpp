// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/host/stream_text.hpp"

#include <algorithm>

#include "platform/host/terminal.hpp"

namespace platform::host {

using emulated::Screen;

namespace {

bool is_blank(uint8_t byte) {
    return byte == ' ' || byte == 0;
}

// One past the row's last glyph that is not a blank; 0 for a blank row.
int content_end(const Screen& screen, int row) {
    // Byte 0 counts as a blank just like a space, so neither lengthens a row.
    int end = screen.column_count();
    while (end > 0 && is_blank(screen.cell(row, end - 1))) --end;
    return end;
}

// The characters of a row, without their attributes.
struct RowText {
    RowText(const Screen& screen, int row) { screen.row_characters(row, bytes); }
    uint8_t bytes[Screen::max_columns];
};

}  // namespace

// Appends to the buffer what the cursor's row shows beyond the part already printed, which
// `printed_` and `printed_count_` remember. `end` is a minimum: with "C:\> " and the cursor at
// column 5 the last glyph ends at 4, so passing 5 keeps the space, while passing 0 drops trailing
// blanks.
void StreamText::bring_out(const Screen& screen, int end) {
    const int row = screen.cursor_row();
    end = std::min(std::max(end, content_end(screen, row)), screen.column_count());
    const RowText text(screen, row);
    printed_count_ = std::min(printed_count_, screen.column_count());
    bool changed = false;
    // The printed part must still match the screen; if it was rewritten, adding only the tail
    // would leave old text standing.
    if (printed_count_ > 0)
        changed = !std::equal(printed_.begin(), printed_.begin() + printed_count_, text.bytes);
    if (changed) {
        if (to_terminal_) {
            // Over the old text: blanks where it was longer.
            buffer_ += '\r';
            // With "Name: AB" printed and "Name: C" now on the row, `end` goes from 7 to 8, so
            // that a blank covers the B.
            end = std::max(end, printed_count_);
        } else {
            buffer_ += '\n';
            mid_line_ = false;
        }
        printed_count_ = 0;
    }
    if (end > printed_count_) {
        const uint8_t* cells = text.bytes + printed_count_;
        const auto count = static_cast<size_t>(end - printed_count_);
        emulated::append_glyphs(buffer_, cells, count);
        std::copy(cells, cells + count, printed_.begin() + printed_count_);
        printed_count_ = end;
        mid_line_ = true;
    }
}

void StreamText::end_line(const Screen& screen) {
    buffer_ += to_terminal_ ? "\r\n" : "\n";
    mid_line_ = false;
    printed_since_clear_ = true;
    printed_count_ = 0;
    glyphs_on_arrival_ = screen.glyphs_written();
}

// The glyph count catches a row that was written to but not yet brought out.
bool StreamText::row_touched(const Screen& screen) const {
    return printed_count_ > 0 || screen.glyphs_written() != glyphs_on_arrival_;
}

// Rows above the cursor go out as finished lines; the cursor's row stays open, so that later calls
// can add to it.
void StreamText::start_from(const Screen& screen) {
    for (int row = 0; row < screen.cursor_row(); ++row) {
        const int end = content_end(screen, row);
        emulated::append_glyphs(buffer_, RowText(screen, row).bytes, static_cast<size_t>(end));
        buffer_ += to_terminal_ ? "\r\n" : "\n";
        printed_since_clear_ = true;
    }
    mid_line_ = false;
    printed_count_ = 0;
    glyphs_on_arrival_ = screen.glyphs_written();
    bring_out(screen, screen.cursor_column());
}

void StreamText::note(const std::string& line) {
    const char* line_end = to_terminal_ ? "\r\n" : "\n";
    if (mid_line_) buffer_ += line_end;
    buffer_ += line;
    buffer_ += line_end;
    mid_line_ = false;
    // The row is printed whole on its next line.
    printed_count_ = 0;
}

void StreamText::finish(const Screen& screen) {
    if (row_touched(screen)) bring_out(screen, 0);
    if (mid_line_) end_line(screen);
}

// The buffer is emptied even when the write fails, so a later call does not send that text again.
bool StreamText::flush() {
    const bool written = write_all(fd_, buffer_);
    buffer_.clear();
    return written;
}

void StreamText::bell(const Screen& screen) {
    if (!to_terminal_) return;
    // The text before the bell first, so that it sounds after it.
    bring_out(screen, 0);
    buffer_ += '\a';
}

void StreamText::before_key_read(const Screen& screen) {
    bring_out(screen, screen.cursor_column());
}

void StreamText::before_line_end(const Screen& screen) {
    bring_out(screen, 0);
    end_line(screen);
}

void StreamText::before_clear(const Screen& screen) {
    if (row_touched(screen)) {
        bring_out(screen, 0);
        end_line(screen);
    }
    // An empty line parts the old screen from the new; as the flag is then cleared, a second clear
    // right after adds none.
    if (printed_since_clear_) buffer_ += to_terminal_ ? "\r\n" : "\n";
    printed_since_clear_ = false;
    mid_line_ = false;
    printed_count_ = 0;
    glyphs_on_arrival_ = screen.glyphs_written();
}

void StreamText::before_cursor_set(const Screen& screen, int row, int) {
    // A move within the row ends nothing: bring_out() later finds by comparison what was
    // overwritten.
    if (row == screen.cursor_row()) return;
    if (row_touched(screen)) {
        bring_out(screen, 0);
        end_line(screen);
    }
    printed_count_ = 0;
    glyphs_on_arrival_ = screen.glyphs_written();
}

}  // namespace platform::host
