// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/emulated/kernel/memory.hpp"

#include <gtest/gtest.h>

namespace platform::emulated {
namespace {

constexpr uint16_t arena_paragraphs = Memory::arena_end - Memory::arena_start - 1;

TEST(Memory, FarPointerIsSegmentTimesSixteenPlusOffset) {
    Memory memory;
    far_set(memory.far(0x1234, 0x0005), 0xAB);
    EXPECT_EQ(memory.base()[0x12345], 0xAB);
    // The highest pair lands inside, on the wrap.
    far_set(memory.far(0xFFFF, 0xFFFF), 0x5A);
    EXPECT_EQ(memory.byte(0xFFFF, 0xFFFF), 0x5A);
    EXPECT_EQ(memory.base()[0x10FFEF], 0x5A);
}

// As the CPU sees it with the A20 line off: past 1 MiB the first 64 KiB
// again, through a far pointer, the services' accessors and the host
// address alike; a run across the line goes on at the start.
TEST(Memory, PastOneMibTheFirstSixtyFourKibComeAgain) {
    Memory memory;
    far_set(memory.far(0xFFFF, 0x0010), 0x11);
    EXPECT_EQ(memory.byte(0x0000, 0x0000), 0x11);
    memory.set_byte(0x0000, 0xFFEF, 0x22);
    EXPECT_EQ(far_get(memory.far(0xFFFF, 0xFFFF)), 0x22);
    EXPECT_EQ(memory.byte(0xFFFF, 0xFFFF), 0x22);
    EXPECT_EQ(Memory::linear(0xFFFF, 0xFFFF), 0xFFEFu);
    EXPECT_EQ(memory.at(0xFFFF, 0xFFFF), memory.base() + 0xFFEF);
    memory.set_byte(0xF000, 0xFFFF, 0x33);
    uint8_t* across = memory.at(0xFFFF, 0x000F);
    EXPECT_EQ(across[0], 0x33);
    EXPECT_EQ(across[1], 0x11);
    across[2] = 0x44;
    EXPECT_EQ(memory.byte(0x0000, 0x0001), 0x44);
}

// The wrap is made when a walk past 1 MiB first needs it: what was written
// anywhere before keeps its value, in the first 64 KiB (then seen twice)
// and up to the last byte below 1 MiB, and later writes are seen at both
// addresses.
TEST(Memory, BytesWrittenBeforeTheWrapKeepTheirValues) {
    const uint32_t written[] = {0x00000, 0x00FFF, 0x01000, 0x0FFFF, 0x10000,
                                0x12345, 0xEFFFF, 0xF0000, 0xFFFFF};
    Memory memory;
    for (const uint32_t at : written)
        memory.set_byte(static_cast<uint16_t>(at >> 4), at & 0xF,
                        static_cast<uint8_t>(at % 251 + 1));
    const FarPtr wrap = memory.far(0xFFFF, 0);
    for (const uint32_t at : written) {
        EXPECT_EQ(memory.base()[at], at % 251 + 1) << std::hex << at;
        if (at < 0xFFF0) {
            EXPECT_EQ(far_get(far_add(wrap, static_cast<uint16_t>(at + 0x10))), at % 251 + 1);
        }
        if (at < 0x10000) {
            EXPECT_EQ(memory.base()[Memory::first_megabyte + at], at % 251 + 1);
        }
    }
    EXPECT_EQ(far_get(far_add(wrap, 0x0F)), 0xFFFFF % 251 + 1);
    memory.set_byte(0x0100, 0x0002, 0x7E);
    EXPECT_EQ(far_get(far_add(wrap, 0x1012)), 0x7E);
    far_set(far_add(wrap, 0x1013), 0x7F);
    EXPECT_EQ(memory.byte(0x0000, 0x1003), 0x7F);
    // A second walk past 1 MiB finds the wrap as it is.
    EXPECT_EQ(memory.at(0xFFFF, 0x1012)[1], 0x7F);
}

TEST(Memory, OffsetsWrapInsideTheirSegment) {
    Memory memory;
    memory.set_word(0x2000, 0xFFFF, 0x1234);
    EXPECT_EQ(memory.byte(0x2000, 0xFFFF), 0x34);
    EXPECT_EQ(memory.byte(0x2000, 0x0000), 0x12);
}

TEST(Memory, LargestBlockTakesAllFreeMemoryAndLeavesNoneForAnother) {
    Memory memory;
    const DosResult<uint16_t> segment = memory.allocate_largest(0x1000);
    ASSERT_TRUE(segment);
    EXPECT_EQ(*segment, Memory::arena_start + 1);
    EXPECT_EQ(memory.block(*segment)->paragraphs, arena_paragraphs);
    EXPECT_EQ(memory.largest_free(), 0);
    EXPECT_EQ(memory.allocate(1, 0x2000),
              DosResult<uint16_t>(dos_failure(dos_error::not_enough_memory)));
    EXPECT_EQ(memory.allocate_largest(0x2000),
              DosResult<uint16_t>(dos_failure(dos_error::not_enough_memory)));
}

TEST(Memory, ShrinkingGivesRoomBackAndGrowingTakesItAgain) {
    Memory memory;
    const uint16_t segment = memory.allocate_largest(1).value();
    ASSERT_TRUE(memory.resize(segment, 0x200));
    EXPECT_EQ(memory.block(segment)->paragraphs, 0x200);
    // The rest, less the next block's header.
    EXPECT_EQ(memory.largest_free(), arena_paragraphs - 0x200 - 1);
    const uint16_t child = memory.allocate(0x100, 2).value();
    EXPECT_EQ(child, segment + 0x200 + 1);
    // Growing into the child's block fails and changes nothing.
    const DosResult<> grown = memory.resize(segment, 0x201);
    ASSERT_FALSE(grown);
    EXPECT_EQ(grown.error(), dos_error::not_enough_memory);
    EXPECT_EQ(memory.block(segment)->paragraphs, 0x200);
    ASSERT_TRUE(memory.free(child));
    EXPECT_TRUE(memory.resize(segment, arena_paragraphs));
}

// No header before the segment: resize takes the arena for trashed (as
// DOSBox answers), free says the block is invalid.
TEST(Memory, ResizeOrFreeOfNoBlockFails) {
    Memory memory;
    const DosResult<> resized = memory.resize(0x3000, 1);
    ASSERT_FALSE(resized);
    EXPECT_EQ(resized.error(), dos_error::memory_blocks_destroyed);
    EXPECT_EQ(memory.free(0x3000).error(), dos_error::invalid_block);
}

TEST(Memory, FirstFitReusesAFreedHole) {
    Memory memory;
    const uint16_t a = memory.allocate(0x10, 1).value();
    const uint16_t b = memory.allocate(0x10, 2).value();
    const uint16_t c = memory.allocate(0x10, 1).value();
    EXPECT_TRUE(memory.free(b));
    // As DOS: a free block's header is still a header, freed again.
    EXPECT_TRUE(memory.free(b));
    EXPECT_EQ(memory.allocate(0x10, 3), DosResult<uint16_t>(b));
    memory.free_owned_by(1);
    EXPECT_FALSE(memory.block(a));
    EXPECT_FALSE(memory.block(c));
    EXPECT_TRUE(memory.block(b));
}

}  // namespace
}  // namespace platform::emulated
