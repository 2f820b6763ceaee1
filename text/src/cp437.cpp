// SPDX-License-Identifier: GPL-2.0-or-later
#include "text/cp437.hpp"

#include "text/utf8.hpp"

namespace text {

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

struct GlyphByte {
    uint32_t code_point;
    uint8_t byte;
};

constexpr uint32_t code_point_of(const char* glyph) {
    Utf8Decoder decoder;
    for (const char* c = glyph;; ++c) {
        if (decoder.take(static_cast<uint8_t>(*c)) == Utf8Decoder::Step::character)
            return decoder.code_point();
    }
}

// Every byte but 00h (shown as a blank, as 20h is) by its glyph's code
// point, in order, made when the program is compiled.
struct GlyphTable {
    static constexpr int size = 255;
    GlyphByte entries[size] = {};

    constexpr GlyphTable() {
        for (int i = 0; i < size; ++i) {
            const auto byte = static_cast<uint8_t>(i + 1);
            GlyphByte entry{code_point_of(glyphs[byte]), byte};
            int at = i;
            for (; at > 0 && entries[at - 1].code_point > entry.code_point; --at)
                entries[at] = entries[at - 1];
            entries[at] = entry;
        }
    }
};

constexpr GlyphTable by_code_point;

// Each glyph in four bytes, zero-padded, with its length in the last: made
// once when the program is built.
struct PackedGlyphs {
    PackedGlyph of[256] = {};

    constexpr PackedGlyphs() {
        for (int byte = 0; byte < 256; ++byte) {
            uint8_t length = 0;
            for (; glyphs[byte][length] != '\0'; ++length)
                of[byte].text[length] = glyphs[byte][length];
            of[byte].length = length;
        }
    }
};

constexpr PackedGlyphs packed;

}  // namespace

const char* cp437_glyph(uint8_t byte) {
    return glyphs[byte];
}

uint8_t cp437_glyph_length(uint8_t byte) {
    return packed.of[byte].length;
}

const PackedGlyph* cp437_packed_glyphs() {
    return packed.of;
}

uint8_t cp437_byte(uint32_t code_point) {
    int low = 0;
    int high = GlyphTable::size;
    while (low < high) {
        const int middle = (low + high) / 2;
        if (by_code_point.entries[middle].code_point < code_point) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    const bool found =
        low < GlyphTable::size && by_code_point.entries[low].code_point == code_point;
    return found ? by_code_point.entries[low].byte : 0;
}

}  // namespace text
