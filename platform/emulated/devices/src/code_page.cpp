// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/emulated/devices/code_page.hpp"

#include <algorithm>
#include <numeric>

#include "text/utf8.hpp"

namespace platform::emulated {

namespace {

// Holds the tables that turn character bytes into glyphs and Unicode code points back into bytes,
// plus the page in use. A constructor fills the 256 glyphs and then calls index, which sorts the
// upper half for the binary search in byte_of. The page in use is kept as a bare pointer, so a
// page given to set_code_page must outlive its use.
const CodePage default_page;
const CodePage* current_page = &default_page;

}  // namespace

uint32_t glyph_code_point(const text::PackedGlyph& glyph) {
    text::Utf8Decoder decoder;
    for (uint8_t i = 0; i < glyph.length && i < sizeof glyph.text; ++i) {
        if (decoder.take(static_cast<uint8_t>(glyph.text[i])) == text::Utf8Decoder::Step::character)
            return decoder.code_point();
    }
    // No complete character within the glyph's bytes: 0 stands for none.
    return 0;
}

CodePage::CodePage() {
    const text::PackedGlyph* glyphs = text::cp437_packed_glyphs();
    std::copy(glyphs, glyphs + 256, glyphs_.begin());
    index();
}

CodePage::CodePage(uint16_t number, const std::array<text::PackedGlyph, 256>& glyphs)
    : number_(number), glyphs_(glyphs) {
    const text::PackedGlyph* pc = text::cp437_packed_glyphs();
    // byte_of finds these glyphs through code page 437, so the table must hold the same ones.
    for (unsigned byte = 0; byte < 0x20; ++byte) glyphs_[byte] = pc[byte];
    glyphs_[0x7F] = pc[0x7F];
    index();
}

void CodePage::index() {
    std::array<uint8_t, 128> order{};
    std::iota(order.begin(), order.end(), uint8_t{0x80});
    // points_ has to ascend for lower_bound, and bytes_[i] stays the byte of points_[i].
    std::sort(order.begin(), order.end(), [this](uint8_t a, uint8_t b) {
        return glyph_code_point(glyphs_[a]) < glyph_code_point(glyphs_[b]);
    });
    for (size_t i = 0; i < order.size(); ++i) {
        bytes_[i] = order[i];
        points_[i] = glyph_code_point(glyphs_[order[i]]);
    }
}

uint8_t CodePage::byte_of(uint32_t code_point) const {
    if (number_ == 437) return text::cp437_byte(code_point);
    const auto found = std::lower_bound(points_.begin(), points_.end(), code_point);
    if (found != points_.end() && *found == code_point)
        return bytes_[static_cast<size_t>(found - points_.begin())];
    // ASCII and the control glyphs, which every code page shares.
    const uint8_t low = text::cp437_byte(code_point);
    // An upper-half answer is valid for page 437 alone, so it counts as not found.
    return low < 0x80 ? low : 0;
}

const CodePage& code_page() {
    return *current_page;
}

void set_code_page(const CodePage* page) {
    current_page = page != nullptr ? page : &default_page;
}

}  // namespace platform::emulated
