// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/emulated/screen.hpp"

#include "platform/emulated/host_interfaces.hpp"

namespace platform::emulated {

namespace {

// Code page 437 in UTF-8: the PC's glyphs, control bytes included.
constexpr const char* glyphs[256] = {
    " ", "☺", "☻",  "♥", "♦",  "♣", "♠", "•",         // 00h
    "◘", "○", "◙",  "♂", "♀",  "♪", "♫", "☼",         // 08h
    "►", "◄", "↕",  "‼", "¶",  "§", "▬", "↨",         // 10h
    "↑", "↓", "→",  "←", "∟",  "↔", "▲", "▼",         // 18h
    " ", "!", "\"", "#", "$",  "%", "&", "'",         // 20h
    "(", ")", "*",  "+", ",",  "-", ".", "/",         // 28h
    "0", "1", "2",  "3", "4",  "5", "6", "7",         // 30h
    "8", "9", ":",  ";", "<",  "=", ">", "?",         // 38h
    "@", "A", "B",  "C", "D",  "E", "F", "G",         // 40h
    "H", "I", "J",  "K", "L",  "M", "N", "O",         // 48h
    "P", "Q", "R",  "S", "T",  "U", "V", "W",         // 50h
    "X", "Y", "Z",  "[", "\\", "]", "^", "_",         // 58h
    "`", "a", "b",  "c", "d",  "e", "f", "g",         // 60h
    "h", "i", "j",  "k", "l",  "m", "n", "o",         // 68h
    "p", "q", "r",  "s", "t",  "u", "v", "w",         // 70h
    "x", "y", "z",  "{", "|",  "}", "~", "⌂",         // 78h
    "Ç", "ü", "é",  "â", "ä",  "à", "å", "ç",         // 80h
    "ê", "ë", "è",  "ï", "î",  "ì", "Ä", "Å",         // 88h
    "É", "æ", "Æ",  "ô", "ö",  "ò", "û", "ù",         // 90h
    "ÿ", "Ö", "Ü",  "¢", "£",  "¥", "₧", "ƒ",         // 98h
    "á", "í", "ó",  "ú", "ñ",  "Ñ", "ª", "º",         // A0h
    "¿", "⌐", "¬",  "½", "¼",  "¡", "«", "»",         // A8h
    "░", "▒", "▓",  "│", "┤",  "╡", "╢", "╖",         // B0h
    "╕", "╣", "║",  "╗", "╝",  "╜", "╛", "┐",         // B8h
    "└", "┴", "┬",  "├", "─",  "┼", "╞", "╟",         // C0h
    "╚", "╔", "╩",  "╦", "╠",  "═", "╬", "╧",         // C8h
    "╨", "╤", "╥",  "╙", "╘",  "╒", "╓", "╫",         // D0h
    "╪", "┘", "┌",  "█", "▄",  "▌", "▐", "▀",         // D8h
    "α", "ß", "Γ",  "π", "Σ",  "σ", "µ", "τ",         // E0h
    "Φ", "Θ", "Ω",  "δ", "∞",  "φ", "ε", "∩",         // E8h
    "≡", "±", "≥",  "≤", "⌠",  "⌡", "÷", "≈",         // F0h
    "°", "∙", "·",  "√", "ⁿ",  "²", "■", "\xC2\xA0",  // F8h
};

}  // namespace

// The byte indexes all 256 entries directly, so no range check is needed. The result is a UTF-8
// string of one or more bytes with static lifetime; 00h gives a plain space, not an empty string.
const char* cp437_glyph(uint8_t byte) {
    return glyphs[byte];
}

// The observer may be null, so every call to it is guarded; otherwise it must live as long as it
// can be called.
Screen::Screen(ScreenObserver* observer) : observer_(observer) {
    cells_.fill(' ');
}

// Any byte other than bell, backspace and carriage return ends up as a line feed, so callers must
// pass only these four.
void Screen::control(uint8_t byte) {
    switch (byte) {
        case '\a':
            ++bells_;
            if (observer_ != nullptr) observer_->bell(*this);
            return;
        case '\b':
            // Backspace only moves the cursor: the character stays, and at column 0 it does not go
            // back to the row above.
            if (cursor_column_ > 0) --cursor_column_;
            return;
        case '\r':
            cursor_column_ = 0;
            return;
        default:  // '\n'
            line_feed();
    }
}

// The observer is told first, while the finished line and the cursor are still unchanged. The
// column is kept; only '\r' resets it.
void Screen::line_feed() {
    if (observer_ != nullptr) observer_->before_line_end(*this);
    if (cursor_row_ + 1 < rows) {
        ++cursor_row_;
        return;
    }
    // The top row goes and comes back blank as the bottom one.
    const int top = start_of(0);
    for (int i = top; i < top + columns; ++i) cells_[i] = ' ';
    // Scrolling moves the start of a ring of rows instead of copying cells: with 25 rows, top_row_
    // goes from 0 to 24 and then back to 0. The cursor stays on the bottom row.
    top_row_ = top_row_ + 1 == rows ? 0 : top_row_ + 1;
}

void Screen::set_mode(uint8_t mode) {
    // Called before anything changes, since the old text is lost below.
    if (observer_ != nullptr) observer_->before_clear(*this);
    // Bit 7 is dropped, so 83h is stored as 03h; the screen is cleared either way.
    mode_ = static_cast<uint8_t>(mode & 0x7F);
    cells_.fill(' ');
    top_row_ = 0;
    cursor_row_ = 0;
    cursor_column_ = 0;
}

void Screen::set_cursor(uint8_t row, uint8_t column) {
    // Positions past the edge stop at the last row or column, and the observer gets these limited
    // values while the cursor is still at its old place.
    const int new_row = row < rows ? row : rows - 1;
    const int new_column = column < columns ? column : columns - 1;
    if (observer_ != nullptr) observer_->before_cursor_set(*this, new_row, new_column);
    cursor_row_ = new_row;
    cursor_column_ = new_column;
}

// Both ends are inclusive and cut to the row's width; if first is then greater than last, nothing
// is erased.
void Screen::erase(int row, int first, int last) {
    if (row < 0 || row >= rows) return;
    first = first < 0 ? 0 : first;
    last = last < columns ? last : columns - 1;
    for (int column = first; column <= last; ++column) cells_[row * columns + column] = ' ';
}

// Raw code page bytes, always `columns` long with trailing spaces kept. The row is not checked.
std::string Screen::row_bytes(int row) const {
    return std::string(reinterpret_cast<const char*>(&cells_[start_of(row)]), columns);
}

// The length in bytes can exceed `columns`, as many glyphs take several bytes.
std::string Screen::row_utf8(int row) const {
    std::string text;
    for (int column = 0; column < columns; ++column) text += cp437_glyph(cell(row, column));
    return text;
}

std::string Screen::text_utf8() const {
    std::string text;
    for (int row = 0; row < rows; ++row) {
        text += row_utf8(row);
        // The last row gets its newline too.
        text += '\n';
    }
    return text;
}

}  // namespace platform::emulated
