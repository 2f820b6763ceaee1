// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/host/keys.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace platform::host {
namespace {

using emulated::Key;

// A pipe whose read end the key source reads.
class Pipe {
  public:
    // EXPECT_EQ is used since a constructor cannot use ASSERT_EQ, which returns from its function.
    // If pipe() fails, both descriptors stay -1.
    Pipe() { EXPECT_EQ(pipe(fds_), 0); }
    ~Pipe() {
        close(fds_[0]);
        if (fds_[1] >= 0) close(fds_[1]);
    }
    int read_end() const { return fds_[0]; }
    void write_text(const std::string& text) {
        ASSERT_EQ(write(fds_[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    // Ends the input, which lets next_key() return false and all_keys() finish. The -1 keeps the
    // destructor from closing the same descriptor twice.
    void close_write() {
        close(fds_[1]);
        fds_[1] = -1;
    }

  private:
    int fds_[2] = {-1, -1};
};

// Reads until next_key() reports the end, so the write end must be closed first.
template <typename Source>
std::vector<Key> all_keys(Source& source) {
    std::vector<Key> keys;
    Key key;
    while (source.next_key(key)) keys.push_back(key);
    return keys;
}

TEST(StreamKeys, BytesAsTheyStandAndNulPairedWithItsFollower) {
    Pipe input;
    // The length is given because a NUL stands at index 2. The NUL and 0x3B make one key, while
    // ESC, "[" and "A" stay three.
    input.write_text(std::string("y\r\0\x3b\x1b[A", 7));
    input.close_write();
    StreamKeys keys(input.read_end());
    const std::vector<Key> expected = {{'y', 0},  {'\r', 0}, {0, 0x3B},
                                       {0x1B, 0}, {'[', 0},  {'A', 0}};
    EXPECT_EQ(all_keys(keys), expected);
}

// The status calls' question: a key now, without waiting, and the key then
// still there for the read; the end of the input is no key.
TEST(StreamKeys, KeyReadyAnswersAtOnceFromAPipe) {
    Pipe input;
    StreamKeys keys(input.read_end());
    EXPECT_FALSE(keys.key_ready());  // open and empty: no wait
    input.write_text("a");
    EXPECT_TRUE(keys.key_ready());
    EXPECT_TRUE(keys.key_ready());
    Key key;
    ASSERT_TRUE(keys.next_key(key));
    EXPECT_EQ(key, (Key{'a', 0}));
    input.close_write();
    EXPECT_FALSE(keys.key_ready());
}

TEST(StreamKeys, KeyReadyOnAFileIsFalseOnlyAtItsEnd) {
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    ASSERT_GE(std::fputs("xy", file), 0);
    std::fflush(file);
    std::rewind(file);
    StreamKeys keys(fileno(file));
    EXPECT_TRUE(keys.key_ready());
    EXPECT_EQ(all_keys(keys), (std::vector<Key>{{'x', 0}, {'y', 0}}));
    EXPECT_FALSE(keys.key_ready());
    std::fclose(file);
}

TEST(TerminalKeys, KeyReadySeesTypedBytesWithoutTakingThem) {
    Pipe input;
    TerminalKeys keys(input.read_end());
    EXPECT_FALSE(keys.key_ready());
    input.write_text("q");
    EXPECT_TRUE(keys.key_ready());
    Key key;
    ASSERT_TRUE(keys.next_key(key));
    EXPECT_EQ(key, (Key{'q', 0}));
    EXPECT_FALSE(keys.key_ready());
}

TEST(TerminalKeys, DecodesSequencesAndTakesALoneEscAfterTheWait) {
    Pipe input;
    // ESC [ B becomes the single key {0, 0x50}, and the last ESC has no follower.
    input.write_text("\x1b[Bn\x1b");
    input.close_write();
    TerminalKeys keys(input.read_end());
    const std::vector<Key> expected = {{0, 0x50}, {'n', 0}, {0x1B, 0x01}};
    EXPECT_EQ(all_keys(keys), expected);
}

TEST(TerminalKeys, EscWithNothingBehindIsEscWhileInputStaysOpen) {
    Pipe input;
    // The write end stays open, so the key cannot come from the end of input.
    input.write_text("\x1b");
    TerminalKeys keys(input.read_end());
    Key key;
    ASSERT_TRUE(keys.next_key(key));
    EXPECT_EQ(key, (Key{0x1B, 0x01}));
}

// Ctrl-\ at a key read ends the run as SIGQUIT does, after the keys typed
// before it; it is never given to the program as the key 1Ch.
TEST(TerminalKeys, CtrlBackslashAtAKeyReadEndsTheRunAsSigquit) {
    EXPECT_EXIT(
        {
            Pipe input;
            input.write_text(std::string{'a', 0x1C, 'b'});
            TerminalKeys keys(input.read_end());
            Key key;
            if (!keys.next_key(key) || key != Key{'a', 0}) std::exit(1);
            keys.next_key(key);
            std::exit(2);
        },
        ::testing::KilledBySignal(SIGQUIT), "");
}

}  // namespace
}  // namespace platform::host
