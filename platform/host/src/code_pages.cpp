// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/host/code_pages.hpp"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace platform::host {

namespace {

// The name the C library knows each code page by.
std::string iconv_name(uint16_t number) {
    return number == 437 ? "IBM437" : "CP" + std::to_string(number);
}

// The UTF-8 of one byte in `converter`'s code page; empty when it has no
// character there.
std::string convert(iconv_t converter, uint8_t byte) {
    char in[1] = {static_cast<char>(byte)};
    char out[8] = {};
    char* in_at = in;
    char* out_at = out;
    size_t in_left = 1;
    size_t out_left = sizeof out;
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    if (iconv(converter, &in_at, &in_left, &out_at, &out_left) == static_cast<size_t>(-1))
        return {};
    return std::string(out, static_cast<size_t>(out_at - out));
}

}  // namespace

HostResult<emulated::CodePage> load_code_page(uint16_t number) {
    if (std::find(std::begin(code_page_numbers), std::end(code_page_numbers), number) ==
        std::end(code_page_numbers))
        return host_failure("code page " + std::to_string(number) + " is not one of the PC's");
    if (number == 437) return emulated::CodePage();
    const iconv_t converter = iconv_open("UTF-8", iconv_name(number).c_str());
    if (converter == reinterpret_cast<iconv_t>(-1))
        return host_failure("the C library cannot convert code page " + std::to_string(number));
    std::array<text::PackedGlyph, 256> glyphs{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        const std::string glyph = convert(converter, static_cast<uint8_t>(byte));
        text::PackedGlyph& packed = glyphs[byte];
        // Nothing, or a character past what three bytes hold: a blank.
        if (glyph.empty() || glyph.size() > sizeof packed.text) {
            packed = {{' ', 0, 0}, 1};
            continue;
        }
        std::memcpy(packed.text, glyph.data(), glyph.size());
        packed.length = static_cast<uint8_t>(glyph.size());
    }
    iconv_close(converter);
    return emulated::CodePage(number, glyphs);
}

}  // namespace platform::host
