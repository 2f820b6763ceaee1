// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/emulated/child_output.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace platform::emulated {

namespace {

constexpr uint8_t escape = 0x1B;
constexpr uint8_t cancel = 0x18;
constexpr uint8_t substitute = 0x1A;
// Lies above 0x10FFFF, the highest code point, so it cannot be taken for a decoded character.
constexpr uint32_t no_character = 0xFFFFFFFF;
constexpr int tab_width = 8;
// Digits past this are clamped, which keeps the running value * 10 + digit small: 9999 * 10 + 9 at
// the worst.
constexpr int max_parameter = 9999;

// The code point of a glyph's UTF-8 text.
uint32_t decode_glyph(const char* text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    if (bytes[0] < 0x80) return bytes[0];
    // The lead byte tells the length, and the shifted mask keeps just its payload bits. E2 96 88
    // has two continuations, so the mask is 0x0F and leaves 2; adding six bits from each further
    // byte gives 0x96, then 0x2588. The text is taken to be well formed.
    int continuations = bytes[0] >= 0xF0 ? 3 : bytes[0] >= 0xE0 ? 2 : 1;
    uint32_t code_point = bytes[0] & (0x3F >> continuations);
    for (int i = 1; i <= continuations; ++i) code_point = code_point << 6 | (bytes[i] & 0x3F);
    return code_point;
}

using GlyphTable = std::array<std::pair<uint32_t, uint8_t>, 255>;

// Every byte but 00h (shown as a blank, like the space) by its glyph's code
// point, sorted for lookup.
GlyphTable glyph_table() {
    GlyphTable table{};
    for (int byte = 1; byte < 256; ++byte) {
        const auto cp437 = static_cast<uint8_t>(byte);
        // Code point first, so that sorting orders by it. Byte 1 goes to slot 0 and byte 255 to
        // slot 254, which fills the table.
        table[byte - 1] = {decode_glyph(cp437_glyph(cp437)), cp437};
    }
    std::sort(table.begin(), table.end());
    return table;
}

// The teletype acts on these bytes instead of showing their glyphs.
bool teletype_acts_on(uint8_t byte) {
    return byte == 0x07 || byte == 0x08 || byte == 0x0A || byte == 0x0D;
}

bool ends_every_sequence(uint8_t byte) {
    return byte == cancel || byte == substitute;
}

}  // namespace

// Gives 0 for a code point without a glyph; that is unambiguous because the table leaves out byte
// 00h. The table is built on the first call. Searching with byte 0 lands before any pair of the
// same code point, since stored bytes start at 1.
uint8_t cp437_byte(uint32_t code_point) {
    static const GlyphTable table = glyph_table();
    const auto found =
        std::lower_bound(table.begin(), table.end(), std::pair<uint32_t, uint8_t>{code_point, 0});
    return found != table.end() && found->first == code_point ? found->second : 0;
}

// The parse state lives in the object between calls, so a character or an escape sequence may be
// split over several writes.
void ChildOutput::write(const uint8_t* bytes, size_t length) {
    for (size_t i = 0; i < length; ++i) take(bytes[i]);
}

// For the end of the stream: a character cut off half way shows as one replacement, while an
// unfinished escape sequence disappears. The object is then ready for new text.
void ChildOutput::finish() {
    if (state_ == State::text && continuations_ > 0) drop_partial_character();
    state_ = State::text;
    continuations_ = 0;
    string_escape_ = false;
}

void ChildOutput::take(uint8_t byte) {
    switch (state_) {
        case State::text:
            return take_text(byte);
        case State::escape:
        case State::escape_intermediate:
            return take_escape(byte);
        case State::control_sequence:
            return take_control_sequence(byte);
        case State::control_string:
            return take_control_string(byte);
    }
}

// Decodes UTF-8 one byte at a time. C3 A9 starts with the bits 3 and one continuation due; the
// second byte makes 3 << 6 | 0x29 = 0xE9, which goes to character().
void ChildOutput::take_text(uint8_t byte) {
    if (continuations_ > 0) {
        if ((byte & 0xC0) == 0x80) {
            code_point_ = code_point_ << 6 | (byte & 0x3F);
            if (--continuations_ > 0) return;
            // least_ turns down overlong forms: E0 80 80 decodes to 0, below the 0x800 that three
            // bytes must reach. The other tests turn down F4 90 80 80 (0x110000) and the
            // surrogates, such as ED A0 80 (0xD800).
            const bool valid = code_point_ >= least_ && code_point_ <= 0x10FFFF &&
                               (code_point_ < 0xD800 || code_point_ > 0xDFFF);
            return character(valid ? code_point_ : no_character);
        }
        // The byte does not continue the character, so the partial one is shown as a replacement
        // and the byte is then read afresh: E2 41 gives a replacement and an A.
        drop_partial_character();
    }
    const auto start = [&](uint32_t bits, int continuations, uint32_t least) {
        code_point_ = bits;
        continuations_ = continuations;
        least_ = least;
    };
    if (byte < 0x20 || byte == 0x7F) return control(byte);
    if (byte < 0x80) return character(byte);
    // C0 and C1 could only start overlong forms, and F5 and up would pass 0x10FFFF. These and
    // stray continuation bytes match no range and end as one replacement each.
    if (byte >= 0xC2 && byte <= 0xDF) return start(byte & 0x1F, 1, 0x80);
    if (byte >= 0xE0 && byte <= 0xEF) return start(byte & 0x0F, 2, 0x800);
    if (byte >= 0xF0 && byte <= 0xF4) return start(byte & 0x07, 3, 0x10000);
    character(no_character);
}

void ChildOutput::drop_partial_character() {
    continuations_ = 0;
    character(no_character);
}

void ChildOutput::character(uint32_t code_point) {
    const uint8_t byte = code_point == no_character ? 0 : cp437_byte(code_point);
    // A glyph whose byte the teletype acts on cannot be shown through it, so it is replaced like a
    // character with no glyph at all.
    screen_.teletype(byte == 0 || teletype_acts_on(byte) ? replacement : byte);
}

// Also reached from inside an escape or control sequence, where the byte acts at once and the
// sequence goes on after it. Those callers handle ESC themselves first.
void ChildOutput::control(uint8_t byte) {
    switch (byte) {
        case 0x07:
        case 0x08:
        case 0x0D:
            screen_.teletype(byte);
            return;
        case 0x0A:
            // A line end of the host's, as a terminal turns it out.
            screen_.teletype(0x0D);
            screen_.teletype(0x0A);
            return;
        case 0x09:
            // Blanks up to the next multiple of eight: from column 10, i runs from 2 to 7 and six
            // are written; from column 8, a full eight. The column is read once, before the blanks
            // move the cursor.
            for (int i = screen_.cursor_column() % tab_width; i < tab_width; ++i)
                screen_.teletype(' ');
            return;
        case escape:
            state_ = State::escape;
            return;
        default:
            return;  // no other control byte shows or acts
    }
}

// Takes the bytes after ESC. The order of the tests matters: a new ESC restarts the sequence, and
// CAN or SUB must be caught before the general test for control bytes, which would leave the
// sequence open.
void ChildOutput::take_escape(uint8_t byte) {
    if (byte == escape) {
        state_ = State::escape;
    } else if (ends_every_sequence(byte) || byte >= 0x7F) {
        state_ = State::text;
    } else if (byte < 0x20) {
        control(byte);
    } else if (byte <= 0x2F) {
        // From here '[' and the string openers no longer count, as they are tested only in
        // State::escape. In ESC ( B the B just ends the sequence and is not shown.
        state_ = State::escape_intermediate;
    } else if (state_ == State::escape && byte == '[') {
        state_ = State::control_sequence;
        parameter_count_ = 0;
        private_sequence_ = false;
        // Skipped parameters are read as zero, so values of the sequence before must not remain.
        std::fill(std::begin(parameters_), std::end(parameters_), 0);
    } else if (state_ == State::escape &&
               (byte == ']' || byte == 'P' || byte == '_' || byte == '^' || byte == 'X')) {
        // What follows is text for the terminal itself, such as a title, and has to be swallowed
        // up to its end mark.
        state_ = State::control_string;
        string_escape_ = false;
    } else {
        state_ = State::text;  // a two-byte sequence: dropped
    }
}

void ChildOutput::take_control_sequence(uint8_t byte) {
    if (byte >= '0' && byte <= '9') {
        if (parameter_count_ == 0) parameter_count_ = 1;
        int& value = parameters_[parameter_count_ - 1];
        value = std::min(value * 10 + (byte - '0'), max_parameter);
    } else if (byte == ';' || byte == ':') {
        // A separator with nothing before it still counts an empty first parameter. For ESC [ ; 5
        // H the count goes to 1 and then 2, the 5 lands in the second, and the first stays 0 and
        // takes its default.
        if (parameter_count_ == 0) parameter_count_ = 1;
        // With the count at its limit, further separators are ignored and later digits run on in
        // the last parameter.
        if (parameter_count_ < max_parameters) ++parameter_count_;
    } else if ((byte >= 0x3C && byte <= 0x3F) || (byte >= 0x20 && byte <= 0x2F)) {
        private_sequence_ = true;  // private or with intermediates: dropped
    } else if (byte >= 0x40 && byte <= 0x7E) {
        state_ = State::text;
        if (!private_sequence_) end_sequence(byte);
    } else if (byte == escape) {
        state_ = State::escape;
    } else if (ends_every_sequence(byte) || byte >= 0x7F) {
        state_ = State::text;
    } else {
        control(byte);
    }
}

void ChildOutput::take_control_string(uint8_t byte) {
    // Ended by BEL or by ESC \; nothing of it shows.
    if (string_escape_) {
        string_escape_ = false;
        if (byte == '\\') {
            state_ = State::text;
            return;
        }
    }
    if (byte == 0x07 || ends_every_sequence(byte)) {
        state_ = State::text;
    } else if (byte == escape) {
        string_escape_ = true;
    }
}

// Zero counts as left out, so ESC [ 0 ; 0 H goes to the same place as ESC [ H.
int ChildOutput::parameter(int index, int absent) const {
    return index < parameter_count_ && parameters_[index] != 0 ? parameters_[index] : absent;
}

void ChildOutput::end_sequence(uint8_t final_byte) {
    switch (final_byte) {
        case 'H':
        case 'f': {
            // Positions in the sequence count from 1, the screen's from 0. The clamp comes before
            // the narrowing: 300 gives 255, where a bare cast of 299 would give 43.
            const auto place = [](int value) {
                return static_cast<uint8_t>(std::clamp(value - 1, 0, 255));
            };
            screen_.set_cursor(place(parameter(0, 1)), place(parameter(1, 1)));
            return;
        }
        case 'J':
            return erase_display(parameter(0, 0));
        case 'K':
            return erase_line(parameter(0, 0));
        default:
            return;  // colours, cursor shapes, modes and the rest: dropped
    }
}

// 0 erases from the cursor to the end, 1 from the start to the cursor, 2 and 3 the whole screen;
// the cursor's own cell is included each time. Other values erase nothing.
void ChildOutput::erase_display(int how) {
    const int row = screen_.cursor_row();
    const int last = Screen::columns - 1;
    if (how == 0) {
        screen_.erase(row, screen_.cursor_column(), last);
        for (int below = row + 1; below < Screen::rows; ++below) screen_.erase(below, 0, last);
    } else if (how == 1) {
        for (int above = 0; above < row; ++above) screen_.erase(above, 0, last);
        screen_.erase(row, 0, screen_.cursor_column());
    } else if (how == 2 || how == 3) {
        for (int each = 0; each < Screen::rows; ++each) screen_.erase(each, 0, last);
    }
}

void ChildOutput::erase_line(int how) {
    const int row = screen_.cursor_row();
    const int column = screen_.cursor_column();
    if (how == 0) screen_.erase(row, column, Screen::columns - 1);
    if (how == 1) screen_.erase(row, 0, column);
    if (how == 2) screen_.erase(row, 0, Screen::columns - 1);
}

}  // namespace platform::emulated
