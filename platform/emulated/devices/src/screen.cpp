// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/emulated/devices/screen.hpp"

#include <cstring>

#include "platform/emulated/devices/host_interfaces.hpp"
#include "text/cp437.hpp"

namespace platform::emulated {

using text::cp437_glyph;

void append_glyphs(std::string& out, const uint8_t* bytes, size_t count) {
    const text::PackedGlyph* glyphs = text::cp437_packed_glyphs();
    // Glyphs are gathered in a block on the stack: each is copied as one
    // word and the block goes into `out` with one append.
    constexpr size_t chunk = 256;
    char block[chunk * 3 + sizeof(text::PackedGlyph)];
    while (count > 0) {
        const size_t take = count < chunk ? count : chunk;
        char* end = block;
        for (size_t i = 0; i < take; ++i) {
            const text::PackedGlyph& glyph = glyphs[bytes[i]];
            std::memcpy(end, &glyph, sizeof glyph);
            end += glyph.length;
        }
        out.append(block, static_cast<size_t>(end - block));
        bytes += take;
        count -= take;
    }
}

Screen::Screen(ScreenObserver* observer) : observer_(observer) {
    cells_.fill(' ');
}

void Screen::control(uint8_t byte) {
    switch (byte) {
        case '\a':
            ++bells_;
            if (observer_ != nullptr) observer_->bell(*this);
            return;
        case '\b':
            if (cursor_column_ > 0) --cursor_column_;
            place_cursor();
            return;
        case '\r':
            cursor_column_ = 0;
            place_cursor();
            return;
        default:  // '\n'
            line_feed();
    }
}

void Screen::line_feed() {
    if (observer_ != nullptr) observer_->before_line_end(*this);
    if (cursor_row_ + 1 < rows) {
        ++cursor_row_;
    } else {
        // The top row goes and comes back blank as the bottom one.
        const int top = start_of(0);
        for (int i = top; i < top + columns; ++i) cells_[i] = ' ';
        top_row_ = top_row_ + 1 == rows ? 0 : top_row_ + 1;
        ++redraws_;
    }
    place_cursor();
}

void Screen::set_mode(uint8_t mode) {
    if (observer_ != nullptr) observer_->before_clear(*this);
    mode_ = static_cast<uint8_t>(mode & 0x7F);
    cells_.fill(' ');
    ++redraws_;
    top_row_ = 0;
    cursor_row_ = 0;
    cursor_column_ = 0;
    place_cursor();
}

void Screen::set_cursor(uint8_t row, uint8_t column) {
    const int new_row = row < rows ? row : rows - 1;
    const int new_column = column < columns ? column : columns - 1;
    if (observer_ != nullptr) observer_->before_cursor_set(*this, new_row, new_column);
    cursor_row_ = new_row;
    cursor_column_ = new_column;
    place_cursor();
}

void Screen::erase(int row, int first, int last) {
    if (row < 0 || row >= rows) return;
    first = first < 0 ? 0 : first;
    last = last < columns ? last : columns - 1;
    for (int column = first; column <= last; ++column) cells_[start_of(row) + column] = ' ';
    ++redraws_;
}

std::string Screen::row_bytes(int row) const {
    return std::string(reinterpret_cast<const char*>(&cells_[start_of(row)]), columns);
}

std::string Screen::row_utf8(int row) const {
    std::string text;
    append_glyphs(text, row_cells(row), columns);
    return text;
}

std::string Screen::text_utf8() const {
    std::string text;
    for (int row = 0; row < rows; ++row) {
        text += row_utf8(row);
        text += '\n';
    }
    return text;
}

}  // namespace platform::emulated
