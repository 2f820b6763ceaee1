// SPDX-License-Identifier: GPL-2.0-or-later
// The keyboard of the emulated PC as DOS's read key sees it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/emulated/devices/bios_key_ring.hpp"
#include "platform/emulated/devices/host_interfaces.hpp"
#include "text/control.hpp"

namespace platform::emulated {

inline constexpr uint8_t ctrl_c_key = text::control::ctrl_c;
inline constexpr uint8_t end_of_file_key = text::control::end_of_file;  // Ctrl-Z

class Keyboard {
  public:
    explicit Keyboard(KeySource* source) : source_(source) {}

    // The next byte of input: an extended key gives 00h, then its scan code
    // at the next call. False when the host has no key left.
    // Keys in the BIOS's ring come before the host's.
    bool read_byte(uint8_t& byte);
    // The next byte is the scan code of an extended key.
    bool scan_code_pending() const { return scan_code_pending_; }
    // A Ctrl-C typed ahead (in the ring or the host's), taken with what was
    // typed before it; the ring is emptied.
    bool take_break();
    bool keys_may_wait() const { return source_ != nullptr && source_->keys_may_wait(); }
    // A byte can be read now without waiting.
    bool key_ready() {
        return scan_code_pending_ || (ring_ && !ring_->empty()) ||
               (source_ != nullptr && source_->key_ready());
    }

    // The BIOS's keyboard buffer, which the keys of a DOS program on the CPU
    // pass through; the Insert key toggles its Insert bit.
    void attach_ring(BiosKeyRing* ring) { ring_ = ring; }
    // Moves the keys that are there without waiting into the ring while it
    // has room; the rest stay the host's.
    void fill_ring();
    std::optional<uint16_t> peek_ring_word() { return ring_ ? ring_->peek() : std::nullopt; }
    std::optional<uint16_t> take_ring_word() { return ring_ ? ring_->pop() : std::nullopt; }
    // The BIOS's word of the key that read_byte last took from the host,
    // until forgotten.
    std::optional<uint16_t> last_word() const { return last_word_; }
    void forget_last_word() { last_word_.reset(); }

  private:
    // A key taken from the host: Insert toggles the ring's Insert bit.
    void took(Key key);

    KeySource* source_;
    BiosKeyRing* ring_ = nullptr;
    std::optional<uint16_t> last_word_;
    bool scan_code_pending_ = false;
    uint8_t pending_scan_code_ = 0;
};

// Keys given in advance, for tests and for scripted runs.
class KeyQueue final : public KeySource {
  public:
    KeyQueue() = default;
    explicit KeyQueue(std::vector<Key> keys) : keys_(std::move(keys)) {}
    // One key per byte, with no scan code.
    static KeyQueue from_text(const std::string& text);

    void push(Key key) { keys_.push_back(key); }
    bool next_key(Key& key) override;
    bool take_break() override;
    // Given in advance, they are looked at after every slice.
    bool keys_may_wait() const override { return true; }
    bool key_ready() override { return next_ < keys_.size(); }
    size_t remaining() const { return keys_.size() - next_; }

  private:
    std::vector<Key> keys_;
    size_t next_ = 0;
};

}  // namespace platform::emulated
