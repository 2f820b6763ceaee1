// SPDX-License-Identifier: GPL-2.0-or-later
// A line log that DOS test programs append to a file: printable bytes as they
// are, every other byte as <XX>, each line written with its CR LF at once so
// that a program ended by its child or by DOS leaves every finished line.
#pragma once

#include <cstdint>

#include "platform/far.hpp"

namespace probe {

class ProbeLog {
  public:
    // Opens `name` for writing at its end, creating it when it is missing.
    void open_append(const char* name) {
        bool failed;
        uint16_t ax = 0x3D01;
        const char* path = name;
        asm volatile("int $0x21" : "=@ccc"(failed), "+a"(ax), "+d"(path) : : "memory");
        if (failed) {
            ax = 0x3C00;
            uint16_t attributes = 0;
            path = name;
            asm volatile("int $0x21"
                         : "=@ccc"(failed), "+a"(ax), "+d"(path), "+c"(attributes)
                         :
                         : "memory");
            if (failed) return;
        }
        handle_ = ax;
        open_ = true;
        ax = 0x4202;
        uint16_t high = 0, low = 0;
        asm volatile("int $0x21" : "+a"(ax), "+c"(high), "+d"(low) : "b"(handle_) : "cc", "memory");
    }

    void close() {
        if (!open_) return;
        uint16_t ax = 0x3E00;
        asm volatile("int $0x21" : "+a"(ax) : "b"(handle_) : "cc", "memory");
        open_ = false;
    }

    ProbeLog& text(const char* s) {
        while (*s != 0) put(*s++);
        return *this;
    }
    // `s` between brackets, with bytes outside 20h to 7Eh as <XX>.
    ProbeLog& quoted(const char* s) {
        put('[');
        while (*s != 0) byte(static_cast<uint8_t>(*s++));
        put(']');
        return *this;
    }
    ProbeLog& quoted_far(platform::FarPtr s) {
        put('[');
        for (uint8_t b = platform::far_get(s); b != 0; b = platform::far_get(s)) {
            byte(b);
            s = platform::far_add(s, 1);
        }
        put(']');
        return *this;
    }
    // `count` bytes from `s` between brackets, NULs included.
    ProbeLog& bytes(platform::FarPtr s, uint16_t count) {
        put('[');
        for (uint16_t i = 0; i < count; ++i) byte(platform::far_get(platform::far_add(s, i)));
        put(']');
        return *this;
    }
    ProbeLog& byte(uint8_t b) {
        if (b >= 0x20 && b < 0x7F && b != '<') {
            put(static_cast<char>(b));
        } else {
            put('<');
            hex(b, 2);
            put('>');
        }
        return *this;
    }
    ProbeLog& hex(uint16_t value, int digits) {
        for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
            put("0123456789ABCDEF"[(value >> shift) & 15]);
        }
        return *this;
    }
    ProbeLog& number(uint16_t value) {
        char digits[5];
        int count = 0;
        do {
            digits[count++] = static_cast<char>('0' + value % 10);
            value = static_cast<uint16_t>(value / 10);
        } while (value != 0);
        while (count > 0) put(digits[--count]);
        return *this;
    }

    void end_line() {
        put('\r');
        put('\n');
        flush();
    }

  private:
    void put(char c) {
        if (length_ == sizeof line_) flush();
        line_[length_++] = c;
    }
    void flush() {
        if (open_ && length_ != 0) {
            uint16_t ax = 0x4000;
            uint16_t count = length_;
            const char* data = line_;
            asm volatile("int $0x21"
                         : "+a"(ax), "+c"(count), "+d"(data)
                         : "b"(handle_)
                         : "cc", "memory");
        }
        length_ = 0;
    }

    uint16_t handle_ = 0;
    bool open_ = false;
    uint16_t length_ = 0;
    char line_[128] = {};
};

}  // namespace probe
