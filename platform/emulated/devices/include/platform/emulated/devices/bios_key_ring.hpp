// SPDX-License-Identifier: GPL-2.0-or-later
// The BIOS's keyboard buffer and shift flags in the BIOS data area (segment
// 0040h), where programs read and change them directly: a ring of scan code
// and character words between the start and end pointers at 0080h and 0082h
// (001Eh and 003Eh), read at the head (001Ah) and written at the tail
// (001Ch); one word stays free, so 15 keys fit in the usual 16 words.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/emulated/devices/host_interfaces.hpp"

namespace platform::emulated {

class BiosKeyRing {
  public:
    static constexpr uint16_t head = 0x1A, tail = 0x1C, start = 0x80, end = 0x82;
    static constexpr uint16_t shift_flags = 0x17, shift_flags_2 = 0x18;
    static constexpr uint16_t first_word = 0x1E, past_words = 0x3E;
    static constexpr uint8_t insert_on = 0x80;

    // `memory` is the machine's first megabyte; only the 256 bytes of the
    // BIOS data area at 0400h are touched, whatever the pointers say.
    explicit BiosKeyRing(uint8_t* memory) : data_(memory + 0x400) {}

    // Empty: head and tail at the start, as the BIOS leaves it.
    void reset();
    bool empty();
    bool full();
    // False (nothing written) when the ring is full.
    bool push(uint16_t word);
    std::optional<uint16_t> peek();
    std::optional<uint16_t> pop();
    // Drops the words up to and including the first Ctrl-C (2E03h or
    // 0003h), as DOS empties its type-ahead at a break; false when there is
    // none.
    bool take_break();

    uint8_t byte(uint16_t offset) const { return data_[offset & 0xFF]; }
    void set_byte(uint16_t offset, uint8_t value) { data_[offset & 0xFF] = value; }

  private:
    struct Pointers {
        uint16_t first, past, head, tail;
    };
    // The pointers as the program left them, made sound: a start or end
    // that is odd, out of the data area or leaves no room is put back to
    // 001Eh/003Eh, and a head or tail that is odd or outside the ring puts
    // both back at the start (the ring is then empty).
    Pointers pointers();
    uint16_t word(uint16_t offset) const;
    void set_word(uint16_t offset, uint16_t value);
    uint16_t next(const Pointers& at, uint16_t offset) const;

    uint8_t* data_;
};

// The word the BIOS stores for `key`: its scan code (that of the US layout's
// key for a character the terminal gave without one) and its character.
uint16_t bios_key_word(Key key);

}  // namespace platform::emulated
