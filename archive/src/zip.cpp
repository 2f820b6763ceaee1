// SPDX-License-Identifier: GPL-2.0-or-later
// ZIP archives after PKWARE's APPNOTE: the end of central directory record
// (and the ZIP64 one), the central directory entries, and each member's
// local header and data.
#include "archive/archive.hpp"
#include "zip_records.hpp"

namespace archive {
namespace {

using namespace zip_records;

constexpr uint16_t max_comment_size = 0xFFFF;

constexpr uint16_t flag_encrypted = 0x0001;
constexpr uint16_t flag_data_descriptor = 0x0008;
constexpr uint16_t method_stored = 0;
constexpr uint16_t method_deflated = 8;

// True when [offset, offset + length) lies inside the file.
bool fits(const ZipArchive& zip, uint32_t offset, uint32_t length) {
    return offset <= zip.file_size && length <= zip.file_size - offset;
}

// `a + b`, or all ones where the sum would not fit.
uint32_t add_capped(uint32_t a, uint32_t b) {
    return a > 0xFFFFFFFFu - b ? 0xFFFFFFFFu : a + b;
}

// Whether an end record (plain or ZIP64) describes an archive on one disk;
// inlined, as a call of its own would make the DOS programs larger.
template <typename Record>
[[gnu::always_inline]] inline bool on_one_disk(const Record& record) {
    return record.disk() == 0 && record.directory_disk() == 0 &&
           record.entries_on_disk() == record.entries();
}

// The directory geometry as the end records give it.
struct Geometry {
    uint32_t entries;
    uint32_t directory_size;
    uint32_t directory_offset;
    uint32_t directory_end;  // where it really ends in the file
};

// A ZIP64 end record for the locator right before the end record at
// `offset`, when there is one: the ZIP64 record ends where the locator
// begins, and that is where the directory ends. Its values replace the end
// record's (zip writes one when it streams a member of unknown size).
Result read_zip64_records(ZipArchive& zip, uint32_t offset, Geometry& geometry) {
    if (offset < Zip64Locator::size + Zip64EndRecord::size) return Result::ok;
    const uint32_t locator_offset = offset - Zip64Locator::size;
    if (!zip.file->read_at(locator_offset, zip.scratch, Zip64Locator::size)) {
        return Result::read_failed;
    }
    const Zip64Locator locator(zip.scratch);
    if (locator.signature() != Zip64Locator::magic) return Result::ok;
    if (locator.record_disk() != 0 || locator.disk_count() > 1) return Result::unsupported;
    const uint32_t record_offset = locator_offset - Zip64EndRecord::size;
    if (!zip.file->read_at(record_offset, zip.scratch, Zip64EndRecord::size)) {
        return Result::read_failed;
    }
    const Zip64EndRecord record(zip.scratch);
    if (record.signature() != Zip64EndRecord::magic || !record.record_size_fits() ||
        record.record_size() != Zip64EndRecord::size_field_of_plain_record) {
        return Result::corrupt;
    }
    if (!on_one_disk(record)) return Result::unsupported;
    if (!record.fits() || record.entries() > 0xFFFF) return Result::too_large;
    geometry.entries = record.entries();
    geometry.directory_size = record.directory_size();
    geometry.directory_offset = record.directory_offset();
    geometry.directory_end = record_offset;
    return Result::ok;
}

// Checks the record whose signature was found at `offset`: it is the end
// record when its comment ends exactly where the file does.
Result try_end_record(ZipArchive& zip, uint32_t offset, bool& found) {
    found = false;
    uint8_t bytes[EndRecord::size];
    if (!zip.file->read_at(offset, bytes, EndRecord::size)) return Result::read_failed;
    const EndRecord record(bytes);
    if (record.comment_length() != zip.file_size - offset - EndRecord::size) return Result::ok;
    found = true;
    if (!on_one_disk(record)) return Result::unsupported;
    Geometry geometry{record.entries(), record.directory_size(), record.directory_offset(), offset};
    const Result zip64 = read_zip64_records(zip, offset, geometry);
    if (zip64 != Result::ok) return zip64;
    // Where the directory really starts and where the records say it starts
    // differ by the bytes in front of the archive that its offsets leave out
    // (a program prepended to it without the offsets adjusted); they are
    // added to every offset.
    const uint32_t end = geometry.directory_end;
    if (geometry.directory_size > end ||
        geometry.directory_offset > end - geometry.directory_size) {
        return Result::corrupt;
    }
    zip.directory_end = end;
    zip.directory_offset = end - geometry.directory_size;
    zip.base = zip.directory_offset - geometry.directory_offset;
    zip.entry_count = static_cast<uint16_t>(geometry.entries);
    return Result::ok;
}

// The end record is the last 22 bytes of the file when the archive has no
// comment; a comment of up to 65,535 bytes may follow it. So the signature
// is searched backwards from the last place the record can begin, through
// the scratch buffer a piece at a time, and the first candidate whose
// comment length reaches the end of the file is taken.
Result find_end_record(ZipArchive& zip) {
    if (zip.file_size < EndRecord::size) return Result::not_an_archive;
    const uint32_t last = zip.file_size - EndRecord::size;
    const uint32_t lowest = last > max_comment_size ? last - max_comment_size : 0;
    constexpr uint16_t candidates_per_read = sizeof zip.scratch - 3;
    uint32_t high = last;
    for (;;) {
        uint32_t low =
            high - lowest >= candidates_per_read ? high - (candidates_per_read - 1) : lowest;
        const uint16_t span = static_cast<uint16_t>(high - low + 4);
        if (!zip.file->read_at(low, zip.scratch, span)) return Result::read_failed;
        for (uint32_t candidate = high + 1; candidate-- > low;) {
            if (get32(zip.scratch + (candidate - low)) != EndRecord::magic) continue;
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

// Finds the ZIP64 record (tag 0001h) in the extra field at `offset` of
// `length` bytes: `data` is where its data begins (0 when there is none)
// and `size` how long it is.
Result find_zip64_record(ZipArchive& zip, uint32_t offset, uint16_t length, uint32_t& data,
                         uint16_t& size) {
    data = 0;
    size = 0;
    uint8_t bytes[ExtraRecord::size];
    while (length >= ExtraRecord::size) {
        if (!zip.file->read_at(offset, bytes, ExtraRecord::size)) return Result::read_failed;
        const ExtraRecord record(bytes);
        const uint32_t whole = ExtraRecord::size + static_cast<uint32_t>(record.data_size());
        if (whole > length) return Result::corrupt;
        if (record.tag() == ExtraRecord::zip64_tag) {
            data = offset + ExtraRecord::size;
            size = record.data_size();
            return Result::ok;
        }
        offset += whole;
        length = static_cast<uint16_t>(length - whole);
    }
    return Result::ok;
}

// Replaces each of `values` that is all ones by the next eight-byte value of
// the ZIP64 record in the extra field at `offset`, which holds one for each
// of them, in order; too_large when one needs more than 32 bits.
struct Zip64Values {
    uint32_t* values[3];
    uint8_t count;
};

Result take_zip64_values(ZipArchive& zip, uint32_t offset, uint16_t length,
                         const Zip64Values& wanted) {
    uint16_t marked = 0;
    for (uint8_t i = 0; i < wanted.count; ++i) marked += *wanted.values[i] == in_zip64_32 ? 8 : 0;
    if (marked == 0) return Result::ok;
    uint32_t data = 0;
    uint16_t size = 0;
    const Result found = find_zip64_record(zip, offset, length, data, size);
    if (found != Result::ok) return found;
    if (data == 0 || size < marked) return Result::corrupt;
    uint8_t wide[8];
    for (uint8_t i = 0; i < wanted.count; ++i) {
        uint32_t* value = wanted.values[i];
        if (*value != in_zip64_32) continue;
        if (!zip.file->read_at(data, wide, sizeof wide)) return Result::read_failed;
        if (!fits32(wide)) return Result::too_large;
        *value = get32(wide);
        data += sizeof wide;
    }
    return Result::ok;
}

// The local header must describe the member as its central entry does;
// sets `data_offset` to where the member's data begins and `zip64_record`
// when its extra field holds a ZIP64 record. Its CRC and sizes are checked
// unless they follow the data in a descriptor; sizes of all ones are those
// of the ZIP64 record, which in a local header holds both, uncompressed
// first.
Result check_local_header(ZipArchive& zip, const ZipEntry& entry, uint32_t& data_offset,
                          bool& zip64_record) {
    const uint32_t offset = entry.local_header_offset;
    if (!fits(zip, offset, LocalHeader::size)) return Result::truncated;
    if (!zip.file->read_at(offset, zip.scratch, LocalHeader::size)) return Result::read_failed;
    const LocalHeader header(zip.scratch);
    if (header.signature() != LocalHeader::magic) return Result::corrupt;
    const uint16_t flags = header.flags();
    if (header.method() != entry.method || (flags & flag_encrypted) != 0) return Result::corrupt;
    const uint32_t crc = header.crc();
    uint32_t uncompressed = header.uncompressed_size();
    uint32_t compressed = header.compressed_size();
    const uint16_t name_length = header.name_length();
    const uint16_t extra_length = header.extra_length();
    const uint32_t name_offset = offset + LocalHeader::size;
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
    const uint32_t extra_offset = name_offset + name_length;
    data_offset = extra_offset + extra_length;
    uint32_t record = 0;
    uint16_t record_size = 0;
    Result result = find_zip64_record(zip, extra_offset, extra_length, record, record_size);
    zip64_record = record != 0;
    if (result != Result::ok || (flags & flag_data_descriptor) != 0) return result;
    if (uncompressed == in_zip64_32 || compressed == in_zip64_32) {
        uncompressed = compressed = in_zip64_32;
        result = take_zip64_values(zip, extra_offset, extra_length,
                                   {{&uncompressed, &compressed, nullptr}, 2});
        if (result != Result::ok) return result;
    }
    const bool same = crc == entry.crc32 && compressed == entry.compressed_size &&
                      uncompressed == entry.uncompressed_size;
    return same ? Result::ok : Result::corrupt;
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
    if (get32(descriptor) == descriptor_magic && size > plain_size &&
        get32(descriptor + 4) == entry.crc32) {
        descriptor += 4;
    }
    const uint8_t step = wide_sizes ? 8 : 4;
    const uint8_t* compressed = descriptor + 4;
    const uint8_t* uncompressed = compressed + step;
    bool matches = get32(descriptor) == entry.crc32 && get32(compressed) == entry.compressed_size &&
                   get32(uncompressed) == entry.uncompressed_size;
    if (wide_sizes) matches = matches && fits32(compressed) && fits32(uncompressed);
    return matches ? Result::ok : Result::corrupt;
}

// Reads the fixed part of the central entry at `offset` into `bytes` and
// checks that the whole entry lies inside the directory; `next` is where
// the entry after it begins.
Result read_entry_header(ZipArchive& zip, uint32_t offset, uint8_t* bytes, uint32_t& next) {
    if (zip.directory_end - offset < CentralEntry::size) return Result::bad_directory;
    if (!zip.file->read_at(offset, bytes, CentralEntry::size)) return Result::read_failed;
    const CentralEntry entry(bytes);
    if (entry.signature() != CentralEntry::magic) return Result::corrupt;
    const uint32_t variable_length = entry.variable_length();
    if (zip.directory_end - offset - CentralEntry::size < variable_length) {
        return Result::bad_directory;
    }
    next = offset + CentralEntry::size + variable_length;
    return Result::ok;
}

// The entries the end record counts follow one another and fill the
// directory exactly.
Result check_directory(ZipArchive& zip) {
    uint32_t offset = zip.directory_offset;
    for (uint16_t left = zip.entry_count; left != 0; --left) {
        const Result result = read_entry_header(zip, offset, zip.scratch, offset);
        if (result != Result::ok) return result;
    }
    return offset == zip.directory_end ? Result::ok : Result::bad_directory;
}

// Where the bytes of the member whose local header is at `start` end: its
// header, name, extra field and `compressed_size` bytes of data (without a
// readable header, as far as the header and the data reach).
uint32_t member_end(ZipArchive& zip, uint32_t start, uint32_t compressed_size) {
    uint32_t end = add_capped(start, LocalHeader::size);
    uint8_t bytes[LocalHeader::size];
    if (fits(zip, start, LocalHeader::size) && zip.file->read_at(start, bytes, sizeof bytes)) {
        const LocalHeader header(bytes);
        if (header.signature() == LocalHeader::magic) {
            end = add_capped(end,
                             static_cast<uint32_t>(header.name_length()) + header.extra_length());
        }
    }
    return add_capped(end, compressed_size);
}

constexpr uint8_t layout_unjudged = 0, layout_apart = 1, layout_mixed = 2;

// Whether every member begins where the one before it in the directory has
// ended, and the last one ends before the directory: then no two share a
// byte. One pass over the directory, so that extracting every member of an
// ordinary archive does not walk the directory once per member.
bool members_apart_in_order(ZipArchive& zip) {
    uint8_t bytes[CentralEntry::size];
    uint32_t offset = zip.directory_offset;
    uint32_t previous_end = 0;
    for (uint16_t left = zip.entry_count; left != 0; --left) {
        uint32_t next = 0;
        if (read_entry_header(zip, offset, bytes, next) != Result::ok) return false;
        const CentralEntry member(bytes);
        uint32_t compressed = member.compressed_size();
        uint32_t uncompressed = member.uncompressed_size();
        uint32_t local_offset = member.local_offset();
        const Zip64Values values{{&uncompressed, &compressed, &local_offset}, 3};
        if (take_zip64_values(zip, offset + CentralEntry::size + member.name_length(),
                              member.extra_length(), values) != Result::ok) {
            return false;
        }
        const uint32_t start = add_capped(local_offset, zip.base);
        if (start < previous_end) return false;
        previous_end = member_end(zip, start, compressed);
        offset = next;
    }
    return previous_end <= zip.directory_offset;
}

// Whether the bytes of `entry`, from its local header to `end`, reach into
// the directory or share a byte with another member's: a member's data read
// again under another name is how a small archive expands without bound.
Result check_overlaps(ZipArchive& zip, const ZipEntry& entry, uint32_t end) {
    if (end > zip.directory_offset) return Result::overlapping;
    if (zip.members_layout == layout_unjudged) {
        zip.members_layout = members_apart_in_order(zip) ? layout_apart : layout_mixed;
    }
    if (zip.members_layout == layout_apart) return Result::ok;
    const uint32_t start = entry.local_header_offset;
    uint8_t bytes[CentralEntry::size];
    uint32_t offset = zip.directory_offset;
    for (uint16_t left = zip.entry_count; left != 0; --left) {
        uint32_t next = 0;
        const Result located = read_entry_header(zip, offset, bytes, next);
        if (located != Result::ok) return located;
        const CentralEntry other(bytes);
        uint32_t compressed = other.compressed_size();
        uint32_t uncompressed = other.uncompressed_size();
        uint32_t local_offset = other.local_offset();
        const Zip64Values values{{&uncompressed, &compressed, &local_offset}, 3};
        // An entry whose values cannot be read is never extracted.
        if (offset != entry.central_offset &&
            take_zip64_values(zip, offset + CentralEntry::size + other.name_length(),
                              other.extra_length(), values) == Result::ok) {
            const uint32_t other_start = add_capped(local_offset, zip.base);
            if (other_start < end && start < member_end(zip, other_start, compressed)) {
                return Result::overlapping;
            }
        }
        offset = next;
    }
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
    zip.members_layout = layout_unjudged;
    Result result = find_end_record(zip);
    if (result == Result::ok) result = check_directory(zip);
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
    uint32_t next = 0;
    const Result located =
        zip.entries_left == 0 ? Result::corrupt : read_entry_header(zip, offset, zip.scratch, next);
    if (located != Result::ok) {
        // Without this entry's length the next one cannot be found.
        zip.entries_left = 0;
        return located;
    }
    const CentralEntry fields(zip.scratch);
    const uint16_t name_length = fields.name_length();
    const uint16_t extra_length = fields.extra_length();
    entry.flags = fields.flags();
    entry.method = fields.method();
    entry.dos_time = fields.time();
    entry.dos_date = fields.date();
    entry.crc32 = fields.crc();
    entry.compressed_size = fields.compressed_size();
    entry.uncompressed_size = fields.uncompressed_size();
    entry.attributes = static_cast<uint8_t>(fields.external_attributes() & 0xFFu);
    uint32_t local_offset = fields.local_offset();
    entry.central_offset = offset;
    entry.is_directory = false;
    zip.next_entry_offset = next;
    --zip.entries_left;

    const uint32_t name_offset = offset + CentralEntry::size;
    const uint16_t kept = name_length < zip_name_capacity ? name_length : zip_name_capacity - 1;
    if (!zip.file->read_at(name_offset, reinterpret_cast<uint8_t*>(entry.name), kept)) {
        entry.name[0] = 0;
        return Result::read_failed;
    }
    entry.name[kept] = 0;
    const Zip64Values values{{&entry.uncompressed_size, &entry.compressed_size, &local_offset}, 3};
    const Result wide = take_zip64_values(zip, name_offset + name_length, extra_length, values);
    entry.local_header_offset = local_offset + zip.base;
    if (wide != Result::ok) return wide;
    if (local_offset > zip.file_size - zip.base) return Result::corrupt;
    if (kept != name_length) return Result::bad_name;
    return dos_path_from_name(entry.name, name_length, entry.dos_path, dos_path_capacity,
                              entry.is_directory);
}

Result extract(ZipArchive& zip, const ZipEntry& entry, InflateState& state, ByteSink& sink) {
    if ((entry.flags & flag_encrypted) != 0) return Result::encrypted;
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
    const uint32_t data_end = data_offset + entry.compressed_size;
    result = check_overlaps(zip, entry, data_end);
    if (result != Result::ok) return result;

    CheckedSink checked(sink, entry.uncompressed_size);
    result = entry.method == method_stored
                 ? copy_stored(*zip.file, data_offset, entry.compressed_size, state, checked)
                 : inflate_member(*zip.file, data_offset, entry.compressed_size, state, checked);
    if (result != Result::ok) return result;
    if (checked.written() != entry.uncompressed_size) return Result::size_mismatch;
    if (checked.crc() != entry.crc32) return Result::crc_mismatch;
    if ((entry.flags & flag_data_descriptor) != 0) {
        return check_data_descriptor(zip, entry, data_end, zip64_record);
    }
    return Result::ok;
}

}  // namespace archive
