// SPDX-License-Identifier: GPL-2.0-or-later
// Standard input redirected: handle 0 reads the redirected keys, while the
// console read through handles 1 and 2 takes the console's own keyboard, as
// a pager reading its text from a pipe takes its keypress.
#include <gtest/gtest.h>

#include <string>

#include "platform/emulated/kernel/machine.hpp"

namespace platform::emulated {
namespace {

// Sets up a booted machine with piped text as standard input and a separate queue as the console's
// keyboard, so that the tests can see which queue a read takes from and what reaches the screen.
// The machine's configuration points at both queues, so they are declared before it: they are
// built first and destroyed last.
struct Redirected {
    KeyQueue piped = KeyQueue::from_text("line one\rline two\r");
    KeyQueue typed;
    Machine machine;

    explicit Redirected(const std::string& keys, bool keyboard = true)
        : typed(KeyQueue::from_text(keys)), machine(config(keyboard)) {
        machine.boot("");
    }
    MachineConfig config(bool keyboard) {
        MachineConfig made;
        made.keys = &piped;
        made.keys_redirected = true;
        made.console_keys = keyboard ? &typed : nullptr;
        return made;
    }
    // `count` may be at most 64, the size of the buffer. A failed read fails the test and gives an
    // empty string.
    std::string read(uint16_t handle, uint16_t count) {
        uint8_t bytes[64] = {};
        const DosResult<uint16_t> done = machine.read_handle(handle, bytes, count);
        EXPECT_TRUE(done);
        return std::string(reinterpret_cast<const char*>(bytes), done.value_or(0));
    }
};

TEST(ConsoleKeys, TheKeypressComesFromTheKeyboardAndThePipeKeepsItsText) {
    Redirected run("q\r");
    EXPECT_EQ(run.read(0, 64), "line one\r");
    EXPECT_EQ(run.read(2, 1), "q");
    EXPECT_EQ(run.read(0, 64), "line two\r");
    // The read returned one byte, yet the Enter behind the q has left the queue too.
    EXPECT_EQ(run.typed.remaining(), 0u);
}

TEST(ConsoleKeys, ALineIsEditedAndEchoedUntilEnter) {
    Redirected run("ab\bc\r");
    // The backspace takes back the b, and Enter comes back as CR and LF.
    EXPECT_EQ(run.read(1, 64), "ac\r\n");
    EXPECT_EQ(run.machine.screen().row_bytes(0).substr(0, 3), "ac ");
}

TEST(ConsoleKeys, RawModeGivesTheKeysAsTheyComeWithoutEcho) {
    Redirected run("xyz");
    // Bit 5 of the device information selects raw mode, so two keys are returned with no Enter
    // typed.
    ASSERT_TRUE(run.machine.set_device_information(2, 0x00A0));
    EXPECT_EQ(run.read(2, 2), "xy");
    EXPECT_EQ(run.machine.screen().row_bytes(0).substr(0, 2), "  ");
}

TEST(ConsoleKeys, WithoutAKeyboardTheConsoleReadEndsAtOnce) {
    Redirected run("", false);
    EXPECT_EQ(run.read(2, 1), "");
    EXPECT_EQ(run.read(0, 64), "line one\r");
}

TEST(ConsoleKeys, CtrlCAtTheKeyboardIsDosBreak) {
    Redirected run("\x03");
    uint8_t byte = 0;
    EXPECT_THROW((void)run.machine.read_handle(2, &byte, 1), ProgramEnd);
}

}  // namespace
}  // namespace platform::emulated
