// SPDX-License-Identifier: GPL-2.0-or-later
// A host child's standard output and error as the PC's console takes them:
// UTF-8 text shown through the teletype as code page 437, and of the
// terminal's control sequences only those a text program needs carried out,
// so that nothing a child writes changes the user's terminal.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/emulated/devices/screen.hpp"
#include "text/utf8.hpp"

namespace platform::emulated {

class ChildOutput {
  public:
    // Shown for a character code page 437 has no glyph for, and for bytes
    // that are no UTF-8: the small square, FEh.
    static constexpr uint8_t replacement = 0xFE;
    static constexpr int max_parameters = 16;

    explicit ChildOutput(Screen& screen) : screen_(screen) {}

    // Takes the next bytes of the child's output; a character or sequence
    // split between two calls is taken whole.
    void write(const uint8_t* bytes, size_t length);

    // The child's output is over: a UTF-8 character it cut short shows as
    // one replacement, a sequence it left unfinished is dropped, and the
    // next child's output is read from a clean state.
    void finish();

  private:
    enum class State { text, escape, escape_intermediate, control_sequence, control_string };

    void take(uint8_t byte);
    void take_text(uint8_t byte);
    void take_escape(uint8_t byte);
    void take_control_sequence(uint8_t byte);
    void take_control_string(uint8_t byte);
    // Bytes 00h to 1Fh and 7Fh outside a sequence.
    void control(uint8_t byte);
    void character(uint32_t code_point);
    void end_sequence(uint8_t final_byte);
    void erase_display(int how);
    void erase_line(int how);
    int parameter(int index, int absent) const;
    Screen& screen_;
    State state_ = State::text;
    text::Utf8Decoder utf8_;  // the character being read
    // The control sequence being read.
    int parameters_[max_parameters] = {};
    int parameter_count_ = 0;
    bool private_sequence_ = false;
    bool string_escape_ = false;
};

}  // namespace platform::emulated
