// SPDX-License-Identifier: GPL-2.0-or-later
// Inflate over arbitrary bytes beside zlib's raw inflate: both must reach
// the same verdict (ok, corrupt or truncated) and give the same output, and
// the sink never gets more than a window's worth at a time.
#include <memory>

#include "archive/archive.hpp"
#include "fuzz_support.hpp"
#include "memory_streams.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    static const auto state = std::make_unique<archive::InflateState>();
    const std::string stream(reinterpret_cast<const char*>(input), size);
    // The first byte's low bits pick how many bytes the source hands out a
    // call, so that refills fall everywhere in the stream.
    const uint16_t piece = size == 0 ? 512 : static_cast<uint16_t>(1 + (input[0] & 0x3F) * 8);
    archive_testing::StringSource source(stream, piece);
    archive_testing::StringSink sink;
    const archive::Result result = archive::inflate(*state, source, sink);
    const archive_testing::ZlibInflate zlib = archive_testing::zlib_inflate(stream);

    FUZZ_CHECK(result == zlib.result);
    FUZZ_CHECK(sink.text == zlib.output);
    FUZZ_CHECK(state->total_out == sink.text.size());
    FUZZ_CHECK(!sink.oversized_write);
    return 0;
}
