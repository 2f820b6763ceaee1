// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/host/keys.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/host/key_decoder.hpp"
#include "platform/host/signals.hpp"
#include "platform/host/terminal.hpp"
#include "text/control.hpp"

namespace platform::host {

namespace {
constexpr uint8_t ctrl_backslash = 0x1C;  // the terminal's quit key
}  // namespace

// Appends one chunk to `bytes_`. False means a timeout, a poll error or the end; the last alone
// sets `ended_`, so after a timeout a later call can still read.
bool TerminalKeys::read_more(int timeout_ms) {
    if (ended_) return false;
    struct pollfd wanted {
        fd_, POLLIN, 0
    };
    int ready;
    // A signal breaks the wait: the hook acts on it, then the wait begins again with the full
    // timeout.
    while ((ready = poll(&wanted, 1, timeout_ms)) < 0 && errno == EINTR) {
        if (hook_ != nullptr) hook_->interrupted();
    }
    if (ready <= 0) return false;
    uint8_t chunk[256];
    ssize_t count;
    while ((count = read(fd_, chunk, sizeof chunk)) < 0 && errno == EINTR) {
        if (hook_ != nullptr) hook_->interrupted();
    }
    if (count <= 0) {
        ended_ = true;
        return false;
    }
    bytes_.insert(bytes_.end(), chunk, chunk + count);
    return true;
}

bool TerminalKeys::next_key(emulated::Key& key) {
    for (;;) {
        if (bytes_.empty() && !read_more(-1)) return false;
        DecodedKey decoded = decode_key(bytes_.data(), bytes_.size(), !ended_);
        if (decoded.status == DecodedKey::Status::incomplete) {
            if (read_more(escape_timeout_ms)) continue;
            decoded = decode_key(bytes_.data(), bytes_.size(), false);
        }
        bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(decoded.used));
        if (decoded.status == DecodedKey::Status::key) {
            // Ctrl-\ is the terminal's quit at a key read as while a
            // program runs, so that no program can take it as a key.
            if (decoded.key.character == ctrl_backslash && decoded.key.scan_code == 0)
                signals::end_by_signal(SIGQUIT);
            key = decoded.key;
            return true;
        }
    }
}

// True promises no key: end of input also makes the descriptor ready.
bool TerminalKeys::keys_may_wait() const {
    struct pollfd wanted {
        fd_, POLLIN, 0
    };
    return poll(&wanted, 1, 0) > 0;
}

bool TerminalKeys::key_ready() {
    return !bytes_.empty() || (!ended_ && keys_may_wait());
}

// Reads at most 16 chunks of 256 bytes, 4096 in all, so endless input cannot hold the caller here.
// Without a break, the bytes stay for `next_key`.
bool TerminalKeys::take_break() {
    // What has been typed, a bounded amount at a time.
    for (int chunk = 0; chunk < 16 && read_more(0); ++chunk) {
    }
    for (size_t i = 0; i < bytes_.size(); ++i) {
        if (bytes_[i] == ctrl_backslash) signals::end_by_signal(SIGQUIT);
        if (bytes_[i] == text::control::ctrl_c) {
            // What was typed before Ctrl-C goes with it; what follows stays. From "ab", Ctrl-C,
            // "c" only "c" is left.
            bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            return true;
        }
    }
    return false;
}

ConsoleTerminalKeys::~ConsoleTerminalKeys() {
    keys_.reset();
    if (fd_ >= 0) close(fd_);
}

bool ConsoleTerminalKeys::next_key(emulated::Key& key) {
    if (!opened_) {
        opened_ = true;
        fd_ = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (fd_ >= 0) keys_ = std::make_unique<TerminalKeys>(fd_, hook_);
    }
    if (!keys_) return false;
    const RawMode raw(fd_);
    return keys_->next_key(key);
}

StreamKeys::StreamKeys(int fd, InterruptHook* hook)
    : fd_(fd), hook_(hook), seekable_(lseek(fd, 0, SEEK_CUR) >= 0) {}

// Moves the file offset back over the unread bytes, so that a child sharing it starts where the
// program stopped: 10 read and 4 taken seeks back 6. A pipe's single byte is taken at once, so
// nothing is left to return.
void StreamKeys::give_back_unread() {
    if (position_ == length_) return;
    if (lseek(fd_, -static_cast<off_t>(length_ - position_), SEEK_CUR) >= 0) position_ = length_;
}

bool StreamKeys::key_ready() {
    if (position_ < length_) return true;
    if (!seekable_) {
        // Nothing is read ahead of a pipe: poll tells whether bytes wait
        // (at its end only POLLHUP comes).
        struct pollfd wanted {
            fd_, POLLIN, 0
        };
        return poll(&wanted, 1, 0) > 0 && (wanted.revents & POLLIN) != 0;
    }
    // A file never blocks: read ahead, and its end shows.
    uint8_t byte = 0;
    if (!next_byte(byte)) return false;
    --position_;
    return true;
}

bool StreamKeys::next_byte(uint8_t& byte) {
    if (position_ == length_) {
        // From a pipe one byte at a time: what the program does not read
        // stays there for a child to read.
        const size_t wanted = seekable_ ? sizeof buffer_ : 1;
        ssize_t count;
        while ((count = read(fd_, buffer_, wanted)) < 0 && errno == EINTR) {
            if (hook_ != nullptr) hook_->interrupted();
        }
        if (count <= 0) return false;
        length_ = static_cast<size_t>(count);
        position_ = 0;
    }
    byte = buffer_[position_++];
    return true;
}

bool StreamKeys::next_key(emulated::Key& key) {
    uint8_t byte = 0;
    if (!next_byte(byte)) return false;
    key = {byte, 0};
    // 00h and its follower: read as two bytes again, in order.
    if (byte == 0 && !next_byte(key.scan_code)) key.scan_code = 0;
    return true;
}

}  // namespace platform::host
