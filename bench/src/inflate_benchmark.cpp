// SPDX-License-Identifier: GPL-2.0-or-later
// Inflate and CRC-32 of the archive library against zlib's, over the same
// data in memory.
//   quorlix-bench-inflate [--size=BYTES] [benchmark flags]
// Three inputs of BYTES each (4 MiB by default): text, program-like binary
// data, and random data, which deflate keeps in stored blocks. Each is
// compressed once by zlib at level 6; each inflate benchmark (inflate_ours/
// KIND, inflate_zlib/KIND) decodes that stream into a buffer, and each CRC
// benchmark runs over the decoded text. Before timing, the library's output
// is checked against the data.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <iostream>
#include <memory>
#include <random>
#include <string>

#include "archive/archive.hpp"
#include "memory_streams.hpp"

namespace {

// Words, numbers and line ends with a sprinkle of other bytes: about the
// ratio of a package's text and program files.
std::string sample_data(size_t size) {
    static const char* const words[] = {"install ", "the ", "QUORLIX ", "package ", "files ",
                                        "of ",      "DOS ", "\r\n",     "setup ",   "archive "};
    std::mt19937 generator(14);
    std::string data;
    data.reserve(size + 16);
    while (data.size() < size) {
        data += words[generator() % (sizeof words / sizeof *words)];
        if (generator() % 3 == 0) data += std::to_string(generator() % 100000);
        if (generator() % 11 == 0) data += static_cast<char>(generator());
    }
    data.resize(size);
    return data;
}

// Instructions of one to five bytes from a small set of opcodes, with
// addresses that repeat: about how a DOS program compresses.
std::string binary_data(size_t size) {
    std::mt19937 generator(15);
    std::string data;
    data.reserve(size + 8);
    uint16_t addresses[16] = {};
    for (uint16_t& address : addresses) address = static_cast<uint16_t>(generator());
    while (data.size() < size) {
        data += static_cast<char>(0x50 + generator() % 40);
        const uint32_t kind = generator() % 4;
        if (kind == 1) data += static_cast<char>(generator());
        if (kind >= 2) {
            const uint16_t address = addresses[generator() % 16];
            data += static_cast<char>(address & 0xFF);
            data += static_cast<char>(address >> 8);
        }
        if (kind == 3) data += static_cast<char>(generator() % 8);
    }
    data.resize(size);
    return data;
}

std::string noise_data(size_t size) {
    std::mt19937 generator(16);
    std::string data(size, '\0');
    for (char& byte : data) byte = static_cast<char>(generator());
    return data;
}

class MemorySource : public archive::ByteSource {
  public:
    explicit MemorySource(const std::string& data) : data_(data) {}
    bool read(uint8_t* buffer, uint16_t capacity, uint16_t& count) override {
        const size_t left = data_.size() - position_;
        count = static_cast<uint16_t>(left < capacity ? left : capacity);
        std::memcpy(buffer, data_.data() + position_, count);
        position_ += count;
        return true;
    }

  private:
    const std::string& data_;
    size_t position_ = 0;
};

// Copies into a buffer of the output's size, as zlib's benchmark does.
class BufferSink : public archive::ByteSink {
  public:
    explicit BufferSink(std::string& buffer) : buffer_(buffer) {}
    bool write(const uint8_t* data, uint16_t count) override {
        if (count > buffer_.size() - size_) return false;
        std::memcpy(buffer_.data() + size_, data, count);
        size_ += count;
        return true;
    }
    size_t size() const { return size_; }

  private:
    std::string& buffer_;
    size_t size_ = 0;
};

struct Sample {
    const char* kind;
    std::string data;
    std::string stream;
};

bool inflate_ours(const std::string& stream, std::string& out, archive::InflateState& state) {
    MemorySource source(stream);
    BufferSink sink(out);
    return archive::inflate(state, source, sink) == archive::Result::ok &&
           sink.size() == out.size();
}

bool inflate_zlib(const std::string& stream, std::string& out) {
    z_stream z{};
    inflateInit2(&z, -15);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
    z.avail_in = static_cast<uInt>(stream.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int result = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    return result == Z_STREAM_END && z.avail_out == 0;
}

// CRC-32 with a table of 256 entries, a byte a lookup: the larger choice
// the library did not take, measured beside it.
uint32_t crc32_byte_table(uint32_t crc, const uint8_t* data, size_t length) {
    static const auto table = [] {
        std::unique_ptr<uint32_t[]> entries(new uint32_t[256]);
        for (uint32_t value = 0; value < 256; ++value) {
            uint32_t c = value;
            for (int bit = 0; bit < 8; ++bit) c = (c & 1u) != 0 ? (c >> 1) ^ 0xEDB88320u : c >> 1;
            entries[value] = c;
        }
        return entries;
    }();
    crc = ~crc;
    for (size_t i = 0; i < length; ++i) crc = (crc >> 8) ^ table[(crc ^ data[i]) & 0xFFu];
    return ~crc;
}

void register_inflate(const Sample& sample) {
    const int64_t size = static_cast<int64_t>(sample.data.size());
    const std::string kind = sample.kind;
    benchmark::RegisterBenchmark(("inflate_ours/" + kind).c_str(),
                                 [&sample, size](benchmark::State& state) {
                                     auto inflater = std::make_unique<archive::InflateState>();
                                     std::string out(sample.data.size(), '\0');
                                     for (auto _ : state) {
                                         if (!inflate_ours(sample.stream, out, *inflater)) {
                                             state.SkipWithError("inflate failed");
                                         }
                                         benchmark::DoNotOptimize(out.data());
                                     }
                                     state.SetBytesProcessed(state.iterations() * size);
                                 });
    benchmark::RegisterBenchmark(("inflate_zlib/" + kind).c_str(),
                                 [&sample, size](benchmark::State& state) {
                                     std::string out(sample.data.size(), '\0');
                                     for (auto _ : state) {
                                         if (!inflate_zlib(sample.stream, out)) {
                                             state.SkipWithError("zlib's inflate failed");
                                         }
                                         benchmark::DoNotOptimize(out.data());
                                     }
                                     state.SetBytesProcessed(state.iterations() * size);
                                 });
}

void register_crc(const Sample& sample) {
    const int64_t size = static_cast<int64_t>(sample.data.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(sample.data.data());
    benchmark::RegisterBenchmark("crc32_ours", [bytes, size](benchmark::State& state) {
        for (auto _ : state) {
            benchmark::DoNotOptimize(archive::crc32(0, bytes, static_cast<uint32_t>(size)));
        }
        state.SetBytesProcessed(state.iterations() * size);
    });
    benchmark::RegisterBenchmark("crc32_byte_table", [bytes, size](benchmark::State& state) {
        for (auto _ : state) benchmark::DoNotOptimize(crc32_byte_table(0, bytes, size));
        state.SetBytesProcessed(state.iterations() * size);
    });
    benchmark::RegisterBenchmark("crc32_zlib", [bytes, size](benchmark::State& state) {
        for (auto _ : state) {
            benchmark::DoNotOptimize(::crc32(0, bytes, static_cast<uInt>(size)));
        }
        state.SetBytesProcessed(state.iterations() * size);
    });
}

}  // namespace

int main(int argc, char** argv) {
    size_t size = 4u << 20;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--size=", 7) == 0) size = std::stoul(argv[i] + 7);
    }
    benchmark::Initialize(&argc, argv);
    static Sample samples[] = {{"text", sample_data(size), {}},
                               {"binary", binary_data(size), {}},
                               {"stored", noise_data(size), {}}};
    // The same result from both before any time is taken.
    auto state = std::make_unique<archive::InflateState>();
    for (Sample& sample : samples) {
        sample.stream = archive_testing::zlib_deflate(sample.data, 6);
        std::string out(size, '\0');
        const auto* bytes = reinterpret_cast<const uint8_t*>(sample.data.data());
        if (!inflate_ours(sample.stream, out, *state) || out != sample.data ||
            archive::crc32(0, bytes, static_cast<uint32_t>(size)) !=
                ::crc32(0, bytes, static_cast<uInt>(size))) {
            std::cerr << "quorlix-bench-inflate: the library's result differs from zlib's ("
                      << sample.kind << ")\n";
            return 1;
        }
        register_inflate(sample);
    }
    register_crc(samples[0]);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
