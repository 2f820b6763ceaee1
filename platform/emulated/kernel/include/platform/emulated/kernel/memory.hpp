// SPDX-License-Identifier: GPL-2.0-or-later
// Conventional memory of the emulated PC, with real segment numbers, and the
// memory blocks that DOS hands out from it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/emulated/kernel/arena.hpp"
#include "platform/emulated/kernel/dos_error.hpp"
#include "platform/emulated/kernel/dos_result.hpp"
#include "platform/far.hpp"

namespace platform::emulated {

class Memory {
  public:
    // 1 MiB and the 64 KiB above it, so that every segment:offset pair
    // lands inside, FFFFh:FFFFh included. The 64 KiB above 1 MiB are the
    // same host pages as the first 64 KiB (the A20 wrap, as the CPU sees
    // it), so that a far pointer walked by the host reads what the CPU
    // reads there. That second mapping costs a shared memory object and
    // dearer page faults, so it is made only when the host is first given
    // a pointer that can reach past 1 MiB (see reach_past_first_megabyte);
    // until then nothing is mapped above 1 MiB.
    static constexpr uint32_t size = 0x110000;
    static constexpr uint32_t first_megabyte = 0x100000;
    // The arena DOS hands out: from the first free paragraph (the one below
    // holds nothing of ours) to the start of video memory.
    static constexpr uint16_t arena_start = 0x0700;
    static constexpr uint16_t arena_end = 0xA000;

    Memory();

    // The address that the CPU reaches for `segment`:`offset`: past 1 MiB
    // it wraps to the start, as with the A20 line off. Every guest address
    // that a service is given goes through here.
    static constexpr uint32_t linear(uint16_t segment, uint16_t offset) {
        return (segment * 16u + offset) % first_megabyte;
    }
    // Host memory from that address on: `count` bytes (at most 64 KiB) from
    // there are the bytes from `segment`:`offset` on as the CPU sees them,
    // wrapped past 1 MiB, without wrapping at the segment's end.
    uint8_t* at(uint16_t segment, uint16_t offset) {
        const uint32_t address = linear(segment, offset);
        if (address > last_base_below_wrap * 16u) [[unlikely]]
            reach_past_first_megabyte();
        return data_.get() + address;
    }
    FarPtr far(uint16_t segment, uint16_t offset) {
        if (segment > last_base_below_wrap) [[unlikely]]
            reach_past_first_megabyte();
        return {data_.get() + segment * 16u, offset};
    }
    // Makes the 64 KiB above 1 MiB the first 64 KiB again, if they are not
    // yet: for a host walk of memory from a segment above F000h, whose
    // offsets reach past 1 MiB. The bytes stay where they are.
    void reach_past_first_megabyte() const;
    // The highest segment whose 64 KiB all lie below 1 MiB.
    static constexpr uint16_t last_base_below_wrap = 0xF000;
    uint8_t* base() { return data_.get(); }
    const uint8_t* base() const { return data_.get(); }

    uint8_t byte(uint16_t segment, uint16_t offset) const;
    void set_byte(uint16_t segment, uint16_t offset, uint8_t value);
    uint16_t word(uint16_t segment, uint16_t offset) const;
    void set_word(uint16_t segment, uint16_t offset, uint16_t value);

    // Whether `p` points into this memory; if so, its segment and offset.
    bool contains(FarPtr p, uint16_t& segment, uint16_t& offset) const;

    // First fit, as DOS allocates by default: the block's segment, or "not
    // enough memory" when no free block holds `paragraphs`.
    DosResult<uint16_t> allocate(uint16_t paragraphs, uint16_t owner);
    // The largest free block, whole, as DOS loads a program.
    DosResult<uint16_t> allocate_largest(uint16_t owner);
    // The largest size allocate() could give now.
    uint16_t largest_free() const;
    // Shrinks or grows the block in place; on failure the block stays as it
    // was.
    DosResult<> resize(uint16_t segment, uint16_t paragraphs);
    // The most paragraphs the block at `segment` could be resized to.
    uint16_t largest_resize(uint16_t segment) const;
    // "Invalid block" when no block begins at `segment`.
    DosResult<> free(uint16_t segment);
    void free_owned_by(uint16_t owner);
    DosResult<> set_owner(uint16_t segment, uint16_t owner);

    // nullptr when no block begins at `segment`.
    const MemoryBlock* block(uint16_t segment) const;
    const std::vector<MemoryBlock>& blocks() const { return blocks_; }

  private:
    // Writes DOS's arena headers ("M", owner, size; "Z" for the last) in
    // front of every block and free gap, so that a program walking the
    // chain finds what the blocks say.
    void write_chain();
    // Paragraph just past the room that the block at `index` may grow into.
    uint32_t room_end(size_t index) const;
    std::vector<MemoryBlock>::iterator find(uint16_t segment);

    struct Free {
        void operator()(uint8_t* p) const;
    };
    std::unique_ptr<uint8_t[], Free> data_;
    mutable bool wrapped_ = false;     // the mapping changes, never the bytes
    std::vector<MemoryBlock> blocks_;  // sorted by segment
};

}  // namespace platform::emulated
