// SPDX-License-Identifier: GPL-2.0-or-later
// The program segment prefix: the 256 bytes DOS puts in front of a program,
// read and written through a far pointer to its first byte.
#pragma once

#include <cstdint>

#include "platform/far.hpp"

namespace platform {

class ProgramPrefix {
  public:
    static constexpr uint16_t size = 0x100;
    static constexpr uint16_t fcb_size = 16;
    // The command tail: a count byte, up to 126 bytes of text and a CR.
    static constexpr uint16_t longest_tail = 126;

    explicit ProgramPrefix(FarPtr base) : base_(base) {}

    // INT 20h at offset 0.
    FarPtr exit_call() const { return base_; }
    // The first paragraph past the program's memory block.
    uint16_t memory_top() const { return far_get_word(at(memory_top_offset)); }
    void set_memory_top(uint16_t segment) { far_set_word(at(memory_top_offset), segment); }
    uint16_t parent() const { return far_get_word(at(parent_offset)); }
    void set_parent(uint16_t segment) { far_set_word(at(parent_offset), segment); }
    uint16_t env_segment() const { return far_get_word(at(env_offset)); }
    void set_env_segment(uint16_t segment) { far_set_word(at(env_offset), segment); }
    // INT 21h and RETF: DOS's far call gate.
    FarPtr call_gate() const { return at(call_gate_offset); }
    FarPtr first_fcb() const { return at(first_fcb_offset); }
    FarPtr second_fcb() const { return at(second_fcb_offset); }
    uint8_t tail_count() const { return far_get(at(tail_count_offset)); }
    void set_tail_count(uint8_t count) { far_set(at(tail_count_offset), count); }
    FarPtr tail_text() const { return at(tail_text_offset); }
    // The default transfer area overlays the command tail.
    FarPtr default_transfer_area() const { return at(tail_count_offset); }

  private:
    static constexpr uint16_t memory_top_offset = 0x02;
    static constexpr uint16_t parent_offset = 0x16;
    static constexpr uint16_t env_offset = 0x2C;
    static constexpr uint16_t call_gate_offset = 0x50;
    static constexpr uint16_t first_fcb_offset = 0x5C;
    static constexpr uint16_t second_fcb_offset = 0x6C;
    static constexpr uint16_t tail_count_offset = 0x80;
    static constexpr uint16_t tail_text_offset = 0x81;

    FarPtr at(uint16_t offset) const { return far_add(base_, offset); }

    FarPtr base_;
};

}  // namespace platform
