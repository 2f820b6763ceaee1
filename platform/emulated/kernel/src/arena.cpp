// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/emulated/kernel/arena.hpp"

#include "platform/emulated/kernel/dos_error.hpp"

namespace platform::emulated {

namespace {
// A header is one paragraph, and the next one stands right behind its block, at header + size + 1.
// The marker is the chain's only end sign, so exactly the last header may carry 'Z'; owner 0 alone
// makes a block free.
constexpr uint8_t middle = 'M';
constexpr uint8_t last = 'Z';
constexpr uint16_t free_owner = 0;
}  // namespace

// Read from memory at each call and never cached, so the walks follow whatever the word at head_
// holds now.
uint16_t Arena::first() const {
    return static_cast<uint16_t>(memory_[head_] | memory_[head_ + 1] << 8);
}

void Arena::reset(uint16_t start) {
    memory_[head_] = static_cast<uint8_t>(start);
    memory_[head_ + 1] = static_cast<uint8_t>(start >> 8);
    // One free block spans the whole arena, less the paragraph its header takes: with a start of
    // 0700h and an end of A000h the size is 98FFh.
    write({start, last, free_owner, static_cast<uint16_t>(end_ - start - 1u)});
}

DosResult<Arena::Header> Arena::read(uint32_t segment) const {
    // The parameter is 32 bits wide so that callers can pass segment - 1u unchecked: for segment 0
    // that wraps to FFFFFFFFh and fails here instead of reading outside the arena.
    if (segment >= end_) return dos_failure(dos_error::memory_blocks_destroyed);
    const uint8_t* bytes = memory_ + segment * 16u;
    Header header{static_cast<uint16_t>(segment), bytes[0],
                  static_cast<uint16_t>(bytes[1] | bytes[2] << 8),
                  static_cast<uint16_t>(bytes[3] | bytes[4] << 8)};
    // A block may end exactly at end_ but not beyond. An 'M' header ending there still passes; the
    // chain then fails at the following read, whose segment is no longer below end_.
    if ((header.type != middle && header.type != last) || header.next() > end_)
        return dos_failure(dos_error::memory_blocks_destroyed);
    return header;
}

// Header objects are copies, so a change counts only once it is written back. Bytes 5 to 15 of the
// paragraph are left alone.
void Arena::write(const Header& header) {
    uint8_t* bytes = memory_ + header.at * 16u;
    bytes[0] = header.type;
    bytes[1] = static_cast<uint8_t>(header.owner);
    bytes[2] = static_cast<uint8_t>(header.owner >> 8);
    bytes[3] = static_cast<uint8_t>(header.size);
    bytes[4] = static_cast<uint8_t>(header.size >> 8);
}

DosResult<Arena::Header> Arena::next(const Header& header) const {
    return read(header.next());
}

// Blocks are joined here and not when they are freed, so whoever needs a block's real size calls
// this first. It also serves an owned header, which then takes in the free space behind it.
DosResult<> Arena::absorb_free_after(Header& header) {
    while (!header.last()) {
        const DosResult<Header> following = next(header);
        if (!following) return failure_of(following);
        if (following->owner != free_owner) return {};
        // The sum stays below the end, which read() checked.
        header.size = static_cast<uint16_t>(header.size + following->size + 1u);
        // The joined block inherits the marker, so swallowing the last block makes this one last
        // and ends the loop. The absorbed header's paragraph becomes usable too: 10h and 20h
        // paragraphs join to 31h.
        header.type = following->type;
        write(header);
    }
    return {};
}

// Needs paragraphs <= header.size, or the rest's size would wrap. A block of 20h at 0100h cut to 8
// leaves a free rest of 17h at 0109h, and both end at 0121h as before.
void Arena::split(Header& header, uint16_t paragraphs) {
    // With an equal size no paragraph is left for a second header. One paragraph over is enough:
    // the rest is then a header with size 0.
    if (header.size == paragraphs) return;
    const Header rest{static_cast<uint16_t>(header.at + paragraphs + 1u), header.type, free_owner,
                      static_cast<uint16_t>(header.size - paragraphs - 1u)};
    // The rest takes over the old marker before the front block becomes 'M', so the end of the
    // chain moves along with it.
    write(rest);
    header.type = middle;
    header.size = paragraphs;
    write(header);
}

DosResult<uint16_t> Arena::allocate(uint16_t paragraphs, uint16_t owner) {
    DosResult<Header> header = read(first());
    while (header) {
        if (header->owner == free_owner) {
            // Joining before the size test lets neighbours freed one by one satisfy a request that
            // none of them could hold alone.
            if (const DosResult<> joined = absorb_free_after(*header); !joined)
                return failure_of(joined);
            if (header->size >= paragraphs) {
                // Exactly the size, or room for the rest's own header.
                if (header->size > paragraphs) split(*header, paragraphs);
                header->owner = owner;
                write(*header);
                return static_cast<uint16_t>(header->at + 1u);
            }
        }
        // Running out of memory is reported only after the last header; a header that cannot be
        // read ends the loop and returns its own error below.
        if (header->last()) return dos_failure(dos_error::not_enough_memory);
        header = next(*header);
    }
    return failure_of(header);
}

// Not const, because the walk joins free neighbours in memory as it measures. With no free block
// the result is 0, not a failure.
DosResult<uint16_t> Arena::largest_free() {
    uint16_t largest = 0;
    DosResult<Header> header = read(first());
    while (header) {
        if (header->owner == free_owner) {
            if (const DosResult<> joined = absorb_free_after(*header); !joined)
                return failure_of(joined);
            if (header->size > largest) largest = header->size;
        }
        if (header->last()) return largest;
        header = next(*header);
    }
    return failure_of(header);
}

DosResult<uint16_t> Arena::allocate_largest(uint16_t owner) {
    const DosResult<uint16_t> largest = largest_free();
    if (!largest) return failure_of(largest);
    // Without this test allocate(0) would accept a free block of size 0 and hand out an empty
    // block as a success.
    if (*largest == 0) return dos_failure(dos_error::not_enough_memory);
    // First fit of the largest size finds the first of the largest blocks.
    return allocate(*largest, owner);
}

DosResult<> Arena::resize(uint16_t segment, uint16_t paragraphs) {
    DosResult<Header> header = read(segment - 1u);
    if (!header) return failure_of(header);
    if (const DosResult<> joined = absorb_free_after(*header); !joined) return joined;
    if (paragraphs > header->size) return dos_failure(dos_error::not_enough_memory);
    // After the join, growing and shrinking are the same cut. A block of 10h with 20h free behind
    // it becomes 31h; resized to 18h, it leaves a free rest of 18h.
    split(*header, paragraphs);
    return {};
}

DosResult<uint16_t> Arena::largest_resize(uint16_t segment) {
    DosResult<Header> header = read(segment - 1u);
    if (!header) return failure_of(header);
    if (const DosResult<> joined = absorb_free_after(*header); !joined) return failure_of(joined);
    return header->size;
}

DosResult<> Arena::free(uint16_t segment) {
    DosResult<Header> header = read(segment - 1u);
    // Whatever read() objects to, the caller gets "invalid block", since the segment it named is
    // what failed.
    if (!header) return dos_failure(dos_error::invalid_block);
    header->owner = free_owner;
    write(*header);
    return {};
}

DosResult<> Arena::set_owner(uint16_t segment, uint16_t owner) {
    DosResult<Header> header = read(segment - 1u);
    if (!header) return dos_failure(dos_error::invalid_block);
    header->owner = owner;
    write(*header);
    return {};
}

// A broken chain ends the walk silently; blocks freed before the break stay freed.
void Arena::free_owned_by(uint16_t owner) {
    for (DosResult<Header> header = read(first()); header; header = next(*header)) {
        if (header->owner == owner) {
            header->owner = free_owner;
            write(*header);
        }
        if (header->last()) return;
    }
}

std::optional<MemoryBlock> Arena::block(uint16_t segment) const {
    const DosResult<Header> header = read(segment - 1u);
    if (!header || header->owner == free_owner) return std::nullopt;
    return MemoryBlock{segment, header->size, header->owner};
}

// Lists owned blocks in address order by the segment behind each header. On a broken chain the
// list holds those found before the break.
std::vector<MemoryBlock> Arena::blocks() const {
    std::vector<MemoryBlock> owned;
    for (DosResult<Header> header = read(first()); header; header = next(*header)) {
        if (header->owner != free_owner)
            owned.push_back({static_cast<uint16_t>(header->at + 1u), header->size, header->owner});
        if (header->last()) break;
    }
    return owned;
}

}  // namespace platform::emulated
