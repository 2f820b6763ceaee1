// SPDX-License-Identifier: GPL-2.0-or-later
// ZIP archives for the tests, written after PKWARE's APPNOTE: local headers,
// the members' data (stored, or deflated by zlib), the central directory and
// its end record. A program part may go in front, its bytes counted in the
// offsets as `zip -A` leaves them.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace unpack_tests {

using Bytes = std::vector<uint8_t>;

inline Bytes bytes_of(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

inline Bytes raw_deflate(const Bytes& data) {
    z_stream stream{};
    if (deflateInit2(&stream, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2");
    }
    Bytes out(deflateBound(&stream, data.size()) + 16);
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    if (deflate(&stream, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

struct Member {
    std::string name;
    Bytes data;
    bool deflated = true;
    uint16_t time = 0x6000;  // 12:00:00
    uint16_t date = 0x16C1;  // 1991-06-01
};

class ZipBuilder {
  public:
    explicit ZipBuilder(Bytes program = {}) : out_(std::move(program)) {}

    ZipBuilder& add(const Member& member) {
        members_.push_back(member);
        return *this;
    }

    Bytes build() {
        Bytes directory;
        for (const Member& member : members_) {
            const uint32_t offset = static_cast<uint32_t>(out_.size());
            const Bytes stored = member.deflated ? raw_deflate(member.data) : member.data;
            const uint32_t crc = static_cast<uint32_t>(
                crc32(0, member.data.data(), static_cast<uInt>(member.data.size())));
            header(out_, 0x04034B50, member, crc, stored.size(), false, 0);
            out_.insert(out_.end(), stored.begin(), stored.end());
            header(directory, 0x02014B50, member, crc, stored.size(), true, offset);
        }
        const uint32_t directory_offset = static_cast<uint32_t>(out_.size());
        out_.insert(out_.end(), directory.begin(), directory.end());
        put32(out_, 0x06054B50);
        put16(out_, 0);
        put16(out_, 0);
        put16(out_, static_cast<uint16_t>(members_.size()));
        put16(out_, static_cast<uint16_t>(members_.size()));
        put32(out_, static_cast<uint32_t>(directory.size()));
        put32(out_, directory_offset);
        put16(out_, 0);
        return out_;
    }

  private:
    Bytes out_;
    std::vector<Member> members_;

    static void put16(Bytes& out, uint16_t value) {
        out.push_back(static_cast<uint8_t>(value));
        out.push_back(static_cast<uint8_t>(value >> 8));
    }
    static void put32(Bytes& out, uint32_t value) {
        put16(out, static_cast<uint16_t>(value));
        put16(out, static_cast<uint16_t>(value >> 16));
    }
    static void header(Bytes& out, uint32_t signature, const Member& member, uint32_t crc,
                       size_t stored_size, bool central, uint32_t offset) {
        put32(out, signature);
        if (central) put16(out, 20);  // made by
        put16(out, 20);               // needed to extract
        put16(out, 0);                // flags
        put16(out, member.deflated ? 8 : 0);
        put16(out, member.time);
        put16(out, member.date);
        put32(out, crc);
        put32(out, static_cast<uint32_t>(stored_size));
        put32(out, static_cast<uint32_t>(member.data.size()));
        put16(out, static_cast<uint16_t>(member.name.size()));
        put16(out, 0);  // extra field
        if (central) {
            put16(out, 0);  // comment
            put16(out, 0);  // disk
            put16(out, 0);  // internal attributes
            put32(out, member.name.back() == '/' ? 0x10 : 0);
            put32(out, offset);
        }
        out.insert(out.end(), member.name.begin(), member.name.end());
    }
};

}  // namespace unpack_tests
