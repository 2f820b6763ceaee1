// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/host/key_decoder.hpp"

#include "platform/emulated/devices/code_page.hpp"
#include "platform/emulated/devices/screen.hpp"
#include "text/control.hpp"
#include "text/scan_codes.hpp"
#include "text/utf8.hpp"

namespace platform::host {

using emulated::Key;

namespace {

using text::control::escape;
namespace scan = text::scan;

struct LetterKey {
    char final_byte;
    uint8_t scan_code;
};

// ESC [ letter and ESC O letter (modifiers in the parameters are ignored).
constexpr LetterKey letter_keys[] = {
    {'A', scan::up},  {'B', scan::down}, {'C', scan::right}, {'D', scan::left}, {'H', scan::home},
    {'F', scan::end}, {'P', scan::f1},   {'Q', scan::f2},    {'R', scan::f3},   {'S', scan::f4},
};

struct NumberKey {
    unsigned number;
    uint8_t scan_code;
};

// ESC [ number ~
constexpr NumberKey number_keys[] = {
    {1, scan::home},      {2, scan::insert}, {3, scan::del},  {4, scan::end},  {5, scan::page_up},
    {6, scan::page_down}, {7, scan::home},   {8, scan::end},  {11, scan::f1},  {12, scan::f2},
    {13, scan::f3},       {14, scan::f4},    {15, scan::f5},  {17, scan::f6},  {18, scan::f7},
    {19, scan::f8},       {20, scan::f9},    {21, scan::f10}, {23, scan::f11}, {24, scan::f12},
};

// The Linux console's ESC [ [ letter for F1 to F5.
constexpr LetterKey console_function_keys[] = {
    {'A', scan::f1}, {'B', scan::f2}, {'C', scan::f3}, {'D', scan::f4}, {'E', scan::f5},
};

// Plain bytes that the PC gives with a scan code of their own.
struct ByteKey {
    uint8_t byte;
    Key key;
};
constexpr ByteKey byte_keys[] = {
    {0x0D, {0x0D, 0x1C}},  // Enter
    {0x09, {0x09, 0x0F}},  // Tab
    {0x08, {0x08, 0x0E}},  // Backspace, as some terminals send it
    {0x7F, {0x08, 0x0E}},  // Backspace, as most terminals send it
};

DecodedKey extended(uint8_t scan_code, size_t used) {
    return {DecodedKey::Status::key, Key{0, scan_code}, used};
}

DecodedKey dropped(size_t used) {
    return {DecodedKey::Status::dropped, Key{}, used};
}

DecodedKey incomplete() {
    return {DecodedKey::Status::incomplete, Key{}, 0};
}

template <typename Table>
DecodedKey from_letter(const Table& table, uint8_t final_byte, size_t used) {
    for (const LetterKey& entry : table) {
        if (entry.final_byte == final_byte) return extended(entry.scan_code, used);
    }
    return dropped(used);
}

DecodedKey from_number(unsigned number, size_t used) {
    for (const NumberKey& entry : number_keys) {
        if (entry.number == number) return extended(entry.scan_code, used);
    }
    return dropped(used);
}

// ESC [ parameters final, from the byte after the "[".
DecodedKey decode_csi(const uint8_t* bytes, size_t count, bool more_may_follow) {
    if (count > 2 && bytes[2] == '[') {
        if (count == 3) return more_may_follow ? incomplete() : dropped(3);
        return from_letter(console_function_keys, bytes[3], 4);
    }
    unsigned first_parameter = 0;
    bool in_first = true;
    for (size_t i = 2; i < count; ++i) {
        const uint8_t byte = bytes[i];
        if (byte >= '0' && byte <= '9') {
            if (in_first && first_parameter < 1000)
                first_parameter = first_parameter * 10 + (byte - '0');
        } else if (byte == ';') {
            in_first = false;
        } else if (byte >= 0x40 && byte <= 0x7E) {
            if (byte == '~') return from_number(first_parameter, i + 1);
            return from_letter(letter_keys, byte, i + 1);
        } else if (byte < 0x20 || byte > 0x7E) {
            // Not a sequence after all: drop what came before this byte.
            return dropped(i);
        }
    }
    return more_may_follow ? incomplete() : dropped(count);
}

DecodedKey decode_escape(const uint8_t* bytes, size_t count, bool more_may_follow) {
    if (count == 1) {
        return more_may_follow ? incomplete()
                               : DecodedKey{DecodedKey::Status::key, Key{escape, 0x01}, 1};
    }
    if (bytes[1] == '[') return decode_csi(bytes, count, more_may_follow);
    if (bytes[1] == 'O') {
        if (count == 2) return more_may_follow ? incomplete() : dropped(2);
        return from_letter(letter_keys, bytes[2], 3);
    }
    // Esc followed by something else: the Esc key alone, then the rest.
    return {DecodedKey::Status::key, Key{escape, 0x01}, 1};
}

// A UTF-8 character becomes the code page 437 byte from 80h up with that
// glyph; the glyphs of control bytes and of 7Fh type nothing.
DecodedKey decode_utf8(const uint8_t* bytes, size_t count, bool more_may_follow) {
    using Step = text::Utf8Decoder::Step;
    text::Utf8Decoder decoder;
    for (size_t i = 0; i < count; ++i) {
        switch (decoder.take(bytes[i])) {
            case Step::more:
                continue;
            case Step::character: {
                const uint8_t byte = emulated::code_page().byte_of(decoder.code_point());
                if (byte < 0x80) return dropped(i + 1);
                return {DecodedKey::Status::key, Key{byte, 0}, i + 1};
            }
            case Step::invalid:
                return dropped(i + 1);
            case Step::cut_short:
                return dropped(i);
        }
    }
    return more_may_follow ? incomplete() : dropped(count);
}

}  // namespace

DecodedKey decode_key(const uint8_t* bytes, size_t count, bool more_may_follow) {
    const uint8_t first = bytes[0];
    if (first == escape) return decode_escape(bytes, count, more_may_follow);
    if (first >= 0x80) return decode_utf8(bytes, count, more_may_follow);
    for (const ByteKey& entry : byte_keys) {
        if (entry.byte == first) return {DecodedKey::Status::key, entry.key, 1};
    }
    return {DecodedKey::Status::key, Key{first, 0}, 1};
}

}  // namespace platform::host
