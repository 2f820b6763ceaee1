// SPDX-License-Identifier: GPL-2.0-or-later
// The text screen of the emulated PC as its video adapter holds it: cells of
// a character and an attribute in video memory (B800h, B000h in mode 7),
// and the video state in the BIOS data area (mode, columns, page size and
// offset, a cursor for each page, the cursor shape, the active page, rows).
// Video memory is the screen: the BIOS and DOS services write there, a
// program may write there directly, and the host shows what it holds.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/emulated/devices/code_page.hpp"

namespace platform::emulated {

class ScreenObserver;

// Where the BIOS keeps the video state (offsets from 0040h:0000h on, as
// linear addresses).
namespace bios_video {
inline constexpr uint32_t equipment = 0x410;  // bits 4-5: the display at the start
inline constexpr uint32_t mode = 0x449;
inline constexpr uint32_t columns = 0x44A;      // word
inline constexpr uint32_t page_size = 0x44C;    // word, bytes
inline constexpr uint32_t page_offset = 0x44E;  // word, bytes from the start
inline constexpr uint32_t cursors = 0x450;      // 8 pages: column, row
inline constexpr uint32_t cursor_end = 0x460;
inline constexpr uint32_t cursor_start = 0x461;
inline constexpr uint32_t active_page = 0x462;
inline constexpr uint32_t crtc_port = 0x463;  // word
inline constexpr uint32_t mode_control = 0x465;
inline constexpr uint32_t palette = 0x466;
inline constexpr uint32_t last_row = 0x484;
inline constexpr uint32_t char_height = 0x485;  // word
inline constexpr uint32_t ega_control = 0x487;
inline constexpr uint32_t ega_switches = 0x488;
inline constexpr uint32_t vga_flags = 0x489;
inline constexpr uint32_t display_combination = 0x48A;
}  // namespace bios_video

class Screen {
  public:
    // Mode 3, as the PC starts: 80x25.
    static constexpr int rows = 25;
    static constexpr int columns = 80;
    static constexpr uint8_t text_mode = 3;
    // The most a text mode has: 50 rows of 80 (the 8x8 font).
    static constexpr int max_rows = 50;
    static constexpr int max_columns = 80;
    static constexpr int pages = 8;
    static constexpr uint8_t normal_attribute = 0x07;
    // Video memory: each adapter's window is 32 KiB, and every offset in it
    // wraps there, so that no state a program leaves reaches past it.
    static constexpr uint32_t colour_memory = 0xB8000;
    static constexpr uint32_t mono_memory = 0xB0000;
    static constexpr uint32_t window_mask = 0x7FFF;
    // The memory a screen needs below it: the BIOS data area and video.
    static constexpr uint32_t memory_needed = 0xC0000;

    // `memory` is the PC's memory from 0 on (at least memory_needed bytes);
    // nullptr gives the screen a memory of its own. It is set to mode 3,
    // blank, the cursor home, as after the BIOS's start.
    explicit Screen(ScreenObserver* observer = nullptr, uint8_t* memory = nullptr);
    ~Screen();
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    // Teletype on the active page: bell, backspace, tab (blanks up to the
    // next column that is a multiple of 8, wrapping as glyphs do), carriage
    // return and line feed act; every other byte is shown with the cell's
    // attribute kept and the cursor advances, wrapping at the right edge and
    // scrolling at the bottom, the new row grey on black. (So a VGA's BIOS in
    // DOSBox does; the IBM BIOS shows the tab's glyph and fills with the
    // cursor's attribute.) Inline: programs call it for every byte they
    // write.
    static constexpr int tab_width = 8;
    void teletype(uint8_t byte) {
        constexpr uint32_t controls =
            1u << '\a' | 1u << '\b' | 1u << '\t' | 1u << '\n' | 1u << '\r';
        if (byte <= '\r' && (controls >> byte & 1u) != 0) {
            control(byte);
            return;
        }
        // Where the cursor's cell is stays known while only the teletype
        // moves it; the BIOS data's cursor is written as it moves.
        if (!cursor_known_) [[unlikely]]
            locate();
        *known_cell_ = byte;
        ++glyphs_written_;
        const int column = known_column_ + 1;
        if (column == columns_) {
            known_cursor_[0] = 0;
            line_feed();
            return;
        }
        known_column_ = column;
        known_cursor_[0] = static_cast<uint8_t>(column);
        known_cell_ += 2;
    }
    // The BIOS data may have been written by a program on the CPU: its
    // cursor is taken from there at the next teletype. (The machine calls
    // this whenever a program on the CPU has run.)
    void adopt_bios_data() const { forget_cursor(); }
    // Set video mode: text modes 0-3 and 7 (bit 7 keeps video memory);
    // false, with nothing changed, for any other (graphics is not served).
    bool set_mode(uint8_t mode);
    // The mode as INT 10h 0Fh gives it (bit 7 as it was set).
    uint8_t mode() const {
        return static_cast<uint8_t>(memory_[bios_video::mode] |
                                    (memory_[bios_video::ega_control] & 0x80));
    }
    // Rows from 8x8, 8x14 or 8x16 font heights (INT 10h 11h): 50, 28, 25 on
    // the 400 lines of a VGA text mode; the screen is cleared, as the BIOS
    // does when it loads a font with a mode set.
    void set_font(int height);
    int row_count() const { return rows_; }
    // The font's height in lines (0040:0085).
    uint16_t character_height() const {
        return static_cast<uint16_t>(memory_[bios_video::char_height] |
                                     memory_[bios_video::char_height + 1] << 8);
    }
    // The adapter's switches, as INT 10h 12h 10h gives them in CL.
    uint16_t switches() const { return memory_[bios_video::ega_switches] & 0x0F; }
    int column_count() const { return columns_; }
    bool monochrome() const { return video_base_ == mono_memory; }

    // The cursor of the active page; a row or column beyond the screen is
    // clamped to its last one.
    void set_cursor(uint8_t row, uint8_t column) { set_cursor_on(active_page_, row, column); }
    void set_cursor_on(uint8_t page, uint8_t row, uint8_t column);
    int cursor_row() const { return cursor_of(active_page_) / 256; }
    int cursor_column() const { return cursor_of(active_page_) % 256; }
    // Row * 256 + column of `page`'s cursor, clamped to the screen.
    int cursor_of(int page) const;
    void set_cursor_shape(uint8_t start, uint8_t end);
    uint16_t cursor_shape() const {
        return static_cast<uint16_t>(memory_[bios_video::cursor_start] << 8 |
                                     memory_[bios_video::cursor_end]);
    }
    // The cursor is off (start line bit 5, or the start past the end).
    bool cursor_hidden() const;
    // False for a page the mode has not.
    bool set_active_page(uint8_t page);
    int active_page() const { return active_page_; }
    int page_count() const;
    // Attribute bit 7: blinking (the PC's start), or a bright background.
    void set_blink(bool on);
    bool blink() const { return blink_; }

    // Blanks the cells of `row` from `first` to `last` column, both
    // included and clamped to the screen, with the normal attribute; the
    // cursor stays.
    void erase(int row, int first, int last);
    // INT 10h 06h/07h on the active page: the window from `top`, `left` to
    // `bottom`, `right` (clamped to the screen) scrolled up (or down) by
    // `lines`, the rows coming in filled with blanks of `attribute`; 0
    // lines, or more than the window holds, blanks it whole.
    void scroll(bool up, int lines, uint8_t attribute, int top, int left, int bottom, int right);
    // INT 10h 09h (`attribute` given) and 0Ah (kept): `count` cells from
    // `page`'s cursor on, which stays; the cells go on in video memory, past
    // the row and past the page as the BIOS writes them, wrapping at the end
    // of the adapter's window.
    void write_cells(uint8_t page, uint8_t character, const uint8_t* attribute, int count);
    // INT 10h 08h: the attribute in the high byte, the character low.
    uint16_t read_cell(uint8_t page) const;
    // Teletype with a new cell's attribute given (INT 10h 13h's strings with
    // attributes): as teletype, but the cell written takes `attribute`.
    void teletype_with(uint8_t byte, uint8_t attribute);

    // INT 10h 13h: `count` characters of `text` (with `pairs`, each followed
    // by its attribute; else all in `attribute`) by teletype on `page` from
    // `row`, `column`, controls acting; the page's cursor goes back where it
    // was unless `move_cursor`.
    void write_string(uint8_t page, const uint8_t* text, int count, bool pairs, uint8_t attribute,
                      uint8_t row, uint8_t column, bool move_cursor);
    // INT 10h 1Bh's video state, 64 bytes from `out` on (the pointer to the
    // table of functions at its start is the caller's).
    void state_information(uint8_t* out) const;

    uint8_t cell(int row, int column) const {
        return video_[cell_offset(active_page_, row, column)];
    }
    uint8_t attribute(int row, int column) const {
        return video_[cell_offset(active_page_, row, column) + 1];
    }
    // Row `row`'s characters, one after the other, into `out` (column_count
    // bytes).
    void row_characters(int row, uint8_t* out) const;
    // Row `row`'s characters and attributes, as video memory holds them
    // (column_count * 2 bytes).
    const uint8_t* row_cells(int row) const { return video_ + cell_offset(active_page_, row, 0); }
    // The active page as it shows, and its size in bytes.
    const uint8_t* page_cells() const {
        settle();
        return row_cells(0);
    }
    // Puts the rows that the teletype scrolled in their places in video
    // memory. The teletype's scrolls only turn the active page's rows round
    // (the top one blanked becomes the bottom one), so that a long text does
    // not move the whole page at every line; they are put in place before
    // anything but the screen's own calls reads or writes video memory: a
    // program on the CPU (the machine settles before it runs on), or a look
    // at the whole page.
    void settle() const;
    size_t page_bytes() const { return static_cast<size_t>(rows_ * columns_ * 2); }
    unsigned bells() const { return bells_; }
    // How many glyphs have been written by the services since the start:
    // tells an observer whether its row got any between two of its events.
    uint64_t glyphs_written() const { return glyphs_written_; }
    // How many times more than single cells changed (a scroll, a clear, an
    // erase, a mode, a page) since the start.
    uint64_t redraws() const { return redraws_; }

    // Row `row` as its code page bytes.
    std::string row_bytes(int row) const;
    // Row `row` as UTF-8, all its cells.
    std::string row_utf8(int row) const;
    // The rows as UTF-8, each followed by a line feed.
    std::string text_utf8() const;

  private:
    // Bell, backspace, tab, carriage return or line feed.
    void control(uint8_t byte);
    void line_feed();
    void clamp_cursor(int& row, int& column) const;
    // The active page's cursor cell, from the BIOS data's cursor.
    void locate();
    // The cursor, the geometry or the page changed: the cursor's cell is to
    // be found anew.
    void forget_cursor() const { cursor_known_ = false; }
    // The offset in the window of `page`'s cell at `row`, `column`.
    uint32_t cell_offset(int page, int row, int column) const {
        const int stored = page == active_page_ ? stored_row(row) : row;
        return (page_start(page) + static_cast<uint32_t>((stored * columns_ + column) * 2)) &
               window_mask;
    }
    // Where row `row` of the active page stands while its scrolls are not
    // yet moved into place (see settle()).
    int stored_row(int row) const {
        const int stored = row + ring_top_;
        return stored < rows_ ? stored : stored - rows_;
    }
    uint32_t page_start(int page) const {
        return static_cast<uint32_t>(page) * page_size_ & window_mask;
    }
    void fill(int page, uint32_t from_cell, uint32_t cells, uint16_t value);
    void copy_row(int page, int to, int from, int left, int right);
    // A window's rows that stay, moved up or down by `lines`, row by row.
    void move_rows(bool up, int lines, int top, int left, int bottom, int right);
    // The BIOS data of the mode and page.
    void write_video_state();
    void set_geometry(int rows, int columns);

    ScreenObserver* observer_;
    std::unique_ptr<uint8_t[]> own_memory_;
    uint8_t* memory_;
    // The adapter's window: video_base_ in the PC's memory.
    uint8_t* video_;
    uint32_t video_base_ = colour_memory;
    int rows_ = rows;
    int columns_ = columns;
    uint32_t page_size_ = 0x1000;
    int active_page_ = 0;
    // The stored row that shows as the active page's top row: the scrolls
    // not yet put in place (mutable: settling changes nothing that shows).
    mutable int ring_top_ = 0;
    // The teletype's cursor: whether it is known, its place in the BIOS
    // data, its cell and its column on the screen.
    mutable bool cursor_known_ = false;
    uint8_t* known_cursor_ = nullptr;
    uint8_t* known_cell_ = nullptr;
    int known_column_ = 0;
    bool blink_ = true;
    unsigned bells_ = 0;
    uint64_t glyphs_written_ = 0;
    uint64_t redraws_ = 0;
};

// Appends the UTF-8 glyphs of `count` bytes in the PC's code page to `out`.
void append_glyphs(std::string& out, const uint8_t* bytes, size_t count);

}  // namespace platform::emulated
