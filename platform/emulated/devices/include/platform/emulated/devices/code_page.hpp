// SPDX-License-Identifier: GPL-2.0-or-later
// The PC's code page: the glyph that each byte on its screen shows, and the
// byte that a typed or written character becomes. Chosen once, at the
// start; code page 437 unless the host sets another.
#pragma once

#include <array>
#include <cstdint>

#include "text/cp437.hpp"

namespace platform::emulated {

class CodePage {
  public:
    // Code page 437, the PC's own.
    CodePage();
    // `number` with `glyphs` for every byte; the bytes below 20h and 7Fh
    // keep their code page 437 glyphs, which the PC's font shows in every
    // code page.
    CodePage(uint16_t number, const std::array<text::PackedGlyph, 256>& glyphs);

    uint16_t number() const { return number_; }
    const text::PackedGlyph* glyphs() const { return glyphs_.data(); }
    // The byte from 80h up whose glyph is `code_point`, or below 80h the
    // ASCII byte (20h to 7Eh) or a control glyph's byte; 0 when the code
    // page has none.
    uint8_t byte_of(uint32_t code_point) const;

  private:
    void index();

    uint16_t number_ = 437;
    std::array<text::PackedGlyph, 256> glyphs_{};
    // Code points of bytes 80h to FFh and their bytes, sorted by code point.
    std::array<uint32_t, 128> points_{};
    std::array<uint8_t, 128> bytes_{};
};

// The code page in use; 437 until set_code_page is given another. The page
// must outlive its use.
const CodePage& code_page();
void set_code_page(const CodePage* page);

// The UTF-8 code point of a packed glyph.
uint32_t glyph_code_point(const text::PackedGlyph& glyph);

}  // namespace platform::emulated
