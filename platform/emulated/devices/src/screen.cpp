// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/emulated/devices/screen.hpp"

#include <algorithm>
#include <cstring>

#include "platform/emulated/devices/host_interfaces.hpp"

namespace platform::emulated {

namespace {

// Emulates a PC text screen: cells of character and attribute in video memory, with the mode,
// geometry and cursors kept in the BIOS data area where programs can read them. Line feeds at the
// bottom do not move the page but turn its rows round by ring_top_; settle puts them in place
// before work that needs rows in plain order. A cached cursor cell speeds up output and has to be
// dropped by forget_cursor whenever page, geometry or cursor changes. The observer is called
// before changes, and redraws_ counts those beyond plain writing.
constexpr uint16_t blank_cell = 0x0720;

// What the BIOS of a VGA keeps for each text mode.
struct TextMode {
    uint8_t number;
    int columns;
    bool mono;
    uint8_t mode_control;  // the adapter's mode register, as 0040:0065 holds it
};

constexpr TextMode text_modes[] = {
    {0, 40, false, 0x2C}, {1, 40, false, 0x28}, {2, 80, false, 0x2D},
    {3, 80, false, 0x29}, {7, 80, true, 0x29},
};

const TextMode* find_mode(uint8_t number) {
    for (const TextMode& mode : text_modes)
        if (mode.number == number) return &mode;
    return nullptr;
}

// Low byte first, whatever the host's byte order: 0x0720 is stored as 0x20, the blank, and then
// 0x07, its attribute.
void put_word(uint8_t* at, uint16_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace

void append_glyphs(std::string& out, const uint8_t* bytes, size_t count) {
    const text::PackedGlyph* glyphs = code_page().glyphs();
    // Glyphs are gathered in a block on the stack: each is copied as one
    // word and the block goes into `out` with one append.
    constexpr size_t chunk = 256;
    // Three bytes are allowed for each glyph. The extra glyph at the end gives room to the last
    // copy, which writes the whole structure although the end moves on by its length alone.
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

Screen::Screen(ScreenObserver* observer, uint8_t* memory) : observer_(observer) {
    // Without memory from the caller the screen allocates its own, zeroed, and owns it; memory
    // passed in stays the caller's and must outlive the screen.
    if (memory == nullptr) {
        own_memory_ = std::make_unique<uint8_t[]>(memory_needed);
        memory = own_memory_.get();
    }
    memory_ = memory;
    video_ = memory_ + video_base_;
    // Every page blank, as after the BIOS's start.
    for (uint32_t at = 0; at <= window_mask; at += 2) put_word(video_ + at, blank_cell);
    memory_[bios_video::mode] = text_mode;
    memory_[bios_video::equipment] =
        static_cast<uint8_t>((memory_[bios_video::equipment] & ~0x30) | 0x20);
    put_word(memory_ + bios_video::crtc_port, 0x3D4);
    memory_[bios_video::ega_control] = 0x60;
    memory_[bios_video::ega_switches] = 0xF9;
    memory_[bios_video::vga_flags] = 0x51;
    memory_[bios_video::display_combination] = 0x0B;
    put_word(memory_ + bios_video::char_height, 16);
    set_geometry(rows, columns);
    memory_[bios_video::mode_control] = 0x29;
    memory_[bios_video::palette] = 0x30;
    set_cursor_shape(0x06, 0x07);
}

Screen::~Screen() = default;

// Rows and columns change together with the page size, and the data area is rewritten at the end
// so that programs read matching values.
void Screen::set_geometry(int new_rows, int new_columns) {
    forget_cursor();
    rows_ = new_rows;
    columns_ = new_columns;
    // Pages of 4 KiB at 80 columns and 2 KiB at 40, whatever the rows (a
    // taller screen's pages overlap, as in DOSBox's BIOS).
    page_size_ = columns_ == columns ? 0x1000 : 0x800;
    write_video_state();
}

void Screen::write_video_state() {
    put_word(memory_ + bios_video::columns, static_cast<uint16_t>(columns_));
    put_word(memory_ + bios_video::page_size, static_cast<uint16_t>(page_size_));
    put_word(memory_ + bios_video::page_offset, static_cast<uint16_t>(page_start(active_page_)));
    memory_[bios_video::active_page] = static_cast<uint8_t>(active_page_);
    // The data area holds the number of the last row, not the count: 24 for 25 rows.
    memory_[bios_video::last_row] = static_cast<uint8_t>(rows_ - 1);
}

// Bit 7 of the number asks for video memory to be kept: 0x83 is mode 3 without clearing. An
// unknown mode returns false with the mode and the data area unchanged.
bool Screen::set_mode(uint8_t number) {
    // Has to come before the base and the columns change, since the rows are turned back by the
    // old geometry.
    settle();
    const TextMode* mode = find_mode(static_cast<uint8_t>(number & 0x7F));
    if (mode == nullptr) return false;
    // Called while the old picture is still whole, so the observer can read it.
    if (observer_ != nullptr) observer_->before_clear(*this);
    video_base_ = mode->mono ? mono_memory : colour_memory;
    video_ = memory_ + video_base_;
    forget_cursor();
    // Bit 7 (video memory kept) is remembered apart, as a VGA's BIOS does.
    memory_[bios_video::mode] = static_cast<uint8_t>(number & 0x7F);
    memory_[bios_video::ega_control] =
        static_cast<uint8_t>((memory_[bios_video::ega_control] & 0x7F) | (number & 0x80));
    memory_[bios_video::mode_control] = mode->mode_control;
    put_word(memory_ + bios_video::crtc_port, mode->mono ? 0x3B4 : 0x3D4);
    put_word(memory_ + bios_video::char_height, 16);
    // The equipment word's display bits: monochrome, or colour 80 columns.
    uint8_t& equipment = memory_[bios_video::equipment];
    equipment = static_cast<uint8_t>((equipment & ~0x30) | (mode->mono ? 0x30 : 0x20));
    // Reset before set_geometry, which writes the active page and its offset to the data area.
    active_page_ = 0;
    blink_ = true;
    std::memset(memory_ + bios_video::cursors, 0, pages * 2);
    set_geometry(rows, mode->columns);
    set_cursor_shape(0x06, 0x07);
    if ((number & 0x80) == 0)
        for (uint32_t at = 0; at <= window_mask; at += 2) put_word(video_ + at, blank_cell);
    ++redraws_;
    return true;
}

void Screen::set_font(int height) {
    settle();
    // The rows that fit 400 scan lines: 400 / 8 = 50, 400 / 14 = 28 with some lines left over, 400
    // / 16 = 25.
    const int new_rows = height <= 8 ? 50 : height <= 14 ? 28 : 25;
    if (observer_ != nullptr) observer_->before_clear(*this);
    put_word(memory_ + bios_video::char_height, static_cast<uint16_t>(height));
    active_page_ = 0;
    forget_cursor();
    std::memset(memory_ + bios_video::cursors, 0, pages * 2);
    set_geometry(new_rows, columns_);
    // The count covers the whole window at two bytes a cell, so all pages are blanked and not just
    // the first.
    fill(0, 0, (window_mask + 1) / 2, blank_cell);
    ++redraws_;
}

int Screen::page_count() const {
    // Every page lies whole in the window.
    const uint32_t count = (window_mask + 1 - page_bytes()) / page_size_ + 1;
    return static_cast<int>(std::min<uint32_t>(count, pages));
}

bool Screen::set_active_page(uint8_t page) {
    // ring_top_ tells how the active page is turned, so that page must be put in order before
    // another becomes active.
    settle();
    if (page >= page_count()) return false;
    active_page_ = page;
    forget_cursor();
    write_video_state();
    ++redraws_;
    return true;
}

void Screen::set_blink(bool on) {
    blink_ = on;
    uint8_t& control = memory_[bios_video::mode_control];
    // Bit 5 of the mode register's copy follows blink_, so a program that reads the data area sees
    // the same setting.
    control = static_cast<uint8_t>(on ? control | 0x20 : control & ~0x20);
    ++redraws_;
}

void Screen::set_cursor_shape(uint8_t start, uint8_t end) {
    memory_[bios_video::cursor_start] = start;
    memory_[bios_video::cursor_end] = end;
}

bool Screen::cursor_hidden() const {
    const uint8_t start = memory_[bios_video::cursor_start];
    const uint8_t end = memory_[bios_video::cursor_end];
    // Hidden either by bit 5 of the start line or by a start below the end: 0x06 to 0x07 shows,
    // while 0x20 to 0x07 and 0x08 to 0x07 do not.
    return (start & 0x20) != 0 || (start & 0x1F) > (end & 0x1F);
}

// Programs can write the cursor bytes in the data area themselves, so positions read from there
// may lie off the screen. The upper ends are enough here, as the bytes are unsigned.
void Screen::clamp_cursor(int& row, int& column) const {
    row = std::min(row, rows_ - 1);
    column = std::min(column, columns_ - 1);
}

// Brings the stored rows back into the order shown. With 25 rows and ring_top_ at 3, stored rows 3
// to 24 move to the top and rows 0 to 2 follow them. It is const because the picture stays the
// same and just its storage changes.
void Screen::settle() const {
    if (ring_top_ == 0) return;
    uint8_t* page = video_ + page_start(active_page_);
    const auto row_bytes = static_cast<size_t>(columns_ * 2);
    std::rotate(page, page + static_cast<size_t>(ring_top_) * row_bytes,
                page + static_cast<size_t>(rows_) * row_bytes);
    ring_top_ = 0;
    // The cached cell address was worked out for the turned rows.
    forget_cursor();
}

// Caches where the next character goes: the cursor's bytes, its cell and its column. The pointers
// hold until page, geometry, ring or cursor changes, and each such change calls forget_cursor.
void Screen::locate() {
    known_cursor_ = memory_ + bios_video::cursors + active_page_ * 2;
    int row = known_cursor_[1];
    int column = known_cursor_[0];
    clamp_cursor(row, column);
    known_cell_ = video_ + cell_offset(active_page_, row, column);
    known_column_ = column;
    cursor_known_ = true;
}

int Screen::cursor_of(int page) const {
    const uint8_t* cursor = memory_ + bios_video::cursors + (page & (pages - 1)) * 2;
    int row = cursor[1];
    int column = cursor[0];
    clamp_cursor(row, column);
    // Row and column in one number: row 2, column 10 gives 522, which callers split again with /
    // 256 and % 256.
    return row * 256 + column;
}

// The position is clamped before the observer hears of it, so it gets the place where the cursor
// will really stand. Pages other than the active one move their cursors silently.
void Screen::set_cursor_on(uint8_t page, uint8_t row, uint8_t column) {
    if (page >= pages) return;
    int new_row = row;
    int new_column = column;
    clamp_cursor(new_row, new_column);
    if (observer_ != nullptr && page == active_page_)
        observer_->before_cursor_set(*this, new_row, new_column);
    uint8_t* cursor = memory_ + bios_video::cursors + page * 2;
    cursor[0] = static_cast<uint8_t>(new_column);
    cursor[1] = static_cast<uint8_t>(new_row);
    forget_cursor();
}

// Carries out the control bytes on the active page. Carriage return and backspace change the
// column byte alone and leave the cells untouched.
void Screen::control(uint8_t byte) {
    forget_cursor();
    uint8_t* cursor = memory_ + bios_video::cursors + active_page_ * 2;
    int column = cursor[0];
    int row = cursor[1];
    clamp_cursor(row, column);
    switch (byte) {
        case '\a':
            ++bells_;
            if (observer_ != nullptr) observer_->bell(*this);
            return;
        case '\b':
            // Backspace stops at column 0 and does not climb to the row above.
            cursor[0] = static_cast<uint8_t>(column > 0 ? column - 1 : 0);
            return;
        case '\r':
            cursor[0] = 0;
            return;
        case '\t':
            // Blanks, as the console writes them; at the last stop of a row
            // the blanks wrap it to the start of the next.
            cursor[0] = static_cast<uint8_t>(column);
            // At least one blank is written, so a tab struck on a stop goes on to the next stop.
            do {
                teletype(' ');
            } while (cursor_column() % tab_width != 0);
            return;
        default:  // '\n'
            // A line feed keeps the column; the clamped value is written back in case the stored
            // one lay off the screen.
            cursor[0] = static_cast<uint8_t>(column);
            line_feed();
    }
}

void Screen::line_feed() {
    forget_cursor();
    // Told before the cursor moves or a row is lost, so the finished line can still be read.
    if (observer_ != nullptr) observer_->before_line_end(*this);
    uint8_t* cursor = memory_ + bios_video::cursors + active_page_ * 2;
    const int row = std::min<int>(cursor[1], rows_ - 1);
    if (row + 1 < rows_) {
        cursor[1] = static_cast<uint8_t>(row + 1);
        return;
    }
    // The top row goes and comes back blank, grey on black, as the bottom
    // one: the rows turn round, to be put in place when settled.
    fill(active_page_, static_cast<uint32_t>(stored_row(0) * columns_),
         static_cast<uint32_t>(columns_), blank_cell);
    // Moving the start of the ring by one makes the blanked row the bottom one without copying the
    // page. With 25 rows, 23 goes to 24 and 24 goes back to 0.
    ring_top_ = ring_top_ + 1 == rows_ ? 0 : ring_top_ + 1;
    forget_cursor();
    ++redraws_;
    cursor[1] = static_cast<uint8_t>(row);
}

// from_cell counts cells as they lie in memory, not as shown: callers settle first or, like
// line_feed, ask for the stored row.
void Screen::fill(int page, uint32_t from_cell, uint32_t cells, uint16_t value) {
    const uint32_t start = (page_start(page) + from_cell * 2) & window_mask;
    if (start + cells * 2 <= window_mask + 1) {
        for (uint8_t* at = video_ + start; at < video_ + start + cells * 2; at += 2)
            put_word(at, value);
        return;
    }
    // The run crosses the end of the window, so each cell's offset is masked and the rest lands at
    // the window's start.
    for (uint32_t i = 0; i < cells; ++i) {
        const uint32_t at = (page_start(page) + (from_cell + i) * 2) & window_mask;
        put_word(video_ + at, value);
    }
}

void Screen::copy_row(int page, int to, int from, int left, int right) {
    const uint32_t target = cell_offset(page, to, left);
    const uint32_t source = cell_offset(page, from, left);
    const auto bytes = static_cast<uint32_t>((right - left + 1) * 2);
    // Within the window in one piece (a page that wraps is copied cell by
    // cell).
    if (target + bytes <= window_mask + 1 && source + bytes <= window_mask + 1) {
        std::memmove(video_ + target, video_ + source, bytes);
        return;
    }
    for (int column = left; column <= right; ++column) {
        const uint32_t t = cell_offset(page, to, column);
        const uint32_t s = cell_offset(page, from, column);
        video_[t] = video_[s];
        video_[t + 1] = video_[s + 1];
    }
}

// Moves the rows of a rectangle, both ends included, and blanks those that come free. For rows 5
// to 14 and 3 lines up, rows 8 to 14 go to 5 to 11, and 12 to 14 become blank in the given
// attribute.
void Screen::scroll(bool up, int lines, uint8_t attribute, int top, int left, int bottom,
                    int right) {
    // The offsets below treat shown rows as lying in order in memory.
    settle();
    bottom = std::min(bottom, rows_ - 1);
    right = std::min(right, columns_ - 1);
    top = std::max(top, 0);
    left = std::max(left, 0);
    if (top > bottom || left > right) return;
    const int height = bottom - top + 1;
    // Zero lines, or more than the rectangle holds, clears all of it: nothing is kept and every
    // row is blanked.
    if (lines <= 0 || lines > height) lines = height;
    if (left == 0 && right == columns_ - 1) {
        // Whole rows lie one after the other within the page: one move.
        const uint32_t row_bytes = static_cast<uint32_t>(columns_ * 2);
        const uint32_t kept = static_cast<uint32_t>(height - lines) * row_bytes;
        const uint32_t from = cell_offset(active_page_, up ? top + lines : top, 0);
        const uint32_t to = cell_offset(active_page_, up ? top : top + lines, 0);
        // Source and target overlap when fewer lines are scrolled than are kept, hence memmove.
        std::memmove(video_ + to, video_ + from, kept);
    } else {
        move_rows(up, lines, top, left, bottom, right);
    }
    const uint16_t blank = static_cast<uint16_t>(attribute << 8 | ' ');
    const int first_new = up ? bottom - lines + 1 : top;
    for (int row = first_new; row < first_new + lines; ++row)
        fill(active_page_, static_cast<uint32_t>(row * columns_ + left),
             static_cast<uint32_t>(right - left + 1), blank);
    ++redraws_;
}

// Copies towards the free side so that no row is overwritten before it has been read. Scrolling
// rows 5 to 14 down by 3 copies 11 to 14 first, then 10 to 13, and ends with 5 to 8.
void Screen::move_rows(bool up, int lines, int top, int left, int bottom, int right) {
    const int height = bottom - top + 1;
    for (int i = 0; i < height - lines; ++i) {
        if (up) {
            copy_row(active_page_, top + i, top + i + lines, left, right);
        } else {
            copy_row(active_page_, bottom - i, bottom - i - lines, left, right);
        }
    }
}

// Blanks columns first to last, both included, in the default attribute. A row off the screen or
// an empty range changes nothing, not even redraws_.
void Screen::erase(int row, int first, int last) {
    settle();
    if (row < 0 || row >= rows_) return;
    first = std::max(first, 0);
    last = std::min(last, columns_ - 1);
    if (first > last) return;
    fill(active_page_, static_cast<uint32_t>(row * columns_ + first),
         static_cast<uint32_t>(last - first + 1), blank_cell);
    ++redraws_;
}

// Writes one character count times from the page's cursor, which stays where it is. A null
// attribute keeps the colours already there. Cells past the end of a row go on into the next, and
// past the window's end to its start.
void Screen::write_cells(uint8_t page, uint8_t character, const uint8_t* attribute, int count) {
    settle();
    if (page >= page_count()) return;
    const int cursor = cursor_of(page);
    uint32_t offset = cell_offset(page, cursor / 256, cursor % 256);
    for (int i = 0; i < count; ++i) {
        video_[offset] = character;
        if (attribute != nullptr) video_[offset + 1] = *attribute;
        offset = (offset + 2) & window_mask;
    }
    // A negative count wrote nothing and must not lower the total.
    glyphs_written_ += static_cast<uint64_t>(std::max(count, 0));
}

uint16_t Screen::read_cell(uint8_t page) const {
    if (page >= page_count()) return 0;
    const int cursor = cursor_of(page);
    const uint32_t offset = cell_offset(page, cursor / 256, cursor % 256);
    // The attribute is the high byte and the character the low one; a page that does not exist
    // reads as 0.
    return static_cast<uint16_t>(video_[offset + 1] << 8 | video_[offset]);
}

void Screen::teletype_with(uint8_t byte, uint8_t attribute) {
    // These four put no character in the cell under the cursor, so its colours are left alone. For
    // other bytes the attribute is set first, while the cursor still points at the cell.
    if (byte != '\a' && byte != '\b' && byte != '\n' && byte != '\r') {
        const int cursor = cursor_of(active_page_);
        video_[cell_offset(active_page_, cursor / 256, cursor % 256) + 1] = attribute;
    }
    teletype(byte);
}

// With pairs set, text holds a character and an attribute for each of the count places, so 2 *
// count bytes are read; otherwise count bytes share one attribute.
void Screen::write_string(uint8_t page, const uint8_t* text, int count, bool pairs,
                          uint8_t attribute, uint8_t row, uint8_t column, bool move_cursor) {
    if (page >= page_count()) return;
    // Done before active_page_ changes, as the ring belongs to the page now shown.
    settle();
    const int kept = cursor_of(page);
    const int shown_page = active_page_;
    // The teletype writes on the active page: `page` is made it meanwhile,
    // and the observer, who shows the active page, is told nothing of
    // another.
    ScreenObserver* observer = observer_;
    if (page != shown_page) observer_ = nullptr;
    active_page_ = page;
    forget_cursor();
    set_cursor_on(page, row, column);
    for (int i = 0; i < count; ++i) {
        const uint8_t byte = text[pairs ? i * 2 : i];
        teletype_with(byte, pairs ? text[i * 2 + 1] : attribute);
    }
    // Position kept from before the text, put back while `page` is still the active one.
    if (!move_cursor)
        set_cursor_on(page, static_cast<uint8_t>(kept / 256), static_cast<uint8_t>(kept % 256));
    active_page_ = shown_page;
    forget_cursor();
    observer_ = observer;
}

void Screen::state_information(uint8_t* out) const {
    // Fields not set below read as 0.
    std::memset(out, 0, 64);
    out[0x04] = memory_[bios_video::mode];
    // The data area already keeps its words low byte first, so they are copied as they are.
    std::memcpy(out + 0x05, memory_ + bios_video::columns, 2);
    std::memcpy(out + 0x07, memory_ + bios_video::page_size, 2);
    std::memcpy(out + 0x09, memory_ + bios_video::page_offset, 2);
    std::memcpy(out + 0x0B, memory_ + bios_video::cursors, pages * 2);
    out[0x1B] = memory_[bios_video::cursor_end];
    out[0x1C] = memory_[bios_video::cursor_start];
    out[0x1D] = static_cast<uint8_t>(active_page_);
    std::memcpy(out + 0x1E, memory_ + bios_video::crtc_port, 2);
    out[0x20] = memory_[bios_video::mode_control];
    out[0x21] = memory_[bios_video::palette];
    // Here the count of rows itself goes out, unlike the last row number in the data area.
    out[0x22] = static_cast<uint8_t>(rows_);
    std::memcpy(out + 0x23, memory_ + bios_video::char_height, 2);
    out[0x25] = memory_[bios_video::display_combination];
    out[0x27] = monochrome() ? 0 : 16;  // colours shown at once (word)
    out[0x29] = static_cast<uint8_t>(page_count());
    out[0x2A] = 2;  // 400 scan lines
    out[0x2D] = static_cast<uint8_t>(blink_ ? 0x20 : 0x00);
    out[0x31] = 3;  // 256 KiB of video memory
}

void Screen::row_characters(int row, uint8_t* out) const {
    // A page lies whole in the window (see page_count), and so each row.
    const uint8_t* cells = row_cells(row);
    // Every second byte is a character; the attributes between them are skipped.
    for (int column = 0; column < columns_; ++column) out[column] = cells[column * 2];
}

std::string Screen::row_bytes(int row) const {
    // Room for the widest row: columns_ must not exceed max_columns.
    uint8_t characters[max_columns];
    row_characters(row, characters);
    return std::string(reinterpret_cast<const char*>(characters), static_cast<size_t>(columns_));
}

std::string Screen::row_utf8(int row) const {
    uint8_t characters[max_columns];
    row_characters(row, characters);
    std::string text;
    // Uses the code page set at the time of the call, so the same cells can give other text after
    // a change of page.
    append_glyphs(text, characters, static_cast<size_t>(columns_));
    return text;
}

// Each row ends with a newline, the last one too, and trailing blanks are kept.
std::string Screen::text_utf8() const {
    std::string text;
    for (int row = 0; row < rows_; ++row) {
        text += row_utf8(row);
        text += '\n';
    }
    return text;
}

}  // namespace platform::emulated
