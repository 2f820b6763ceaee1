// SPDX-License-Identifier: GPL-2.0-or-later
// ZIP archives after PKWARE's APPNOTE: the end of central directory record,
// the central directory entries, and each member's local header and data.
#include "archive/archive.hpp"

namespace archive {
namespace {

constexpr uint32_t end_record_signature = 0x06054B50u;     // "PK\5\6"
constexpr uint32_t central_entry_signature = 0x02014B50u;  // "PK\1\2"
constexpr uint32_t local_header_signature = 0x04034B50u;   // "PK\3\4"
constexpr uint32_t descriptor_signature = 0x08074B50u;     // "PK\7\8"
constexpr uint16_t end_record_size = 22;
constexpr uint16_t central_entry_size = 46;
constexpr uint16_t local_header_size = 30;
constexpr uint16_t max_comment_size = 0xFFFF;

constexpr uint16_t flag_encrypted = 0x0001;
constexpr uint16_t flag_data_descriptor = 0x0008;
constexpr uint16_t method_stored = 0;
constexpr uint16_t method_deflated = 8;

// The fields are little-endian and unaligned. On a little-endian machine a
// copy is one load, which in a DOS program is several bytes shorter than
// assembling the value byte by byte.
template <typename Value>
Value get_le(const uint8_t* p) {
    Value value;
    if constexpr (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__) {
        __builtin_memcpy(&value, p, sizeof value);
    } else {
        value = 0;
        for (uint8_t i = sizeof value; i-- > 0;) value = static_cast<Value>(value << 8 | p[i]);
    }
    return value;
}

uint16_t get16(const uint8_t* p) {
    return get_le<uint16_t>(p);
}

uint32_t get32(const uint8_t* p) {
    return get_le<uint32_t>(p);
}

// True when [offset, offset + length) lies inside the file.
bool fits(const ZipArchive& zip, uint32_t offset, uint32_t length) {
    return offset <= zip.file_size && length <= zip.file_size - offset;
}

// Checks the record whose signature was found at `offset`: it is the end
// record when its comment ends exactly where the file does.
Result try_end_record(ZipArchive& zip, uint32_t offset, bool& found) {
    uint8_t record[end_record_size];
    found = false;
    if (!zip.file->read_at(offset, record, end_record_size)) return Result::read_failed;
    if (get16(record + 20) != zip.file_size - offset - end_record_size) return Result::ok;
    found = true;
    const uint16_t disk = get16(record + 4);
    const uint16_t directory_disk = get16(record + 6);
    const uint16_t entries_on_disk = get16(record + 8);
    const uint16_t entries = get16(record + 10);
    const uint32_t directory_size = get32(record + 12);
    const uint32_t directory_offset = get32(record + 16);
    // All ones mark a value kept in the ZIP64 records instead.
    if (entries == 0xFFFF || directory_size == 0xFFFFFFFFu || directory_offset == 0xFFFFFFFFu) {
        return Result::unsupported;
    }
    if (disk != 0 || directory_disk != 0 || entries_on_disk != entries) return Result::unsupported;
    // The directory ends where this record begins. Where it really starts
    // and where the record says it starts differ by the bytes in front of
    // the archive that its offsets leave out (a program prepended to it
    // without the offsets adjusted); they are added to every offset.
    if (directory_size > offset || directory_offset > offset - directory_size) {
        return Result::corrupt;
    }
    zip.directory_end = offset;
    zip.directory_offset = offset - directory_size;
    zip.base = zip.directory_offset - directory_offset;
    zip.entry_count = entries;
    return Result::ok;
}

// The end record is the last 22 bytes of the file when the archive has no
// comment; a comment of up to 65,535 bytes may follow it. So the signature
// is searched backwards from the last place the record can begin, through
// the scratch buffer a piece at a time, and the first candidate whose
// comment length reaches the end of the file is taken.
Result find_end_record(ZipArchive& zip) {
    if (zip.file_size < end_record_size) return Result::not_an_archive;
    const uint32_t last = zip.file_size - end_record_size;
    const uint32_t lowest = last > max_comment_size ? last - max_comment_size : 0;
    constexpr uint16_t candidates_per_read = sizeof zip.scratch - 3;
    uint32_t high = last;
    for (;;) {
        uint32_t low =
            high - lowest >= candidates_per_read ? high - (candidates_per_read - 1) : lowest;
        const uint16_t span = static_cast<uint16_t>(high - low + 4);
        if (!zip.file->read_at(low, zip.scratch, span)) return Result::read_failed;
        for (uint32_t candidate = high + 1; candidate-- > low;) {
            if (get32(zip.scratch + (candidate - low)) != end_record_signature) continue;
            bool found;
            const Result result = try_end_record(zip, candidate, found);
            if (found || result != Result::ok) return result;
        }
        if (low == lowest) return Result::not_an_archive;
        high = low - 1;
    }
}

// The member's compressed data, as a stream.
class RegionSource : public ByteSource {
  public:
    RegionSource(ArchiveFile& file, uint32_t offset, uint32_t length)
        : file_(file), offset_(offset), left_(length) {}

    bool read(uint8_t* buffer, uint16_t capacity, uint16_t& count) override {
        count = left_ < capacity ? static_cast<uint16_t>(left_) : capacity;
        if (count == 0) return true;
        if (!file_.read_at(offset_, buffer, count)) {
            count = 0;
            return false;
        }
        offset_ += count;
        left_ -= count;
        return true;
    }

  private:
    ArchiveFile& file_;
    uint32_t offset_;
    uint32_t left_;
};

// Passes data on to the caller's sink while counting it and computing its
// CRC; refuses data past the member's stored size.
class CheckedSink : public ByteSink {
  public:
    CheckedSink(ByteSink& sink, uint32_t limit) : sink_(sink), limit_(limit) {}

    bool write(const uint8_t* data, uint16_t count) override {
        if (count > limit_ - written_) {
            too_long_ = true;
            return false;
        }
        crc_ = crc32(crc_, data, count);
        written_ += count;
        return sink_.write(data, count);
    }

    uint32_t written() const { return written_; }
    uint32_t crc() const { return crc_; }
    bool too_long() const { return too_long_; }

  private:
    ByteSink& sink_;
    uint32_t limit_;
    uint32_t written_ = 0;
    uint32_t crc_ = 0;
    bool too_long_ = false;
};

Result copy_stored(ArchiveFile& file, uint32_t offset, uint32_t length, InflateState& state,
                   CheckedSink& sink) {
    while (length != 0) {
        const uint16_t count = length < window_size ? static_cast<uint16_t>(length) : window_size;
        if (!file.read_at(offset, state.window, count)) return Result::read_failed;
        if (!sink.write(state.window, count)) {
            return sink.too_long() ? Result::size_mismatch : Result::write_failed;
        }
        offset += count;
        length -= count;
    }
    return Result::ok;
}

Result inflate_member(ArchiveFile& file, uint32_t offset, uint32_t length, InflateState& state,
                      CheckedSink& sink) {
    RegionSource source(file, offset, length);
    const Result result = inflate(state, source, sink);
    // The file holds all of the stored compressed size, so a stream that
    // runs past it is corrupt, not cut short.
    if (result == Result::truncated) return Result::corrupt;
    if (result == Result::write_failed && sink.too_long()) return Result::size_mismatch;
    return result;
}

// Whether the local header's extra field holds a ZIP64 record (tag 0001h):
// then the data descriptor gives the sizes in eight bytes each. zip writes
// one for a member whose size it cannot know in advance, such as one read
// from standard input.
Result has_zip64_record(ZipArchive& zip, uint32_t offset, uint16_t length, bool& found) {
    found = false;
    uint8_t header[4];
    while (length >= sizeof header) {
        if (!zip.file->read_at(offset, header, sizeof header)) return Result::read_failed;
        if (get16(header) == 0x0001) {
            found = true;
            return Result::ok;
        }
        const uint32_t record = sizeof header + static_cast<uint32_t>(get16(header + 2));
        if (record > length) return Result::corrupt;
        offset += record;
        length = static_cast<uint16_t>(length - record);
    }
    return Result::ok;
}

// The local header must describe the member as its central entry does;
// sets `data_offset` to where the member's data begins and `zip64_record`
// when its extra field holds a ZIP64 record. Its CRC and sizes are checked
// unless they follow the data in a descriptor.
Result check_local_header(ZipArchive& zip, const ZipEntry& entry, uint32_t& data_offset,
                          bool& zip64_record) {
    const uint32_t offset = entry.local_header_offset;
    if (!fits(zip, offset, local_header_size)) return Result::truncated;
    uint8_t* header = zip.scratch;
    if (!zip.file->read_at(offset, header, local_header_size)) return Result::read_failed;
    if (get32(header) != local_header_signature) return Result::corrupt;
    const uint16_t flags = get16(header + 6);
    if (get16(header + 8) != entry.method || (flags & flag_encrypted) != 0) return Result::corrupt;
    if ((flags & flag_data_descriptor) == 0 &&
        (get32(header + 14) != entry.crc32 || get32(header + 18) != entry.compressed_size ||
         get32(header + 22) != entry.uncompressed_size)) {
        return Result::corrupt;
    }
    const uint16_t name_length = get16(header + 26);
    const uint16_t extra_length = get16(header + 28);
    const uint32_t name_offset = offset + local_header_size;
    if (!fits(zip, name_offset, static_cast<uint32_t>(name_length) + extra_length)) {
        return Result::truncated;
    }
    // The name was read whole from the central entry when it fits there.
    uint16_t stored = 0;
    while (stored < zip_name_capacity - 1 && entry.name[stored] != 0) ++stored;
    if (name_length != stored || name_length > sizeof zip.scratch) return Result::corrupt;
    if (!zip.file->read_at(name_offset, zip.scratch, name_length)) return Result::read_failed;
    for (uint16_t i = 0; i < name_length; ++i) {
        if (zip.scratch[i] != static_cast<uint8_t>(entry.name[i])) return Result::corrupt;
    }
    data_offset = name_offset + name_length + extra_length;
    return has_zip64_record(zip, name_offset + name_length, extra_length, zip64_record);
}

// A data descriptor after the data repeats the CRC and the sizes, with or
// without a signature in front; the sizes take four bytes each, or eight
// after a ZIP64 record.
Result check_data_descriptor(ZipArchive& zip, const ZipEntry& entry, uint32_t offset,
                             bool wide_sizes) {
    const uint16_t plain_size = wide_sizes ? 20 : 12;
    const uint16_t size =
        fits(zip, offset, plain_size + 4u) ? static_cast<uint16_t>(plain_size + 4) : plain_size;
    if (!fits(zip, offset, size)) return Result::truncated;
    uint8_t* descriptor = zip.scratch;
    if (!zip.file->read_at(offset, descriptor, size)) return Result::read_failed;
    if (get32(descriptor) == descriptor_signature && size > plain_size &&
        get32(descriptor + 4) == entry.crc32) {
        descriptor += 4;
    }
    const uint8_t step = wide_sizes ? 8 : 4;
    const uint8_t* compressed = descriptor + 4;
    const uint8_t* uncompressed = compressed + step;
    bool matches = get32(descriptor) == entry.crc32 && get32(compressed) == entry.compressed_size &&
                   get32(uncompressed) == entry.uncompressed_size;
    if (wide_sizes) matches = matches && get32(compressed + 4) == 0 && get32(uncompressed + 4) == 0;
    return matches ? Result::ok : Result::corrupt;
}

// Reads the fixed part of the central entry at `offset` into the scratch
// buffer and checks that the whole entry lies inside the directory.
Result read_entry_header(ZipArchive& zip, uint32_t offset) {
    if (zip.entries_left == 0) return Result::corrupt;
    if (zip.directory_end - offset < central_entry_size) return Result::corrupt;
    const uint8_t* fields = zip.scratch;
    if (!zip.file->read_at(offset, zip.scratch, central_entry_size)) return Result::read_failed;
    if (get32(fields) != central_entry_signature) return Result::corrupt;
    const uint32_t variable_length =
        static_cast<uint32_t>(get16(fields + 28)) + get16(fields + 30) + get16(fields + 32);
    if (zip.directory_end - offset - central_entry_size < variable_length) return Result::corrupt;
    return Result::ok;
}

}  // namespace

Result open_archive(ZipArchive& zip, ArchiveFile& file) {
    zip.file = &file;
    zip.file_size = file.size();
    zip.base = 0;
    zip.directory_offset = 0;
    zip.directory_end = 0;
    zip.entry_count = 0;
    const Result result = find_end_record(zip);
    if (result != Result::ok) zip.entry_count = 0;
    rewind_entries(zip);
    return result;
}

void rewind_entries(ZipArchive& zip) {
    zip.entries_left = zip.entry_count;
    zip.next_entry_offset = zip.directory_offset;
}

Result next_entry(ZipArchive& zip, ZipEntry& entry) {
    entry.name[0] = 0;
    entry.dos_path[0] = 0;
    const uint32_t offset = zip.next_entry_offset;
    const Result located = read_entry_header(zip, offset);
    if (located != Result::ok) {
        // Without this entry's length the next one cannot be found.
        zip.entries_left = 0;
        return located;
    }
    const uint8_t* fields = zip.scratch;
    const uint16_t name_length = get16(fields + 28);
    const uint32_t variable_length =
        static_cast<uint32_t>(name_length) + get16(fields + 30) + get16(fields + 32);

    entry.flags = get16(fields + 8);
    entry.method = get16(fields + 10);
    entry.dos_time = get16(fields + 12);
    entry.dos_date = get16(fields + 14);
    entry.crc32 = get32(fields + 16);
    entry.compressed_size = get32(fields + 20);
    entry.uncompressed_size = get32(fields + 24);
    entry.attributes = static_cast<uint8_t>(get32(fields + 38) & 0xFFu);
    const uint32_t local_offset = get32(fields + 42);
    entry.local_header_offset = local_offset + zip.base;
    entry.is_directory = false;
    zip.next_entry_offset = offset + central_entry_size + variable_length;
    --zip.entries_left;
    if (local_offset > zip.file_size - zip.base) return Result::corrupt;
    if (entry.compressed_size == 0xFFFFFFFFu || entry.uncompressed_size == 0xFFFFFFFFu ||
        local_offset == 0xFFFFFFFFu) {
        return Result::unsupported;
    }

    const uint16_t kept = name_length < zip_name_capacity ? name_length : zip_name_capacity - 1;
    if (!zip.file->read_at(offset + central_entry_size, reinterpret_cast<uint8_t*>(entry.name),
                           kept)) {
        entry.name[0] = 0;
        return Result::read_failed;
    }
    entry.name[kept] = 0;
    if (kept != name_length) return Result::bad_name;
    return dos_path_from_name(entry.name, name_length, entry.dos_path, dos_path_capacity,
                              entry.is_directory);
}

Result extract(ZipArchive& zip, const ZipEntry& entry, InflateState& state, ByteSink& sink) {
    if ((entry.flags & flag_encrypted) != 0) return Result::unsupported;
    if (entry.method != method_stored && entry.method != method_deflated) {
        return Result::unsupported_method;
    }
    if (entry.method == method_stored && entry.compressed_size != entry.uncompressed_size) {
        return Result::size_mismatch;
    }
    uint32_t data_offset = 0;
    bool zip64_record = false;
    Result result = check_local_header(zip, entry, data_offset, zip64_record);
    if (result != Result::ok) return result;
    if (!fits(zip, data_offset, entry.compressed_size)) return Result::truncated;

    CheckedSink checked(sink, entry.uncompressed_size);
    result = entry.method == method_stored
                 ? copy_stored(*zip.file, data_offset, entry.compressed_size, state, checked)
                 : inflate_member(*zip.file, data_offset, entry.compressed_size, state, checked);
    if (result != Result::ok) return result;
    if (checked.written() != entry.uncompressed_size) return Result::size_mismatch;
    if (checked.crc() != entry.crc32) return Result::crc_mismatch;
    if ((entry.flags & flag_data_descriptor) != 0) {
        return check_data_descriptor(zip, entry, data_offset + entry.compressed_size, zip64_record);
    }
    return Result::ok;
}

}  // namespace archive
