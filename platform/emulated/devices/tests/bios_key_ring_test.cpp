// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/emulated/devices/bios_key_ring.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "platform/emulated/devices/keyboard.hpp"

namespace platform::emulated {
namespace {

// Checks the BIOS key ring on a bare block of memory, and then the keyboard working through it.
// The fixture writes the ring's bounds as a machine would, and tests poke the same words to act as
// a program that stuffs keys or forges pointers. The keyboard tests join a KeyQueue to the ring
// and follow keys from the host to the reader.
constexpr uint32_t data_area = 0x400;

// The BIOS data area as the machine sets it up: an empty ring at 001Eh.
struct RingFixture {
    // Declared before the ring, which keeps a pointer into it; the vector must not be resized.
    std::vector<uint8_t> memory = std::vector<uint8_t>(0x1000, 0);
    BiosKeyRing ring{memory.data()};
    RingFixture() {
        // The bounds go in before reset, which puts the ring's pointers at its start.
        set_word(BiosKeyRing::start, BiosKeyRing::first_word);
        set_word(BiosKeyRing::end, BiosKeyRing::past_words);
        ring.reset();
    }
    uint16_t word(uint16_t offset) const {
        return static_cast<uint16_t>(memory[data_area + offset] | memory[data_area + offset + 1]
                                                                      << 8);
    }
    void set_word(uint16_t offset, uint16_t value) {
        memory[data_area + offset] = static_cast<uint8_t>(value);
        memory[data_area + offset + 1] = static_cast<uint8_t>(value >> 8);
    }
};

TEST(BiosKeyRing, HoldsFifteenKeysInOrderAndWrapsAtItsEnd) {
    RingFixture f;
    // Each round moves on by 15 of 16 words, so the rounds start at words 0, 15 and 14, and the
    // later two cross the end.
    for (int round = 0; round < 3; ++round) {
        for (uint16_t i = 0; i < 15; ++i)
            EXPECT_TRUE(f.ring.push(static_cast<uint16_t>(0x100 + i)));
        EXPECT_TRUE(f.ring.full());
        // One word stays free, as a full ring would otherwise look like an empty one.
        EXPECT_FALSE(f.ring.push(0xFFFF));
        for (uint16_t i = 0; i < 15; ++i) EXPECT_EQ(f.ring.pop(), static_cast<uint16_t>(0x100 + i));
        EXPECT_TRUE(f.ring.empty());
        EXPECT_EQ(f.ring.pop(), std::nullopt);
    }
    // Head and tail always stayed within the ring's 16 words.
    EXPECT_GE(f.word(BiosKeyRing::head), BiosKeyRing::first_word);
    EXPECT_LT(f.word(BiosKeyRing::head), BiosKeyRing::past_words);
}

TEST(BiosKeyRing, ReadsWordsThatAProgramStuffedAtTheTail) {
    RingFixture f;
    f.set_word(0x1E, 0x3B00);
    f.set_word(0x20, 0x2C7A);
    // Two words were stored, at 0x1E and 0x20, so the tail stands just after them.
    f.set_word(BiosKeyRing::tail, 0x22);
    EXPECT_EQ(f.ring.peek(), 0x3B00);
    EXPECT_EQ(f.ring.pop(), 0x3B00);
    EXPECT_EQ(f.ring.pop(), 0x2C7A);
    EXPECT_TRUE(f.ring.empty());
}

struct ForgedCase {
    const char* name;
    uint16_t head, tail, start, end;
    uint16_t first, past;  // the bounds used after it
};

// Every forged pointer puts the ring back at its start, empty; sound bounds
// elsewhere in the data area are kept.
const ForgedCase forged_cases[] = {
    {"OddHead", 0x21, 0x21, 0x1E, 0x3E, 0x1E, 0x3E},
    {"HeadPastTheEnd", 0x3E, 0x20, 0x1E, 0x3E, 0x1E, 0x3E},
    {"TailOutsideTheDataArea", 0x1E, 0x4000, 0x1E, 0x3E, 0x1E, 0x3E},
    {"StartAboveEnd", 0x1E, 0x1E, 0x3E, 0x1E, 0x1E, 0x3E},
    {"EndOutsideTheDataArea", 0x1E, 0x1E, 0xFFF0, 0x0002, 0x1E, 0x3E},
    {"EndPastTheDataArea", 0x1E, 0x1E, 0xF0, 0x102, 0x1E, 0x3E},
    {"OddEnd", 0x1E, 0x1E, 0x1E, 0x3F, 0x1E, 0x3E},
    {"NoRoom", 0x1E, 0x1E, 0x1E, 0x20, 0x1E, 0x3E},
    {"RingMovedWithinTheDataArea", 0xE0, 0xE0, 0xC0, 0x100, 0xC0, 0x100},
};

// Runs the test below once for each row of forged_cases.
class ForgedPointers : public ::testing::TestWithParam<ForgedCase> {};

TEST_P(ForgedPointers, AreResetAndNeverReachOutsideTheDataArea) {
    const ForgedCase& c = GetParam();
    RingFixture f;
    f.set_word(BiosKeyRing::head, c.head);
    f.set_word(BiosKeyRing::tail, c.tail);
    f.set_word(BiosKeyRing::start, c.start);
    f.set_word(BiosKeyRing::end, c.end);
    // Taken after the forging, so any later difference comes from the ring itself.
    const std::vector<uint8_t> before = f.memory;
    EXPECT_TRUE(f.ring.empty());
    // More keys than either ring takes: 15 in the usual one, 31 in the 32 words from 0xC0 to
    // 0x100. The surplus tries to run past the end.
    for (uint16_t i = 0; i < 40; ++i) (void)f.ring.push(static_cast<uint16_t>(0x4100 + i));
    EXPECT_EQ(f.word(BiosKeyRing::start), c.first);
    EXPECT_EQ(f.word(BiosKeyRing::end), c.past);
    // The first key is still in front, so the refused ones overwrote nothing.
    EXPECT_EQ(f.ring.pop(), 0x4100);
    for (size_t i = 0; i < f.memory.size(); ++i) {
        // The 256 bytes of the data area may change; everything around them must not.
        if (i >= data_area && i < data_area + 0x100) continue;
        ASSERT_EQ(f.memory[i], before[i]) << "written at " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(BiosKeyRing, ForgedPointers, ::testing::ValuesIn(forged_cases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(BiosKeyRing, WordsCarryTheScanCodeOfTheKey) {
    struct {
        Key key;
        uint16_t word;
    } const cases[] = {
        {{'a', 0}, 0x1E61},  {{'A', 0}, 0x1E41},  {{'1', 0}, 0x0231},  {{'!', 0}, 0x0221},
        {{'z', 0}, 0x2C7A},  {{' ', 0}, 0x3920},  {{'\r', 0}, 0x1C0D}, {{0x1B, 0}, 0x011B},
        {{0x08, 0}, 0x0E08}, {{0x03, 0}, 0x2E03}, {{'\\', 0}, 0x2B5C}, {{'~', 0}, 0x297E},
        {{0, 0x3B}, 0x3B00}, {{0, 0x52}, 0x5200}, {{0x82, 0}, 0x0082}, {{'x', 0x77}, 0x7778},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bios_key_word(c.key), c.word)
            << int{c.key.character} << ' ' << int{c.key.scan_code};
}

TEST(KeyboardRing, KeysGoThroughTheRingInOrderAndTheRestStayWithTheHost) {
    RingFixture f;
    KeyQueue queue = KeyQueue::from_text("abcdefghijklmnopq");
    queue.push({0, 0x3B});
    Keyboard keyboard(&queue);
    keyboard.attach_ring(&f.ring);
    keyboard.fill_ring();
    EXPECT_TRUE(f.ring.full());
    // Of 18 keys the ring takes 15, which leaves 'p', 'q' and the key without a character.
    EXPECT_EQ(queue.remaining(), 3u);
    std::string read;
    uint8_t byte = 0;
    // Fifteen reads come from the ring and the last two straight from the host, with no break in
    // the order.
    for (int i = 0; i < 17; ++i) {
        ASSERT_TRUE(keyboard.read_byte(byte));
        read += static_cast<char>(byte);
    }
    EXPECT_EQ(read, "abcdefghijklmnopq");
    // The last key has no character, so it reads as 0 and then as its scan code.
    ASSERT_TRUE(keyboard.read_byte(byte));
    EXPECT_EQ(byte, 0);
    ASSERT_TRUE(keyboard.read_byte(byte));
    EXPECT_EQ(byte, 0x3B);
    EXPECT_FALSE(keyboard.key_ready());
}

TEST(KeyboardRing, ACtrlCInTheRingIsABreakThatEmptiesIt) {
    RingFixture f;
    KeyQueue queue = KeyQueue::from_text("ab\x03");
    Keyboard keyboard(&queue);
    keyboard.attach_ring(&f.ring);
    keyboard.fill_ring();
    EXPECT_TRUE(keyboard.take_break());
    EXPECT_TRUE(f.ring.empty());
    // The first break used up the Ctrl-C and the letters before it, and the queue is empty too.
    EXPECT_FALSE(keyboard.take_break());
}

TEST(KeyboardRing, TheInsertKeyTogglesTheInsertBit) {
    RingFixture f;
    KeyQueue queue({{0, 0x52}, {'i', 0}, {0, 0x52}});
    Keyboard keyboard(&queue);
    keyboard.attach_ring(&f.ring);
    uint8_t byte = 0;
    ASSERT_TRUE(keyboard.read_byte(byte));  // taken from the host: toggled
    EXPECT_EQ(f.memory[data_area + BiosKeyRing::shift_flags], BiosKeyRing::insert_on);
    // The 'i' goes in as well but leaves the bit alone; the second insert key clears it.
    keyboard.fill_ring();  // into the ring: toggled again
    EXPECT_EQ(f.memory[data_area + BiosKeyRing::shift_flags], 0);
}

}  // namespace
}  // namespace platform::emulated
