// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/host/cell_looks.hpp"

#include <algorithm>

namespace platform::host {

namespace {

// How light a colour is to a monochrome eye: black, dark, light.
int lightness(int colour) {
    if (colour == 0) return 0;
    // Colour 8, dark grey, counts as light too, like the other bright colours.
    return colour == 7 || colour >= 8 ? 2 : 1;
}

}  // namespace

CellLooks::CellLooks(const TerminalCapabilities* capabilities, bool colour)
    : capabilities_(capabilities),
      colour_(colour && capabilities != nullptr && capabilities->colours >= 8) {
    build();
}

bool CellLooks::set_screen(bool monochrome_display, bool blink) {
    // True tells the caller that the tables were rebuilt, so a look number kept from before may
    // now stand for another sequence.
    if (built_ && monochrome_display == monochrome_display_ && blink == blink_) return false;
    monochrome_display_ = monochrome_display;
    blink_ = blink;
    build();
    return true;
}

void CellLooks::build() {
    sequences_.clear();
    for (unsigned attribute = 0; attribute < 256; ++attribute) {
        bool blank = false;
        std::string sequence = make(static_cast<uint8_t>(attribute), blank);
        blank_[attribute] = blank;
        const auto same = std::find(sequences_.begin(), sequences_.end(), sequence);
        // For a new sequence this is the list's present size, the index push_back then gives it.
        // At most 256 differ, so it fits a byte.
        look_of_[attribute] = static_cast<uint8_t>(same - sequences_.begin());
        if (same == sequences_.end()) sequences_.push_back(std::move(sequence));
    }
    built_ = true;
}

std::string CellLooks::make(uint8_t attribute, bool& blank) const {
    blank = false;
    if (capabilities_ == nullptr) return {};
    const TerminalCapabilities& terminal = *capabilities_;
    const int foreground = attribute & 0x0F;
    const bool blinking = blink_ && (attribute & 0x80) != 0;
    // Bit 7 is either blink or the background's bright bit: 9Eh is blinking on background 1, or
    // steady on background 9.
    const int background = blink_ ? (attribute >> 4 & 0x07) : attribute >> 4;
    // Starting from a reset makes each look independent of the one before it.
    std::string sequence = terminal.reset_attributes;
    // Grey on black is the terminal's own look, which a cleared terminal
    // shows.
    if (attribute == 0x07) return sequence;
    if (blinking) sequence += terminal.blink;
    if (monochrome_display_) {
        // The monochrome display: its own few looks.
        const int plain = attribute & 0x77;
        // Bits 3 and 7 are masked out, so 08h, 80h and 88h are blank as well as 00h.
        blank = plain == 0x00;
        if (blank) return terminal.reset_attributes;
        if (plain == 0x70) sequence += terminal.reverse;
        // 01h and 09h are underlined; 71h is not.
        if ((attribute & 0x07) == 0x01 && (attribute & 0x70) == 0) sequence += terminal.underline;
        if ((attribute & 0x08) != 0) sequence += terminal.bold;
        return sequence;
    }
    if (!colour_) {
        const int light_front = lightness(foreground);
        const int light_back = lightness(background);
        // 70h has light 2 behind 0 and is reversed; 17h has 1 behind 2 and is not.
        if (light_back > light_front) sequence += terminal.reverse;
        if (foreground >= 8 && light_back <= light_front) sequence += terminal.bold;
        // Colours are compared, not lightness: 12h, dark on dark, still shows its glyph.
        blank = foreground == background;
        return sequence;
    }
    const bool sixteen = !terminal.foreground[8].empty();
    // With 8 colours, foreground 14 becomes bold plus colour 6, while background 9 falls to 1.
    if (foreground >= 8 && !sixteen) sequence += terminal.bold;
    sequence += terminal.foreground[sixteen ? foreground : foreground & 7];
    sequence += terminal.background[sixteen ? background : background & 7];
    return sequence;
}

}  // namespace platform::host
