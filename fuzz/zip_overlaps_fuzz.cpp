// SPDX-License-Identifier: GPL-2.0-or-later
// Members placed where the input says, over data the input gives: local
// headers that may lie inside other members' data or on top of each other.
// A member the reader extracts shares no byte with any other member's header
// and data nor with the directory, so the bytes extracted in all never
// exceed the archive's.
#include <memory>
#include <string>
#include <vector>

#include "archive/archive.hpp"
#include "fuzz_support.hpp"
#include "memory_streams.hpp"
#include "zip_writer.hpp"

namespace {

using archive_testing::put16;
using archive_testing::put32;

constexpr size_t name_length = 6;  // "Fk.TXT"
constexpr size_t header_size = 30 + name_length;

struct Placed {
    uint32_t offset;
    uint32_t size;
    uint32_t crc;
};

std::string header_at(size_t k, const Placed& member) {
    std::string header;
    put32(header, 0x04034B50);
    put16(header, 20);
    put16(header, 0);  // flags
    put16(header, 0);  // stored
    put32(header, 0);  // time and date
    put32(header, member.crc);
    put32(header, member.size);
    put32(header, member.size);
    put16(header, name_length);
    put16(header, 0);
    return header + "F" + std::to_string(k) + ".TXT";
}

// The archive: the area with every header written at its place and its CRC
// taken over the bytes behind it, then the directory and its end record.
std::string build(std::string area, std::vector<Placed>& members) {
    for (size_t k = 0; k < members.size(); ++k)
        area.replace(members[k].offset, header_size, header_at(k, members[k]));
    for (size_t k = members.size(); k-- > 0;) {
        Placed& member = members[k];
        member.crc = archive_testing::crc_of(area.substr(member.offset + header_size, member.size));
        area.replace(member.offset, header_size, header_at(k, member));
    }
    std::string directory;
    for (size_t k = 0; k < members.size(); ++k) {
        const std::string local = header_at(k, members[k]);
        put32(directory, 0x02014B50);
        put16(directory, 20);
        directory += local.substr(4, 26);
        put16(directory, 0);  // comment
        put32(directory, 0);  // disk, internal attributes
        put32(directory, 0x20);
        put32(directory, members[k].offset);
        directory += local.substr(30);
    }
    std::string out = area + directory;
    put32(out, 0x06054B50);
    put32(out, 0);
    put16(out, static_cast<uint16_t>(members.size()));
    put16(out, static_cast<uint16_t>(members.size()));
    put32(out, static_cast<uint32_t>(directory.size()));
    put32(out, static_cast<uint32_t>(area.size()));
    put16(out, 0);
    return out;
}

bool overlap(uint32_t a_start, uint32_t a_end, uint32_t b_start, uint32_t b_end) {
    return a_start < b_end && b_start < a_end;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    static const auto state = std::make_unique<archive::InflateState>();
    if (size < 1) return 0;
    const size_t count = 1 + input[0] % 8;
    if (size < 1 + count * 4) return 0;
    const uint8_t* placing = input + 1;
    std::string area(reinterpret_cast<const char*>(placing + count * 4), size - 1 - count * 4);
    if (area.size() < header_size) area.resize(header_size);
    std::vector<Placed> members;
    for (size_t k = 0; k < count; ++k) {
        const uint8_t* p = placing + k * 4;
        const auto offset =
            static_cast<uint32_t>((p[0] | p[1] << 8) % (area.size() - header_size + 1));
        const auto room = static_cast<uint32_t>(area.size() - offset - header_size);
        const auto length = static_cast<uint32_t>((p[2] | p[3] << 8) % (room + 1));
        members.push_back({offset, length, 0});
    }
    archive_testing::StringFile file(build(area, members));
    archive::ZipArchive zip{};
    FUZZ_CHECK(archive::open_archive(zip, file) == archive::Result::ok);
    size_t extracted = 0;
    for (size_t k = 0; zip.entries_left != 0; ++k) {
        archive::ZipEntry entry{};
        FUZZ_CHECK(archive::next_entry(zip, entry) == archive::Result::ok);
        archive_testing::StringSink sink;
        if (archive::extract(zip, entry, *state, sink) != archive::Result::ok) continue;
        const Placed& member = members[k];
        const uint32_t end = member.offset + header_size + member.size;
        FUZZ_CHECK(end <= area.size());
        for (size_t j = 0; j < members.size(); ++j) {
            // At least the other member's fixed header and its data.
            const uint32_t other_end = members[j].offset + 30 + members[j].size;
            FUZZ_CHECK(j == k || !overlap(member.offset, end, members[j].offset, other_end));
        }
        extracted += sink.text.size();
    }
    FUZZ_CHECK(extracted <= area.size());
    FUZZ_CHECK(!file.out_of_range_read);
    return 0;
}
