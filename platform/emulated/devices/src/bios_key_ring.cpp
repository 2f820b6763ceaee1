// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/emulated/devices/bios_key_ring.hpp"

namespace platform::emulated {

namespace {
constexpr uint16_t data_area_size = 0x100;
constexpr uint8_t ctrl_c_character = 0x03;

// The scan codes of the keys of one row of the US layout, unshifted and
// shifted, from the row's first scan code on.
struct KeyRow {
    uint8_t first_scan;
    const char* plain;
    const char* shifted;
};

// Both strings of a row must have the same length, since row_scan stops at the end of the plain
// one and reads the shifted one at the same index.
constexpr KeyRow rows[] = {
    {0x02, "1234567890-=", "!@#$%^&*()_+"},
    {0x10, "qwertyuiop[]", "QWERTYUIOP{}"},
    {0x1E, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
    {0x2B, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
    {0x39, " ", " "},
};

// The position in the row is added to its first scan code: 'c' and 'C' are at index 3 of the row
// from 2Bh, which gives 2Eh. 0 means that no key of the table has the character.
uint8_t row_scan(uint8_t character) {
    for (const KeyRow& row : rows) {
        for (uint8_t i = 0; row.plain[i] != '\0'; ++i)
            if (row.plain[i] == character || row.shifted[i] == character)
                return static_cast<uint8_t>(row.first_scan + i);
    }
    return 0;
}

uint8_t scan_of(uint8_t character) {
    // These are tested before the Ctrl letters because 08h, 09h, 0Ah and 0Dh also lie between 01h
    // and 1Ah, and would otherwise get the keys H, I, J and M.
    switch (character) {
        case 0x08:
        case 0x7F:
            return 0x0E;  // backspace
        case 0x09:
            return 0x0F;
        case 0x0A:
        case 0x0D:
            return 0x1C;  // enter
        case 0x1B:
            return 0x01;
        default:
            break;
    }
    // Ctrl with a letter: the letter's key.
    if (character >= 0x01 && character <= 0x1A)
        return row_scan(static_cast<uint8_t>(character + 0x60));
    return character < 0x80 ? row_scan(character) : 0;
}
}  // namespace

// The scan code goes in the high byte and the character in the low one. A scan code is worked out
// only for a key with a character and none of its own, so 'a' alone becomes 1E61h; an extended key
// (character 0) keeps the scan code it came with.
uint16_t bios_key_word(Key key) {
    const uint8_t scan =
        key.scan_code != 0 || key.character == 0 ? key.scan_code : scan_of(key.character);
    return static_cast<uint16_t>(scan << 8 | key.character);
}

uint16_t BiosKeyRing::word(uint16_t offset) const {
    return static_cast<uint16_t>(byte(offset) | byte(static_cast<uint16_t>(offset + 1)) << 8);
}

void BiosKeyRing::set_word(uint16_t offset, uint16_t value) {
    set_byte(offset, static_cast<uint8_t>(value));
    set_byte(static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(value >> 8));
}

// Reads the four pointers afresh at each call, as they lie in memory that a program may change,
// and writes back sound ones where they are not. The other methods index the ring only with what
// this returns.
BiosKeyRing::Pointers BiosKeyRing::pointers() {
    Pointers at{word(start), word(end), word(head), word(tail)};
    // At least two words are needed: one slot stays free, so a ring of one word could never take a
    // key.
    const bool bounds_sound = at.first % 2 == 0 && at.past % 2 == 0 && at.first < at.past &&
                              at.past <= data_area_size && at.past - at.first >= 4;
    if (!bounds_sound) {
        at.first = first_word;
        at.past = past_words;
        set_word(start, at.first);
        set_word(end, at.past);
    }
    const auto inside = [&](uint16_t offset) {
        return offset % 2 == 0 && offset >= at.first && offset < at.past;
    };
    // Checked against the bounds as just mended. One bad pointer resets both, which drops the keys
    // waiting.
    if (!inside(at.head) || !inside(at.tail)) {
        at.head = at.tail = at.first;
        set_word(head, at.first);
        set_word(tail, at.first);
    }
    return at;
}

uint16_t BiosKeyRing::next(const Pointers& at, uint16_t offset) const {
    const auto after = static_cast<uint16_t>(offset + 2);
    // With bounds 1Eh and 3Eh, 3Ch is followed by 1Eh.
    return after >= at.past ? at.first : after;
}

void BiosKeyRing::reset() {
    const Pointers at = pointers();
    set_word(head, at.first);
    set_word(tail, at.first);
}

bool BiosKeyRing::empty() {
    const Pointers at = pointers();
    return at.head == at.tail;
}

bool BiosKeyRing::full() {
    const Pointers at = pointers();
    // Equal head and tail mean empty, so the ring counts as full one word earlier: 16 words hold
    // 15 keys.
    return next(at, at.tail) == at.head;
}

bool BiosKeyRing::push(uint16_t value) {
    const Pointers at = pointers();
    const uint16_t after = next(at, at.tail);
    if (after == at.head) return false;
    // The word is stored before the tail moves past it, so the tail does not take in a slot still
    // to be filled.
    set_word(at.tail, value);
    set_word(tail, after);
    return true;
}

std::optional<uint16_t> BiosKeyRing::peek() {
    const Pointers at = pointers();
    if (at.head == at.tail) return std::nullopt;
    return word(at.head);
}

std::optional<uint16_t> BiosKeyRing::pop() {
    const Pointers at = pointers();
    if (at.head == at.tail) return std::nullopt;
    const uint16_t value = word(at.head);
    set_word(head, next(at, at.head));
    return value;
}

// Moves the head just past the first Ctrl-C, dropping it and the keys before it; those typed after
// it stay. With a, Ctrl-C, b waiting, b is left. Without a Ctrl-C nothing changes.
bool BiosKeyRing::take_break() {
    const Pointers at = pointers();
    for (uint16_t offset = at.head; offset != at.tail; offset = next(at, offset)) {
        // Ctrl-C counts with its key's scan code (2E03h) or with none (0003h).
        if (word(offset) == (0x2E00 | ctrl_c_character) || word(offset) == ctrl_c_character) {
            set_word(head, next(at, offset));
            return true;
        }
    }
    return false;
}

}  // namespace platform::emulated
