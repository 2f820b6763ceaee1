// SPDX-License-Identifier: GPL-2.0-or-later
// How each of the PC's 256 attributes looks on the terminal: the sequence
// that sets it, made from the terminal's own capabilities.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/terminal_capabilities.hpp"

namespace platform::host {

// In colour (the terminal has 8 or more colours and colour is wanted): the
// PC's 16 foreground and 8 background colours, bright ones by the
// terminal's bright colours or, with only 8, bold for a bright foreground;
// attribute bit 7 blinks, or is a bright background when blinking is off.
// Otherwise, and for the monochrome display of mode 7 in any case: bold
// for bright, reverse for a background lighter than the foreground (mode 7:
// attribute 70h), underline for mode 7's foreground 1, and blanks for text
// as dark as its background. Attribute 07h, grey on black, is the
// terminal's own look. Without capabilities nothing is set.
class CellLooks {
  public:
    CellLooks(const TerminalCapabilities* capabilities, bool colour);

    // For the screen as it now is; true when the looks changed (everything
    // is then to be drawn again).
    bool set_screen(bool monochrome_display, bool blink);
    // Attributes that look alike have the same look.
    uint8_t look(uint8_t attribute) const { return look_of_[attribute]; }
    const std::string& sequence(uint8_t look) const { return sequences_[look]; }
    // The cell shows no glyph, only its background.
    bool blank(uint8_t attribute) const { return blank_[attribute]; }

  private:
    void build();
    std::string make(uint8_t attribute, bool& blank) const;

    const TerminalCapabilities* capabilities_;
    bool colour_;
    bool monochrome_display_ = false;
    bool blink_ = true;
    bool built_ = false;
    std::array<uint8_t, 256> look_of_{};
    std::array<bool, 256> blank_{};
    std::vector<std::string> sequences_;
};

}  // namespace platform::host
