// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/emulated/devices/keyboard.hpp"

namespace platform::emulated {

bool Keyboard::read_byte(uint8_t& byte) {
    if (scan_code_pending_) {
        scan_code_pending_ = false;
        byte = pending_scan_code_;
        return true;
    }
    Key key;
    if (source_ == nullptr || !source_->next_key(key)) return false;
    if (key.character == 0) {
        scan_code_pending_ = true;
        pending_scan_code_ = key.scan_code;
    }
    byte = key.character;
    return true;
}

bool Keyboard::take_break() {
    if (source_ == nullptr || !source_->take_break()) return false;
    scan_code_pending_ = false;
    return true;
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
    for (size_t i = next_; i < keys_.size(); ++i) {
        if (keys_[i].character == ctrl_c_key && keys_[i].scan_code == 0) {
            next_ = i + 1;
            return true;
        }
    }
    return false;
}

}  // namespace platform::emulated
