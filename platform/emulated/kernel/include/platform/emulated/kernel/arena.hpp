// SPDX-License-Identifier: GPL-2.0-or-later
// DOS's memory arena where DOS keeps it: a chain of one-paragraph headers in
// guest memory, each in front of its block ("M", or "Z" for the last; the
// owner's program segment prefix, 0 for a free block; the size in
// paragraphs). The chain in memory is the truth: a program that walks or
// changes it (frees a block by hand, splits one) sees and gets what DOS
// gives, and a header that is no header ends a call with error 7.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/emulated/kernel/dos_result.hpp"

namespace platform::emulated {

// One allocated block: `segment` is its first paragraph, its header sits in
// the paragraph before.
struct MemoryBlock {
    uint16_t segment;
    uint16_t paragraphs;
    uint16_t owner;  // program segment prefix of the owning process
};

class Arena {
  public:
    // Headers are looked for below `end` only (the start of video memory):
    // a chain that leads further, or a size that runs past it, is trashed.
    // `memory` is the first megabyte; the first header's segment is the
    // word at `head` (a linear address), as DOS keeps it in its list of
    // lists, where a program may change it.
    Arena(uint8_t* memory, uint32_t head, uint16_t end) : memory_(memory), head_(head), end_(end) {}

    // One free block from `start` to the end.
    void reset(uint16_t start);
    uint16_t first() const;

    // First fit, as DOS allocates by default; free blocks that follow each
    // other are joined on the way. Error 8 when none holds `paragraphs`
    // (largest_free() then tells the most there is), 7 when the walk meets
    // a header that is none.
    DosResult<uint16_t> allocate(uint16_t paragraphs, uint16_t owner);
    // The largest free block, whole, as DOS loads a program.
    DosResult<uint16_t> allocate_largest(uint16_t owner);
    DosResult<uint16_t> largest_free();
    // Shrinks the block or grows it over the free blocks behind it; error 7
    // when its header or one it reaches is none, 8 when the room behind is
    // too small (largest_resize() then tells the most).
    DosResult<> resize(uint16_t segment, uint16_t paragraphs);
    DosResult<uint16_t> largest_resize(uint16_t segment);
    // Error 9 when the paragraph before `segment` is no header.
    DosResult<> free(uint16_t segment);
    // Every block of `owner` freed, as far as the chain goes.
    void free_owned_by(uint16_t owner);
    DosResult<> set_owner(uint16_t segment, uint16_t owner);

    // The block whose header is the paragraph before `segment`, when that
    // is a header of an owned block.
    std::optional<MemoryBlock> block(uint16_t segment) const;
    // The owned blocks of the chain, in order, as far as it goes.
    std::vector<MemoryBlock> blocks() const;

  private:
    struct Header {
        uint16_t at;  // the header's own segment
        uint8_t type;
        uint16_t owner;
        uint16_t size;
        bool last() const { return type == 'Z'; }
        uint32_t next() const { return at + uint32_t{size} + 1; }
    };

    // The header at `segment`, or error 7 when it is none or its block
    // runs past the end.
    DosResult<Header> read(uint32_t segment) const;
    void write(const Header& header);
    // The header after `header` (error 7 when it is none).
    DosResult<Header> next(const Header& header) const;
    // Joins the free blocks right behind the block of `header` to it.
    DosResult<> absorb_free_after(Header& header);
    // Cuts `header`'s block to `paragraphs`, the rest a free block behind.
    void split(Header& header, uint16_t paragraphs);

    uint8_t* memory_;
    uint32_t head_;
    uint16_t end_;
};

}  // namespace platform::emulated
