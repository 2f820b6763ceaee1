// SPDX-License-Identifier: GPL-2.0-or-later
// Conventional memory of the emulated PC, with real segment numbers, and the
// memory blocks that DOS hands out from it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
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

    // The memory blocks, kept as DOS keeps them: the arena's chain of
    // headers in this memory (see Arena), whose first header's segment is
    // the word before DOS's list of lists. First fit, as DOS allocates by
    // default: the block's segment, or "not enough memory" when no free
    // block holds `paragraphs`, "arena trashed" when the chain is broken.
    DosResult<uint16_t> allocate(uint16_t paragraphs, uint16_t owner) {
        return arena_.allocate(paragraphs, owner);
    }
    // The largest free block, whole, as DOS loads a program.
    DosResult<uint16_t> allocate_largest(uint16_t owner) { return arena_.allocate_largest(owner); }
    // The largest size allocate() could give now (0 on a broken chain).
    uint16_t largest_free() { return arena_.largest_free().value_or(0); }
    // Shrinks or grows the block in place; on failure the block stays as it
    // was.
    DosResult<> resize(uint16_t segment, uint16_t paragraphs) {
        return arena_.resize(segment, paragraphs);
    }
    // The most paragraphs the block at `segment` could be resized to.
    uint16_t largest_resize(uint16_t segment) { return arena_.largest_resize(segment).value_or(0); }
    // "Invalid block" when no header stands before `segment`.
    DosResult<> free(uint16_t segment) { return arena_.free(segment); }
    void free_owned_by(uint16_t owner) { arena_.free_owned_by(owner); }
    DosResult<> set_owner(uint16_t segment, uint16_t owner) {
        return arena_.set_owner(segment, owner);
    }
    // Nothing when no owned block's header stands before `segment`.
    std::optional<MemoryBlock> block(uint16_t segment) const { return arena_.block(segment); }
    std::vector<MemoryBlock> blocks() const { return arena_.blocks(); }

    // Where DOS's own tables stand, below the arena and above the country
    // data (0060h:0000h to 0088h): the list of lists (see 52h) at
    // dos_data:list_of_lists, the first header's segment in the word before
    // it, and the tables it leads to behind it, up to arena_start.
    static constexpr uint16_t dos_data = 0x0090;
    static constexpr uint16_t list_of_lists = 0x0026;

  private:
    struct Free {
        void operator()(uint8_t* p) const;
    };
    std::unique_ptr<uint8_t[], Free> data_;
    mutable bool wrapped_ = false;  // the mapping changes, never the bytes
    Arena arena_;
};

}  // namespace platform::emulated
