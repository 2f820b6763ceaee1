// SPDX-License-Identifier: GPL-2.0-or-later
// Reading ZIP archives without a heap: inflate (deflate decoding), CRC-32,
// and a reader of the central directory and the members' data.
//
// Everything works on objects the caller owns. The largest is InflateState,
// which holds the 32 KiB window; a DOS program keeps it in its own segment.
// Input comes from a ByteSource or an ArchiveFile, output goes to a ByteSink.
#pragma once

#include <cstdint>

namespace archive {

// Every outcome of the library, each distinct so that a caller can turn it
// into its own message.
enum class Result : uint8_t {
    ok,
    truncated,           // the data ends before the stream or the record is complete
    corrupt,             // a malformed deflate stream or archive structure
    crc_mismatch,        // the data decoded fully but its CRC-32 is not the stored one
    size_mismatch,       // the data decoded to another size than the stored one
    unsupported_method,  // a compression method other than stored (0) and deflated (8)
    unsupported,         // a multi-disk archive
    encrypted,           // an encrypted member
    too_large,           // a size, offset or count that needs more than 32 bits (ZIP64)
    overlapping,         // a member's bytes overlap another member's or the directory
    bad_directory,       // the central directory does not match its end record
    bad_name,            // a member name that is no safe DOS path
    not_an_archive,      // no end of central directory record
    read_failed,         // the source reported an error
    write_failed,        // the sink refused data
};

// A short English description of `result`, such as "CRC mismatch".
const char* describe(Result result);

// ---------------------------------------------------------------------------
// Byte streams

class ByteSource {
  public:
    // Reads up to `capacity` bytes (capacity > 0) into `buffer` and sets
    // `count` to the number read, 0 at the end of the data. Returns false on
    // a read error.
    virtual bool read(uint8_t* buffer, uint16_t capacity, uint16_t& count) = 0;
};

class ByteSink {
  public:
    // Takes all `count` bytes, or returns false.
    virtual bool write(const uint8_t* data, uint16_t count) = 0;
};

// ---------------------------------------------------------------------------
// CRC-32 (the ZIP and zlib polynomial, reflected, EDB88320h)

// The CRC of the bytes seen so far followed by `data`; start with 0.
uint32_t crc32(uint32_t crc, const uint8_t* data, uint32_t length);

// ---------------------------------------------------------------------------
// Inflate (raw deflate streams: stored, fixed and dynamic Huffman blocks)

namespace detail {

// A canonical Huffman code: a direct table indexed by the next `FastBits`
// bits of input for the short codes, and the number of codes of each length
// with the symbols in code order for the longer ones.
template <uint16_t Symbols, uint8_t FastBits>
struct HuffmanTable {
    uint16_t fast[1u << FastBits];  // symbol << 4 | code length; length 0: a longer code
    uint16_t count[16];
    uint16_t symbol[Symbols];
};

}  // namespace detail

inline constexpr uint16_t window_size = 32768;
inline constexpr uint16_t input_buffer_size = 512;

// The whole state of one inflate call; its contents are private to it.
struct InflateState {
    uint8_t window[window_size];  // the last 32 KiB of output, written out as it fills
    uint8_t input[input_buffer_size];
    detail::HuffmanTable<288, 9> literal_code;
    detail::HuffmanTable<32, 7> distance_code;
    detail::HuffmanTable<19, 7> length_code;  // the code of the code lengths
    uint8_t lengths[288 + 32];
    uint32_t bit_buffer;
    uint8_t bit_count;
    bool input_ended;
    uint16_t input_position;
    uint16_t input_end;
    uint16_t window_position;
    uint32_t total_out;  // bytes written to the sink, valid after inflate returns
    ByteSource* source;
    ByteSink* sink;
    Result status;
    bool read_error;
    bool last_block;
};

// 35,940 bytes in the DOS build: a DOS program keeps it in its one 64 KiB
// segment beside its code, data and stack, so it must not grow unnoticed.
static_assert(sizeof(InflateState) <= 36 * 1024, "the inflate state no longer fits its budget");

// Decodes one raw deflate stream from `source` to `sink`, through the window
// of `state`, and returns ok at the end of its last block. The sink is given
// at most `window_size` bytes a call. The source may be read past the end of
// the stream (up to `input_buffer_size` bytes ahead).
// Errors: truncated, corrupt, read_failed, write_failed.
Result inflate(InflateState& state, ByteSource& source, ByteSink& sink);

// ---------------------------------------------------------------------------
// DOS member names

// Room for a DOS path of a member, with its NUL: DOS's own limit of 64.
inline constexpr uint16_t dos_path_capacity = 64;

// Turns a member name as stored in an archive ("docs/readme.txt") into a
// relative DOS path ("DOCS\README.TXT"). Each part separated by '/' or '\'
// must be a valid 8.3 name that names no device; "." and ".." parts, a
// drive, a leading separator, empty parts and names too long for `capacity`
// are refused with bad_name. A name ending in a separator is a directory:
// `is_directory` is set and the separator dropped.
Result dos_path_from_name(const char* name, uint16_t length, char* dos_path, uint16_t capacity,
                          bool& is_directory);

// ---------------------------------------------------------------------------
// ZIP archives (PKWARE's APPNOTE)

class ArchiveFile {
  public:
    // The size of the file in bytes.
    virtual uint32_t size() = 0;
    // Reads exactly `count` bytes at `offset`, which the reader keeps inside
    // size(). Returns false on a read error.
    virtual bool read_at(uint32_t offset, uint8_t* buffer, uint16_t count) = 0;
};

inline constexpr uint16_t zip_name_capacity = 80;

// One member, from its central directory entry.
struct ZipEntry {
    char name[zip_name_capacity];      // as stored, NUL-terminated
    char dos_path[dos_path_capacity];  // see dos_path_from_name; empty when the name is bad
    bool is_directory;
    uint8_t attributes;  // DOS attribute bits (read-only 01h, hidden 02h, ...)
    uint16_t flags;      // general purpose bit flags
    uint16_t method;     // 0 stored, 8 deflated
    uint16_t dos_time;   // as DOS keeps it: hours, minutes, seconds / 2
    uint16_t dos_date;   // as DOS keeps it: years since 1980, month, day
    uint32_t crc32;
    uint32_t compressed_size;
    uint32_t uncompressed_size;
    uint32_t local_header_offset;  // from the start of the file
    uint32_t central_offset;       // where its central entry begins, from the start of the file
};

struct ZipArchive {
    ArchiveFile* file;
    uint32_t file_size;
    uint32_t base;  // bytes before the archive that its offsets do not count
    uint32_t directory_offset;
    uint32_t directory_end;
    uint16_t entry_count;
    // Whether the members lie apart in the directory's order (judged at the
    // first extraction): 0 not judged yet, 1 apart, 2 each judged on its own.
    uint8_t members_layout;
    // The walk through the central directory.
    uint16_t entries_left;
    uint32_t next_entry_offset;
    uint8_t scratch[128];
};

// Finds the end of central directory record at the end of `file` (and the
// ZIP64 end record when one is there), checks that the directory holds just
// the entries it says, and gets ready to walk them. Errors: not_an_archive,
// truncated, corrupt, unsupported (multi-disk), too_large, bad_directory,
// read_failed.
Result open_archive(ZipArchive& zip, ArchiveFile& file);

// Starts the walk through the entries again from the first.
void rewind_entries(ZipArchive& zip);

// Reads the next central directory entry while `zip.entries_left` is not 0;
// values kept in a ZIP64 extra field are taken from there. A bad_name,
// too_large or corrupt (a local header offset past the file) result still
// fills every field but `dos_path` and moves on, so that the walk can go on
// with the next entry; an entry that cannot be read or lies outside the
// directory ends the walk (`entries_left` becomes 0). Errors: corrupt,
// too_large, bad_name, read_failed.
Result next_entry(ZipArchive& zip, ZipEntry& entry);

// Writes the data of `entry` to `sink`: checks its local header, that its
// bytes overlap no other member's and not the directory, copies a stored
// member or inflates a deflated one, and checks the size and the CRC-32. A
// member that would grow past its stored size is stopped before the excess
// reaches the sink. Errors: truncated, corrupt, overlapping, crc_mismatch,
// size_mismatch, unsupported_method, encrypted, too_large, read_failed,
// write_failed.
Result extract(ZipArchive& zip, const ZipEntry& entry, InflateState& state, ByteSink& sink);

}  // namespace archive
