// SPDX-License-Identifier: GPL-2.0-or-later
// UTF-8 read one byte at a time, as it comes from a terminal or a child's
// output. Only the shortest form of a code point is taken, up to 10FFFFh and
// without the surrogates; anything else is no character.
#pragma once

#include <cstdint>

namespace text {

class Utf8Decoder {
  public:
    enum class Step : uint8_t {
        more,       // the byte begins or goes on with a character
        character,  // a character is complete: code_point()
        invalid,    // the byte ends no valid character and begins none
        // A character was left unfinished, and this byte, which is no part
        // of it, was not taken: give it again.
        cut_short,
    };

    constexpr Step take(uint8_t byte) {
        if (continuations_ > 0) return go_on(byte);
        if (byte < 0x80) return complete(byte);
        if (byte >= 0xC2 && byte <= 0xDF) return begin(byte & 0x1F, 1, 0x80);
        if (byte >= 0xE0 && byte <= 0xEF) return begin(byte & 0x0F, 2, 0x800);
        if (byte >= 0xF0 && byte <= 0xF4) return begin(byte & 0x07, 3, 0x10000);
        return Step::invalid;
    }

    constexpr uint32_t code_point() const { return code_point_; }
    // Whether a character has begun and not ended.
    constexpr bool in_character() const { return continuations_ > 0; }
    // Forgets a character begun.
    constexpr void reset() { continuations_ = 0; }

  private:
    constexpr Step begin(uint32_t bits, uint8_t continuations, uint32_t least) {
        code_point_ = bits;
        continuations_ = continuations;
        least_ = least;
        return Step::more;
    }
    constexpr Step complete(uint32_t code_point) {
        code_point_ = code_point;
        return Step::character;
    }
    constexpr Step go_on(uint8_t byte) {
        if ((byte & 0xC0) != 0x80) {
            continuations_ = 0;
            return Step::cut_short;
        }
        code_point_ = code_point_ << 6 | (byte & 0x3F);
        if (--continuations_ > 0) return Step::more;
        const bool valid = code_point_ >= least_ && code_point_ <= 0x10FFFF &&
                           (code_point_ < 0xD800 || code_point_ > 0xDFFF);
        return valid ? Step::character : Step::invalid;
    }

    uint32_t code_point_ = 0;
    uint32_t least_ = 0;  // the least code point the character's length may hold
    uint8_t continuations_ = 0;
};

}  // namespace text
