// SPDX-License-Identifier: GPL-2.0-or-later
// In-memory sources, sinks and archive files for the archive library's
// tests, and zlib's raw deflate and inflate as the reference.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "archive/archive.hpp"

namespace archive_testing {

// Hands out `data` in pieces of at most `piece` bytes; optionally fails
// once `fail_after` bytes have gone out.
class StringSource : public archive::ByteSource {
  public:
    explicit StringSource(std::string data, uint16_t piece = 512)
        : data_(std::move(data)), piece_(piece) {}

    bool read(uint8_t* buffer, uint16_t capacity, uint16_t& count) override {
        if (position_ >= fail_after) return false;
        const size_t left = data_.size() - position_;
        count = static_cast<uint16_t>(std::min<size_t>({left, capacity, piece_}));
        std::copy_n(data_.data() + position_, count, buffer);
        position_ += count;
        return true;
    }

    size_t fail_after = SIZE_MAX;

  private:
    std::string data_;
    uint16_t piece_;
    size_t position_ = 0;
};

// Collects what it is given; refuses once it holds `capacity` bytes.
class StringSink : public archive::ByteSink {
  public:
    bool write(const uint8_t* data, uint16_t count) override {
        if (count > window_limit) oversized_write = true;
        if (text.size() + count > capacity) return false;
        text.append(reinterpret_cast<const char*>(data), count);
        return true;
    }

    std::string text;
    size_t capacity = SIZE_MAX;
    uint16_t window_limit = archive::window_size;
    bool oversized_write = false;
};

class StringFile : public archive::ArchiveFile {
  public:
    explicit StringFile(std::string contents) : data(std::move(contents)) {}

    uint32_t size() override { return static_cast<uint32_t>(data.size()); }

    bool read_at(uint32_t offset, uint8_t* buffer, uint16_t count) override {
        ++reads;
        if (offset > data.size() || count > data.size() - offset) {
            out_of_range_read = true;
            return false;
        }
        if (fail_reads) return false;
        std::copy_n(data.data() + offset, count, buffer);
        return true;
    }

    std::string data;
    bool fail_reads = false;
    bool out_of_range_read = false;
    size_t reads = 0;
};

// A raw deflate stream (no zlib header) of `data`; `window_bits` from 9 to
// 15 (a window of 512 bytes to 32 KiB).
inline std::string zlib_deflate(const std::string& data, int level,
                                int strategy = Z_DEFAULT_STRATEGY, int memory_level = 8,
                                int window_bits = 15) {
    z_stream stream{};
    if (deflateInit2(&stream, level, Z_DEFLATED, -window_bits, memory_level, strategy) != Z_OK) {
        throw std::runtime_error("deflateInit2 failed");
    }
    std::string out(deflateBound(&stream, data.size()) + 16, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    deflateEnd(&stream);
    if (result != Z_STREAM_END) throw std::runtime_error("deflate did not finish");
    out.resize(stream.total_out);
    return out;
}

// zlib's verdict on a raw deflate stream, in the library's terms: ok,
// corrupt (Z_DATA_ERROR) or truncated (the input ran out first).
struct ZlibInflate {
    archive::Result result;
    std::string output;
};

inline ZlibInflate zlib_inflate(const std::string& data) {
    z_stream stream{};
    if (inflateInit2(&stream, -15) != Z_OK) throw std::runtime_error("inflateInit2 failed");
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    ZlibInflate verdict{archive::Result::truncated, {}};
    char buffer[16384];
    for (;;) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        const int result = inflate(&stream, Z_NO_FLUSH);
        verdict.output.append(buffer, sizeof buffer - stream.avail_out);
        if (result == Z_STREAM_END) {
            verdict.result = archive::Result::ok;
            break;
        }
        if (result == Z_DATA_ERROR) {
            verdict.result = archive::Result::corrupt;
            break;
        }
        if (result == Z_MEM_ERROR) throw std::runtime_error("zlib ran out of memory");
        // Z_BUF_ERROR or Z_OK with no room used: the input is exhausted.
        if (stream.avail_out != 0) break;
    }
    inflateEnd(&stream);
    return verdict;
}

}  // namespace archive_testing
