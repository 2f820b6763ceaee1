// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/emulated/kernel/arena.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "platform/emulated/kernel/dos_error.hpp"

namespace platform::emulated {
namespace {

// A small arena in a buffer of its own: headers from paragraph 10h to 100h,
// the first header's segment kept at linear address 20h.
class ArenaTest : public testing::Test {
  public:
    static constexpr uint16_t start = 0x10;
    static constexpr uint16_t end = 0x100;
    static constexpr uint32_t head = 0x20;

  protected:
    ArenaTest() : memory_(end * 16u, 0), arena_(memory_.data(), head, end) { arena_.reset(start); }

    // The header at `segment` as bytes: type, owner, size.
    std::vector<int> header(uint16_t segment) const {
        const uint8_t* bytes = &memory_[segment * 16u];
        return {bytes[0], bytes[1] | bytes[2] << 8, bytes[3] | bytes[4] << 8};
    }
    void set_header(uint16_t segment, uint8_t type, uint16_t owner, uint16_t size) {
        uint8_t* bytes = &memory_[segment * 16u];
        bytes[0] = type;
        bytes[1] = static_cast<uint8_t>(owner);
        bytes[2] = static_cast<uint8_t>(owner >> 8);
        bytes[3] = static_cast<uint8_t>(size);
        bytes[4] = static_cast<uint8_t>(size >> 8);
    }
    uint16_t allocate(uint16_t paragraphs, uint16_t owner) {
        const DosResult<uint16_t> segment = arena_.allocate(paragraphs, owner);
        EXPECT_TRUE(segment) << "allocating " << paragraphs;
        return segment.value_or(0);
    }

    std::vector<uint8_t> memory_;
    Arena arena_;
};

constexpr uint16_t all = ArenaTest::end - ArenaTest::start - 1;

TEST_F(ArenaTest, AllocationSplitsTheFreeBlockAsHeadersInMemory) {
    EXPECT_EQ(header(start), (std::vector<int>{'Z', 0, all}));
    const uint16_t a = allocate(0x20, 0x1234);
    EXPECT_EQ(a, start + 1);
    EXPECT_EQ(header(start), (std::vector<int>{'M', 0x1234, 0x20}));
    EXPECT_EQ(header(start + 0x21), (std::vector<int>{'Z', 0, all - 0x21}));
    // Exactly the rest: no header is split off.
    const uint16_t b = allocate(all - 0x21, 7);
    EXPECT_EQ(header(b - 1), (std::vector<int>{'Z', 7, all - 0x21}));
    EXPECT_EQ(arena_.allocate(1, 7).error(), dos_error::not_enough_memory);
    EXPECT_EQ(arena_.largest_free(), uint16_t{0});
}

TEST_F(ArenaTest, WhatAProgramWritesIntoTheChainIsWhatTheCallsSee) {
    const uint16_t a = allocate(0x10, 1);
    allocate(0x10, 1);
    // Freed by hand: first fit takes it again.
    set_header(a - 1, 'M', 0, 0x10);
    EXPECT_EQ(arena_.allocate(0x10, 2), a);
    // Split by hand into 7 and a block of 8 of its own: that block frees,
    // and the first grows over it again.
    set_header(a - 1, 'M', 2, 7);
    set_header(a + 7, 'M', 2, 8);
    ASSERT_TRUE(arena_.block(a + 8));
    EXPECT_EQ(arena_.block(a + 8)->paragraphs, 8);
    EXPECT_TRUE(arena_.free(a + 8));
    EXPECT_TRUE(arena_.resize(a, 0x10));
    EXPECT_EQ(header(a - 1), (std::vector<int>{'M', 2, 0x10}));
}

TEST_F(ArenaTest, ResizeJoinsTheFreeBlocksBehindAndShrinksToAFreeRest) {
    const uint16_t a = allocate(0x10, 1);
    const uint16_t b = allocate(0x10, 1);
    const uint16_t c = allocate(0x10, 1);
    allocate(0x10, 1);
    ASSERT_TRUE(arena_.free(b));
    ASSERT_TRUE(arena_.free(c));
    EXPECT_EQ(arena_.largest_resize(a), uint16_t{0x32});
    EXPECT_EQ(arena_.resize(a, 0x33).error(), dos_error::not_enough_memory);
    EXPECT_TRUE(arena_.resize(a, 0x32));
    EXPECT_EQ(header(a - 1), (std::vector<int>{'M', 1, 0x32}));
    EXPECT_TRUE(arena_.resize(a, 4));
    EXPECT_EQ(header(a + 4), (std::vector<int>{'M', 0, 0x2D}));
    // The last block shrinks to a last free block.
    const std::vector<MemoryBlock> owned = arena_.blocks();
    ASSERT_EQ(owned.size(), 2u);
    const uint16_t tail = owned[1].segment;
    ASSERT_TRUE(arena_.free(tail));
    const uint16_t big = allocate(0x40, 3);
    ASSERT_TRUE(arena_.resize(big, 0x20));
    EXPECT_EQ(header(big - 1)[0], 'M');
    EXPECT_EQ(header(big + 0x20)[0], 'Z');
}

TEST_F(ArenaTest, ATrashedHeaderEndsTheCallsThatReachIt) {
    const uint16_t c = allocate(0x10, 1);
    const uint16_t d = allocate(0x10, 1);
    memory_[(d - 1) * 16u] = 'X';
    EXPECT_EQ(arena_.allocate(0xFFFF, 1).error(), dos_error::memory_blocks_destroyed);
    EXPECT_EQ(arena_.largest_free().error(), dos_error::memory_blocks_destroyed);
    EXPECT_EQ(arena_.resize(c, 0x11).error(), dos_error::memory_blocks_destroyed);
    // Freeing C looks at its own header only; a fit at C then joins what
    // is free behind it and so reaches D.
    EXPECT_TRUE(arena_.free(c));
    EXPECT_EQ(arena_.allocate(0x10, 2).error(), dos_error::memory_blocks_destroyed);
    ASSERT_TRUE(arena_.set_owner(c, 2));
    // Not a header: free says "invalid block", resize "arena trashed".
    EXPECT_EQ(arena_.free(c + 4).error(), dos_error::invalid_block);
    EXPECT_EQ(arena_.resize(c + 4, 1).error(), dos_error::memory_blocks_destroyed);
    EXPECT_EQ(arena_.free(0).error(), dos_error::invalid_block);
    arena_.free_owned_by(2);
    EXPECT_EQ(header(c - 1)[1], 0);
    EXPECT_EQ(arena_.blocks().size(), 0u);  // the walk stops at D
}

TEST_F(ArenaTest, AChainLeadingPastTheEndOrAForgedHeadIsTrashed) {
    const uint16_t a = allocate(0x10, 1);
    // A size that runs past the end of the arena.
    set_header(a - 1, 'M', 1, 0xF000);
    EXPECT_EQ(arena_.allocate(0xFFFF, 1).error(), dos_error::memory_blocks_destroyed);
    EXPECT_FALSE(arena_.block(a));
    set_header(a - 1, 'M', 1, 0x10);
    // The first header's segment forged: past the end, or at no header.
    memory_[head + 1] = 0xFF;
    EXPECT_EQ(arena_.allocate(1, 1).error(), dos_error::memory_blocks_destroyed);
    memory_[head] = 0x05;
    memory_[head + 1] = 0x00;
    EXPECT_EQ(arena_.allocate(1, 1).error(), dos_error::memory_blocks_destroyed);
    memory_[head] = start;
    EXPECT_TRUE(arena_.allocate(1, 1));
}

}  // namespace
}  // namespace platform::emulated
