// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/emulated/devices/keyboard.hpp"

namespace platform::emulated {

// Hands key presses to a reader byte by byte, from the BIOS ring first and then from the host's
// source. A key without a character takes two reads, 0 and then its scan code, which waits in
// pending_scan_code_ and goes ahead of any other key. Keys taken from the host pass through took,
// which keeps the insert bit; KeyQueue is such a source, playing a prepared list.
bool Keyboard::read_byte(uint8_t& byte) {
    if (scan_code_pending_) {
        scan_code_pending_ = false;
        byte = pending_scan_code_;
        return true;
    }
    if (const std::optional<uint16_t> word = take_ring_word()) {
        byte = static_cast<uint8_t>(*word);
        if (byte == 0) {
            scan_code_pending_ = true;
            pending_scan_code_ = static_cast<uint8_t>(*word >> 8);
        }
        return true;
    }
    Key key;
    if (source_ == nullptr || !source_->next_key(key)) return false;
    took(key);
    last_word_ = bios_key_word(key);
    if (key.character == 0) {
        scan_code_pending_ = true;
        pending_scan_code_ = key.scan_code;
    }
    byte = key.character;
    return true;
}

// The ring is asked first, and a break found there leaves the source unasked. Either way the ring
// and a half-read key are dropped.
bool Keyboard::take_break() {
    const bool in_ring = ring_ && ring_->take_break();
    if (!in_ring && (source_ == nullptr || !source_->take_break())) return false;
    if (ring_) ring_->reset();
    scan_code_pending_ = false;
    return true;
}

void Keyboard::fill_ring() {
    if (ring_ == nullptr || source_ == nullptr) return;
    Key key;
    // Room is checked before a key is taken, so a key that does not fit stays with the host.
    while (!ring_->full() && source_->key_ready() && source_->next_key(key)) {
        took(key);
        (void)ring_->push(bios_key_word(key));
    }
}

void Keyboard::took(Key key) {
    constexpr uint8_t insert_scan = 0x52;
    if (ring_ == nullptr || key.character != 0 || key.scan_code != insert_scan) return;
    ring_->set_byte(
        BiosKeyRing::shift_flags,
        static_cast<uint8_t>(ring_->byte(BiosKeyRing::shift_flags) ^ BiosKeyRing::insert_on));
}

KeyQueue KeyQueue::from_text(const std::string& text) {
    KeyQueue queue;
    for (char c : text) queue.push({static_cast<uint8_t>(c), 0});
    return queue;
}

bool KeyQueue::next_key(Key& key) {
    if (next_ == keys_.size()) return false;
    key = keys_[next_++];
    return true;
}

bool KeyQueue::take_break() {
    // Keys ahead of the Ctrl-C are skipped with it; without one the queue is left as it was.
    for (size_t i = next_; i < keys_.size(); ++i) {
        if (keys_[i].character == ctrl_c_key && keys_[i].scan_code == 0) {
            next_ = i + 1;
            return true;
        }
    }
    return false;
}

}  // namespace platform::emulated
