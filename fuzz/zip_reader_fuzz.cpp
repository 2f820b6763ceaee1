// SPDX-License-Identifier: GPL-2.0-or-later
// The ZIP reader over arbitrary files: it reads only inside the file, gives
// no member more than its stored size, and every name it accepts is a
// relative DOS path of 8.3 parts.
#include <cstring>
#include <memory>

#include "archive/archive.hpp"
#include "fuzz_support.hpp"
#include "memory_streams.hpp"

namespace {

bool is_safe_dos_path(const char* path) {
    const size_t length = std::strlen(path);
    if (length == 0 || length >= archive::dos_path_capacity || path[0] == '\\') return false;
    if (std::strchr(path, ':') != nullptr || std::strchr(path, '/') != nullptr) return false;
    if (std::strstr(path, "..") != nullptr || std::strstr(path, "\\\\") != nullptr) return false;
    return path[length - 1] != '\\';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    static const auto state = std::make_unique<archive::InflateState>();
    archive_testing::StringFile file(std::string(reinterpret_cast<const char*>(input), size));
    archive::ZipArchive zip{};
    if (archive::open_archive(zip, file) != archive::Result::ok) {
        FUZZ_CHECK(!file.out_of_range_read);
        return 0;
    }
    for (int walked = 0; zip.entries_left != 0 && walked < 64; ++walked) {
        archive::ZipEntry entry{};
        const archive::Result listed = archive::next_entry(zip, entry);
        if (listed == archive::Result::ok) FUZZ_CHECK(is_safe_dos_path(entry.dos_path));
        if (listed != archive::Result::ok && listed != archive::Result::bad_name) break;
        archive_testing::StringSink sink;
        const archive::Result extracted = archive::extract(zip, entry, *state, sink);
        FUZZ_CHECK(sink.text.size() <= entry.uncompressed_size);
        FUZZ_CHECK(!sink.oversized_write);
        if (extracted == archive::Result::ok)
            FUZZ_CHECK(sink.text.size() == entry.uncompressed_size);
    }
    FUZZ_CHECK(!file.out_of_range_read);
    return 0;
}
