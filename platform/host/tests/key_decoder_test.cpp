// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/host/key_decoder.hpp"

#include <gtest/gtest.h>

#include <string>

#include "base/testing/case_names.hpp"

namespace platform::host {
namespace {

using emulated::Key;
using Status = DecodedKey::Status;

// Feeds raw terminal bytes to decode_key and checks the three things it reports: a status, the
// key, and how many bytes that key used up. The wrapper passes a string's bytes on with its
// length, and by default says more input may follow, so a test of ended input has to pass false.
// The status tells a finished key from a sequence still open and from bytes to throw away. The
// used count matters as much as the key, since it marks where the next key begins.
DecodedKey decode(const std::string& bytes, bool more_may_follow = true) {
    return decode_key(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                      more_may_follow);
}

struct SequenceCase {
    const char* name;
    std::string bytes;
    // Character code first, scan code second: Enter is {0x0D, 0x1C}, while a key with no
    // character, such as Up, has 0 first.
    Key key;
};

class TerminalSequences : public testing::TestWithParam<SequenceCase> {};

// The used count must cover the whole sequence; a byte left over would come out as a typed
// character at the next decode.
TEST_P(TerminalSequences, BecomeThePcsKeys) {
    const DecodedKey decoded = decode(GetParam().bytes);
    ASSERT_EQ(decoded.status, Status::key);
    EXPECT_EQ(decoded.key, GetParam().key);
    EXPECT_EQ(decoded.used, GetParam().bytes.size());
}

// Terminals spell one key in several ways, so Home appears as ESC [ H, ESC [ 1 ~ and ESC [ 7 ~.
// Modifiers are not kept: ESC [ 1 ; 5 A gives the same {0, 0x48} as plain Up. Text arrives as
// UTF-8 and leaves as one code page 437 byte, so the two bytes of ä become 0x84.
INSTANTIATE_TEST_SUITE_P(
    Keys, TerminalSequences,
    testing::Values(
        SequenceCase{"up", "\x1b[A", {0, 0x48}}, SequenceCase{"down", "\x1b[B", {0, 0x50}},
        SequenceCase{"right", "\x1b[C", {0, 0x4D}}, SequenceCase{"left", "\x1b[D", {0, 0x4B}},
        SequenceCase{"up_application", "\x1bOA", {0, 0x48}},
        SequenceCase{"ctrl_up", "\x1b[1;5A", {0, 0x48}}, SequenceCase{"home", "\x1b[H", {0, 0x47}},
        SequenceCase{"home_vt", "\x1b[1~", {0, 0x47}},
        SequenceCase{"home_rxvt", "\x1b[7~", {0, 0x47}}, SequenceCase{"end", "\x1b[F", {0, 0x4F}},
        SequenceCase{"end_vt", "\x1b[4~", {0, 0x4F}}, SequenceCase{"end_ss3", "\x1bOF", {0, 0x4F}},
        SequenceCase{"page_up", "\x1b[5~", {0, 0x49}},
        SequenceCase{"page_down", "\x1b[6~", {0, 0x51}},
        SequenceCase{"insert", "\x1b[2~", {0, 0x52}}, SequenceCase{"delete", "\x1b[3~", {0, 0x53}},
        SequenceCase{"f1", "\x1bOP", {0, 0x3B}}, SequenceCase{"f2", "\x1bOQ", {0, 0x3C}},
        SequenceCase{"f3", "\x1bOR", {0, 0x3D}}, SequenceCase{"f4", "\x1bOS", {0, 0x3E}},
        SequenceCase{"f1_vt", "\x1b[11~", {0, 0x3B}},
        SequenceCase{"f1_console", "\x1b[[A", {0, 0x3B}},
        SequenceCase{"f5_console", "\x1b[[E", {0, 0x3F}}, SequenceCase{"f5", "\x1b[15~", {0, 0x3F}},
        SequenceCase{"f6", "\x1b[17~", {0, 0x40}}, SequenceCase{"f7", "\x1b[18~", {0, 0x41}},
        SequenceCase{"f8", "\x1b[19~", {0, 0x42}}, SequenceCase{"f9", "\x1b[20~", {0, 0x43}},
        SequenceCase{"f10", "\x1b[21~", {0, 0x44}}, SequenceCase{"f11", "\x1b[23~", {0, 0x85}},
        SequenceCase{"f12", "\x1b[24~", {0, 0x86}},
        SequenceCase{"shift_f1", "\x1b[1;2P", {0, 0x3B}}, SequenceCase{"enter", "\r", {0x0D, 0x1C}},
        SequenceCase{"tab", "\t", {0x09, 0x0F}}, SequenceCase{"backspace", "\x7f", {0x08, 0x0E}},
        SequenceCase{"letter", "y", {'y', 0}}, SequenceCase{"ctrl_c", "\x03", {0x03, 0}},
        SequenceCase{"a_umlaut", "ä", {0x84, 0}}, SequenceCase{"box_corner", "╔", {0xC9, 0}}),
    testing_support::CaseName{});

// ESC also begins every arrow and function key sequence, so it counts as Esc only once the caller
// says nothing more is coming.
TEST(KeyDecoder, EscapeAloneWaitsThenIsTheEscKey) {
    EXPECT_EQ(decode("\x1b").status, Status::incomplete);
    const DecodedKey decoded = decode("\x1b", false);
    ASSERT_EQ(decoded.status, Status::key);
    EXPECT_EQ(decoded.key, (Key{0x1B, 0x01}));
    EXPECT_EQ(decoded.used, 1u);
}

// No sequence goes on with x, so this is settled even though more may follow; one byte is used and
// x stays for the next call.
TEST(KeyDecoder, EscapeBeforeAnotherKeyIsEscThenThatKey) {
    const DecodedKey decoded = decode("\x1bx");
    ASSERT_EQ(decoded.status, Status::key);
    EXPECT_EQ(decoded.key, (Key{0x1B, 0x01}));
    EXPECT_EQ(decoded.used, 1u);
}

TEST(KeyDecoder, OpenSequencesWaitForMore) {
    // The last entry is the lead byte of a two-byte UTF-8 character, which waits just as an
    // unfinished escape sequence does.
    for (const char* open : {"\x1b[", "\x1b[1", "\x1b[1;", "\x1bO", "\x1b[[", "\xc3"}) {
        EXPECT_EQ(decode(open).status, Status::incomplete) << open;
    }
}

TEST(KeyDecoder, UnknownSequencesAreDroppedWhole) {
    for (const std::string bytes : {"\x1b[99~", "\x1b[Z", "\x1bOx", "\x1b[[Z"}) {
        const DecodedKey decoded = decode(bytes);
        EXPECT_EQ(decoded.status, Status::dropped) << bytes;
        // Were just the ESC dropped, the rest, such as "[99~", would reach the program as typed
        // text.
        EXPECT_EQ(decoded.used, bytes.size()) << bytes;
    }
}

// With no more input to come, the open sequence is given up: all three bytes go, and no Esc key is
// made of the first.
TEST(KeyDecoder, SequenceCutShortIsDroppedAfterTheWait) {
    const DecodedKey decoded = decode("\x1b[2", false);
    EXPECT_EQ(decoded.status, Status::dropped);
    EXPECT_EQ(decoded.used, 3u);
}

TEST(KeyDecoder, TextWithoutACodePage437GlyphIsDropped) {
    const DecodedKey decoded = decode("€");
    EXPECT_EQ(decoded.status, Status::dropped);
    // The euro sign is three bytes in UTF-8 and is dropped as one character.
    EXPECT_EQ(decoded.used, 3u);
    // 0xFF can never occur in UTF-8, so it is dropped at once rather than waited on.
    EXPECT_EQ(decode("\xff").status, Status::dropped);
}

TEST(KeyDecoder, OnlyTheFirstKeyIsTaken) {
    const DecodedKey decoded = decode("\x1b[Ay");
    EXPECT_EQ(decoded.key, (Key{0, 0x48}));
    // ESC [ A takes three bytes, which leaves y for the next call.
    EXPECT_EQ(decoded.used, 3u);
}

}  // namespace
}  // namespace platform::host
