// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/emulated/devices/child_output.hpp"

#include <algorithm>

#include "platform/emulated/devices/code_page.hpp"
#include "text/control.hpp"

namespace platform::emulated {

namespace {

using text::control::cancel;
using text::control::escape;
using text::control::substitute;
// Lies beyond the last Unicode code point, 10FFFFh, so it cannot be mistaken for a decoded
// character.
constexpr uint32_t no_character = 0xFFFFFFFF;
constexpr int max_parameter = 9999;

// The teletype acts on these bytes instead of showing their glyphs.
bool teletype_acts_on(uint8_t byte) {
    return byte == 0x07 || byte == 0x08 || byte == 0x09 || byte == 0x0A || byte == 0x0D;
}

bool ends_every_sequence(uint8_t byte) {
    return byte == cancel || byte == substitute;
}

}  // namespace

// The state lives in the object between calls, so a character or an escape sequence may be split
// over two writes.
void ChildOutput::write(const uint8_t* bytes, size_t length) {
    for (size_t i = 0; i < length; ++i) take(bytes[i]);
}

// For the end of the output: a character still incomplete shows as one replacement, an unfinished
// sequence is dropped without a trace, and the next write starts as plain text.
void ChildOutput::finish() {
    if (state_ == State::text && utf8_.in_character()) character(no_character);
    state_ = State::text;
    utf8_.reset();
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

void ChildOutput::take_text(uint8_t byte) {
    using Step = text::Utf8Decoder::Step;
    // Comes before the test for control bytes, so that a control byte in the middle of a character
    // first cuts it, then acts. For C3h A9h the first byte gives `more` and the second completes
    // U+00E9.
    if (utf8_.in_character()) {
        const Step step = utf8_.take(byte);
        if (step == Step::more) return;
        if (step == Step::character) return character(utf8_.code_point());
        // A character cut short shows as one replacement; the byte that
        // cut it is taken afresh.
        character(no_character);
        if (step == Step::invalid) return;
    }
    if (byte < 0x20 || byte == 0x7F) return control(byte);
    const Step step = utf8_.take(byte);
    if (step == Step::more) return;
    character(step == Step::character ? utf8_.code_point() : no_character);
}

void ChildOutput::character(uint32_t code_point) {
    const uint8_t byte = code_point == no_character ? 0 : code_page().byte_of(code_point);
    // A code page byte such as 07h would ring the bell instead of showing its glyph, so it is
    // replaced, as is a character for which byte_of gives 0.
    screen_.teletype(byte == 0 || teletype_acts_on(byte) ? replacement : byte);
}

// Also called from within an escape or control sequence. Only ESC changes the state here, so any
// other control byte acts at once and the sequence goes on after it.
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
            screen_.teletype(0x09);  // blanks to the next tab stop
            return;
        case escape:
            state_ = State::escape;
            return;
        default:
            return;  // no other control byte shows or acts
    }
}

// The order of the tests matters: ESC starts afresh and the aborting bytes end the sequence before
// the ranges below are looked at. In ESC ( B the "(" is an intermediate and "B" ends the sequence,
// with nothing shown.
void ChildOutput::take_escape(uint8_t byte) {
    if (byte == escape) {
        state_ = State::escape;
    } else if (ends_every_sequence(byte) || byte >= 0x7F) {
        state_ = State::text;
    } else if (byte < 0x20) {
        control(byte);
    } else if (byte <= 0x2F) {
        // From this state "[" or "]" is only a final byte and no longer opens a control sequence
        // or a string.
        state_ = State::escape_intermediate;
    } else if (state_ == State::escape && byte == '[') {
        state_ = State::control_sequence;
        parameter_count_ = 0;
        private_sequence_ = false;
        // Parameters left from the sequence before would otherwise be continued by the new digits.
        std::fill(std::begin(parameters_), std::end(parameters_), 0);
    } else if (state_ == State::escape &&
               (byte == ']' || byte == 'P' || byte == '_' || byte == '^' || byte == 'X')) {
        state_ = State::control_string;
        string_escape_ = false;
    } else {
        state_ = State::text;  // a two-byte sequence: dropped
    }
}

// Collects numbers up to a final byte from 40h to 7Eh. "12;5H" builds 1, then 12, moves to the
// second parameter, stores 5 and calls end_sequence with 'H'.
void ChildOutput::take_control_sequence(uint8_t byte) {
    if (byte >= '0' && byte <= '9') {
        if (parameter_count_ == 0) parameter_count_ = 1;
        int& value = parameters_[parameter_count_ - 1];
        // Capped at every digit, so the product stays below 100,000 and a long run of digits
        // cannot overflow the int.
        value = std::min(value * 10 + (byte - '0'), max_parameter);
    } else if (byte == ';' || byte == ':') {
        // A separator with no digit before it leaves an empty first parameter: ";5H" has 0 and 5,
        // and the 0 is later read as absent.
        if (parameter_count_ == 0) parameter_count_ = 1;
        if (parameter_count_ < max_parameters) ++parameter_count_;
    } else if ((byte >= 0x3C && byte <= 0x3F) || (byte >= 0x20 && byte <= 0x2F)) {
        // The sequence is still read to its final byte, so that the rest of ESC [ ? 2 5 l does not
        // show as text.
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

int ChildOutput::parameter(int index, int absent) const {
    // A parameter given as 0 counts as left out, so ESC [ 0 ; 0 H goes home just as ESC [ H does.
    return index < parameter_count_ && parameters_[index] != 0 ? parameters_[index] : absent;
}

void ChildOutput::end_sequence(uint8_t final_byte) {
    switch (final_byte) {
        case 'H':
        case 'f': {
            const auto place = [](int value) {
                // Sequences count from 1, the screen from 0. Without the upper limit 257 would
                // become 256 and wrap to 0 in the byte; limited to 255, it is clamped by
                // set_cursor to the last row or column.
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

// 0 blanks from the cursor on, 1 up to and including it, 2 and 3 the whole; other values do
// nothing. With the cursor at row 5, column 10, 0 clears row 5 from column 10 and then the rows
// from 6 on. The cursor stays where it is, even for 2.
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

// Takes 0, 1 and 2 as erase_display does, but within the cursor's row; the cursor's own cell is
// blanked in each of the three.
void ChildOutput::erase_line(int how) {
    const int row = screen_.cursor_row();
    const int column = screen_.cursor_column();
    if (how == 0) screen_.erase(row, column, Screen::columns - 1);
    if (how == 1) screen_.erase(row, 0, column);
    if (how == 2) screen_.erase(row, 0, Screen::columns - 1);
}

}  // namespace platform::emulated
