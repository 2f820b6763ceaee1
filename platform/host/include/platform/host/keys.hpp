// SPDX-License-Identifier: GPL-2.0-or-later
// Key sources over the host's standard input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/emulated/devices/host_interfaces.hpp"

namespace platform::host {

// Told when a wait for input was interrupted by a signal, before the wait
// goes on: the place to act on a resize or a continue while the program
// waits for a key.
class InterruptHook {
  public:
    virtual void interrupted() = 0;

  protected:
    ~InterruptHook() = default;
};

// A terminal in raw mode: its sequences decoded into the PC's keys. A read
// that meets Ctrl-\ ends the whole run as SIGQUIT does.
class TerminalKeys final : public emulated::KeySource {
  public:
    // How long the terminal may be quiet after an ESC before it counts as
    // the Esc key alone.
    static constexpr int escape_timeout_ms = 50;

    explicit TerminalKeys(int fd, InterruptHook* hook = nullptr) : fd_(fd), hook_(hook) {}
    bool next_key(emulated::Key& key) override;
    // Reads what was typed without waiting. Ctrl-\ among it ends the whole
    // run as SIGQUIT does (the terminal given back, status 131), as the
    // raw terminal raises no signal of its own.
    bool take_break() override;
    // The terminal has bytes not yet read (poll, which any thread may call).
    bool keys_may_wait() const override;
    bool key_ready() override;

  private:
    // Reads what is there, waiting at most `timeout_ms` (-1: for ever);
    // false at the end of input or on a timeout.
    bool read_more(int timeout_ms);

    int fd_;
    InterruptHook* hook_;
    std::vector<uint8_t> bytes_;
    bool ended_ = false;
};

// The controlling terminal as a keyboard of its own, for the console device
// while standard input is redirected (a pager's keypress): opened at the
// first key read, in raw mode only while a key is read, so that the
// terminal's own keys (Ctrl-C, Ctrl-Z) act as usual at every other time.
// Without a controlling terminal there are no keys.
class ConsoleTerminalKeys final : public emulated::KeySource {
  public:
    explicit ConsoleTerminalKeys(InterruptHook* hook = nullptr) : hook_(hook) {}
    ~ConsoleTerminalKeys();
    ConsoleTerminalKeys(const ConsoleTerminalKeys&) = delete;
    ConsoleTerminalKeys& operator=(const ConsoleTerminalKeys&) = delete;
    bool next_key(emulated::Key& key) override;

  private:
    InterruptHook* hook_;
    bool opened_ = false;
    int fd_ = -1;
    std::unique_ptr<TerminalKeys> keys_;
};

// Redirected input: its bytes are the key bytes as they stand, as DOS reads
// them. A 00h byte and the byte after it form one extended key.
class StreamKeys final : public emulated::KeySource {
  public:
    explicit StreamKeys(int fd, InterruptHook* hook = nullptr);
    bool next_key(emulated::Key& key) override;
    // Input read ahead and not yet taken goes back to the file, where a
    // child reads on from it; input from a pipe is never read ahead.
    void give_back_unread();
    // A file not at its end, or a pipe with bytes in it.
    bool key_ready() override;

  private:
    bool next_byte(uint8_t& byte);

    int fd_;
    InterruptHook* hook_;
    bool seekable_;
    uint8_t buffer_[4096];
    size_t length_ = 0;
    size_t position_ = 0;
};

}  // namespace platform::host
