// SPDX-License-Identifier: GPL-2.0-or-later
// Writing small ZIP archives field by field, after PKWARE's APPNOTE, so that
// tests can damage any field of any record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/archive.hpp"
#include "memory_streams.hpp"

namespace archive_testing {

// Builds a ZIP archive in memory and records where each of its records begins. write_zip turns a
// list of recipes into bytes with put16 and put32, which append little-endian values. It gathers
// the central directory in a string of its own while the members are written, then appends it and
// the end record. A test adds a constant from the field namespace to a recorded offset and
// overwrites that place with set16 or set32, which leaves the length and all other offsets
// unchanged.
inline void put16(std::string& out, uint16_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8);
}

// The low half goes first, so 0x04034B50 comes out as the bytes 50 4B 03 04, "PK" and then 3 and
// 4.
inline void put32(std::string& out, uint32_t value) {
    put16(out, static_cast<uint16_t>(value & 0xFFFF));
    put16(out, static_cast<uint16_t>(value >> 16));
}

// Overwrites a field of `bytes` (a string or a vector of bytes) at `at`.
template <typename Bytes>
void set16(Bytes& bytes, size_t at, uint16_t value) {
    using Byte = typename Bytes::value_type;
    // There is no bounds check: both at and at + 1 must lie inside bytes.
    bytes[at] = static_cast<Byte>(value & 0xFF);
    bytes[at + 1] = static_cast<Byte>(value >> 8);
}

template <typename Bytes>
void set32(Bytes& bytes, size_t at, uint32_t value) {
    set16(bytes, at, static_cast<uint16_t>(value & 0xFFFF));
    set16(bytes, at + 2, static_cast<uint16_t>(value >> 16));
}

inline uint32_t crc_of(const std::string& data) {
    return archive::crc32(0, reinterpret_cast<const uint8_t*>(data.data()),
                          static_cast<uint32_t>(data.size()));
}

// The name must not be empty, because write_zip looks at its last character.
struct MemberRecipe {
    std::string name;
    std::string data;
    uint16_t method = 8;
    bool data_descriptor = false;
    bool descriptor_signature = true;
    // The hour sits above bit 11: 12 << 11 is 0x6000. The date is (2026 - 1980) << 9 | 1 << 5 | 1.
    uint16_t time = 0x6000;  // 12:00:00
    uint16_t date = 0x5C21;  // 2026-01-01
    int level = 6;           // of deflate
};

// Where each record of a written archive begins.
struct WrittenZip {
    std::string bytes;
    std::vector<size_t> local_headers;
    std::vector<size_t> central_entries;
    size_t end_record = 0;
};

// Offsets inside the records, after the APPNOTE.
namespace field {
inline constexpr size_t local_flags = 6, local_method = 8, local_crc = 14, local_compressed = 18,
                        local_size = 22, local_name_length = 26;
// A central entry has two version fields where a local header has one, so the fields they share
// lie two bytes further on.
inline constexpr size_t central_flags = 8, central_method = 10, central_crc = 16,
                        central_compressed = 20, central_size = 24, central_name_length = 28,
                        central_local_offset = 42, central_name = 46;
// end_comment is the comment's length field; its text starts at 22.
inline constexpr size_t end_disk = 4, end_entries_on_disk = 8, end_entries = 10,
                        end_directory_size = 12, end_directory_offset = 16, end_comment = 20;
}  // namespace field

// The archive of `members` and `comment`, behind `program` (a
// self-extracting archive's program part, its bytes counted in the offsets
// as `zip -A` leaves them).
inline WrittenZip write_zip(const std::vector<MemberRecipe>& members,
                            const std::string& comment = "", const std::string& program = "") {
    WrittenZip zip;
    zip.bytes = program;
    std::string central;
    for (const MemberRecipe& member : members) {
        // Any method but 8 goes into the headers as given, with the data left uncompressed.
        const std::string stored =
            member.method == 8 ? zlib_deflate(member.data, member.level) : member.data;
        const uint32_t crc = crc_of(member.data);
        const uint16_t flags = member.data_descriptor ? 0x0008 : 0;
        // Taken before the header is appended, and program is already in bytes: behind 5002 bytes
        // of program the first offset is 5002.
        const size_t offset = zip.bytes.size();
        zip.local_headers.push_back(offset);
        auto fixed_fields = [&](std::string& out, bool in_local) {
            put16(out, flags);
            put16(out, member.method);
            put16(out, member.time);
            put16(out, member.date);
            // With a data descriptor the local header holds zeros; the real values follow the data
            // and also stand in the central entry.
            const bool deferred = in_local && member.data_descriptor;
            put32(out, deferred ? 0 : crc);
            put32(out, deferred ? 0 : static_cast<uint32_t>(stored.size()));
            put32(out, deferred ? 0 : static_cast<uint32_t>(member.data.size()));
            put16(out, static_cast<uint16_t>(member.name.size()));
            put16(out, 0);  // extra field
        };
        put32(zip.bytes, 0x04034B50);
        put16(zip.bytes, 20);
        fixed_fields(zip.bytes, true);
        zip.bytes += member.name + stored;
        if (member.data_descriptor) {
            if (member.descriptor_signature) put32(zip.bytes, 0x08074B50);
            put32(zip.bytes, crc);
            put32(zip.bytes, static_cast<uint32_t>(stored.size()));
            put32(zip.bytes, static_cast<uint32_t>(member.data.size()));
        }
        // Relative to the directory for now, since its own position is known only after the last
        // member.
        zip.central_entries.push_back(central.size());
        put32(central, 0x02014B50);
        put16(central, 20);
        put16(central, 20);
        fixed_fields(central, false);
        put16(central, 0);  // comment
        put16(central, 0);  // disk
        put16(central, 0);  // internal attributes
        // A name ending in a slash gets the DOS directory attribute, others the archive attribute.
        put32(central, member.name.back() == '/' ? 0x10 : 0x20);
        put32(central, static_cast<uint32_t>(offset));
        central += member.name;
    }
    const size_t directory_offset = zip.bytes.size();
    // With the directory at 100 and a first name of one byte, the second entry moves from 47 to
    // 147.
    for (size_t& entry : zip.central_entries) entry += directory_offset;
    zip.bytes += central;
    zip.end_record = zip.bytes.size();
    put32(zip.bytes, 0x06054B50);
    put16(zip.bytes, 0);
    put16(zip.bytes, 0);
    put16(zip.bytes, static_cast<uint16_t>(members.size()));
    put16(zip.bytes, static_cast<uint16_t>(members.size()));
    put32(zip.bytes, static_cast<uint32_t>(central.size()));
    put32(zip.bytes, static_cast<uint32_t>(directory_offset));
    put16(zip.bytes, static_cast<uint16_t>(comment.size()));
    zip.bytes += comment;
    return zip;
}

}  // namespace archive_testing
