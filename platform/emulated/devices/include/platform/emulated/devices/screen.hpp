// SPDX-License-Identifier: GPL-2.0-or-later
// The 80x25 text screen of the emulated PC: code page 437 bytes and a cursor,
// written by the BIOS teletype and by DOS's display character.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::emulated {

class ScreenObserver;

// Appends the UTF-8 glyphs of `count` code page 437 bytes to `out`: a run
// of ASCII characters is copied at once, every other byte as its glyph.
void append_glyphs(std::string& out, const uint8_t* bytes, size_t count);

class Screen {
  public:
    static constexpr int rows = 25;
    static constexpr int columns = 80;
    static constexpr uint8_t text_mode = 3;

    explicit Screen(ScreenObserver* observer = nullptr);

    // Teletype: bell, backspace, carriage return and line feed act; every
    // other byte is shown and the cursor advances, wrapping at the right
    // edge and scrolling at the bottom. Inline: programs call it for every
    // byte they write.
    void teletype(uint8_t byte) {
        constexpr uint32_t controls = 1u << '\a' | 1u << '\b' | 1u << '\n' | 1u << '\r';
        if (byte <= '\r' && (controls >> byte & 1u) != 0) {
            control(byte);
            return;
        }
        cells_[cursor_cell_++] = byte;
        ++glyphs_written_;
        if (++cursor_column_ == columns) {
            cursor_column_ = 0;
            line_feed();
        }
    }
    // Blanks the screen and homes the cursor.
    void set_mode(uint8_t mode);
    uint8_t mode() const { return mode_; }
    // A row or column beyond the screen is clamped to its last one.
    void set_cursor(uint8_t row, uint8_t column);
    // Blanks the cells of `row` from `first` to `last` column, both
    // included and clamped to the screen; the cursor stays.
    void erase(int row, int first, int last);

    uint8_t cell(int row, int column) const { return cells_[start_of(row) + column]; }
    // The 80 cells of row `row`, one after the other.
    const uint8_t* row_cells(int row) const { return &cells_[start_of(row)]; }
    int cursor_row() const { return cursor_row_; }
    int cursor_column() const { return cursor_column_; }
    unsigned bells() const { return bells_; }
    // How many glyphs have been written since the start: tells an observer
    // whether its row got any between two of its events.
    uint64_t glyphs_written() const { return glyphs_written_; }
    // How many times more than single cells changed (a scroll, a clear, an
    // erase) since the start.
    uint64_t redraws() const { return redraws_; }

    // Row `row` as its 80 code page 437 bytes.
    std::string row_bytes(int row) const;
    // Row `row` as UTF-8, all 80 cells.
    std::string row_utf8(int row) const;
    // The 25 rows as UTF-8, each followed by a line feed.
    std::string text_utf8() const;

  private:
    // Bell, backspace, carriage return or line feed.
    void control(uint8_t byte);
    void line_feed();
    // Where row `row` begins in `cells_`: the rows are kept as a ring, so
    // that a scroll blanks one row and moves none.
    int start_of(int row) const {
        const int stored = top_row_ + row;
        return (stored < rows ? stored : stored - rows) * columns;
    }

    // Where the cursor's cell is in `cells_`, kept with the cursor.
    void place_cursor() { cursor_cell_ = start_of(cursor_row_) + cursor_column_; }

    ScreenObserver* observer_;
    std::array<uint8_t, rows * columns> cells_;
    int top_row_ = 0;  // the stored row that is shown at the top
    int cursor_row_ = 0;
    int cursor_column_ = 0;
    int cursor_cell_ = 0;
    uint8_t mode_ = text_mode;
    unsigned bells_ = 0;
    uint64_t glyphs_written_ = 0;
    uint64_t redraws_ = 0;
};

}  // namespace platform::emulated
