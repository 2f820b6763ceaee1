// SPDX-License-Identifier: GPL-2.0-or-later
// The fixed parts of the ZIP records (PKWARE's APPNOTE), each read through a
// small view over the bytes read from the file. The fields are little-endian
// and unaligned; an eight-byte field is read as its low half, with `fits32`
// telling whether the high half is zero.
#pragma once

#include <cstdint>

namespace archive::zip_records {

// On a little-endian machine a copy is one load, which in a DOS program is
// several bytes shorter than assembling the value byte by byte.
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

inline uint16_t get16(const uint8_t* p) {
    return get_le<uint16_t>(p);
}

inline uint32_t get32(const uint8_t* p) {
    return get_le<uint32_t>(p);
}

// An eight-byte field whose value is below 4 GiB.
inline bool fits32(const uint8_t* p) {
    return get32(p + 4) == 0;
}

// All ones in a four-byte field of the plain records: the value is in the
// ZIP64 ones.
inline constexpr uint32_t in_zip64_32 = 0xFFFFFFFFu;

class View {
  public:
    explicit View(const uint8_t* bytes) : p_(bytes) {}
    uint32_t signature() const { return get32(p_); }

  protected:
    uint16_t u16(uint8_t at) const { return get16(p_ + at); }
    uint32_t u32(uint8_t at) const { return get32(p_ + at); }
    const uint8_t* at(uint8_t offset) const { return p_ + offset; }

  private:
    const uint8_t* p_;
};

// End of central directory record, followed by its comment.
class EndRecord : public View {
  public:
    static constexpr uint32_t magic = 0x06054B50u;  // "PK\5\6"
    static constexpr uint16_t size = 22;
    using View::View;
    uint16_t disk() const { return u16(4); }
    uint16_t directory_disk() const { return u16(6); }
    uint16_t entries_on_disk() const { return u16(8); }
    uint16_t entries() const { return u16(10); }
    uint32_t directory_size() const { return u32(12); }
    uint32_t directory_offset() const { return u32(16); }
    uint16_t comment_length() const { return u16(20); }
};

// ZIP64 end of central directory locator, right before the end record. The
// ZIP64 end record is taken from right before it, not from the offset the
// locator holds, which leaves out any bytes in front of the archive.
class Zip64Locator : public View {
  public:
    static constexpr uint32_t magic = 0x07064B50u;  // "PK\6\7"
    static constexpr uint16_t size = 20;
    using View::View;
    uint32_t record_disk() const { return u32(4); }
    uint32_t disk_count() const { return u32(16); }
};

// ZIP64 end of central directory record, between the directory and the
// locator; its size field does not count its first 12 bytes.
class Zip64EndRecord : public View {
  public:
    static constexpr uint32_t magic = 0x06064B50u;  // "PK\6\6"
    static constexpr uint16_t size = 56;
    static constexpr uint32_t size_field_of_plain_record = size - 12;
    using View::View;
    uint32_t record_size() const { return u32(4); }
    bool record_size_fits() const { return fits32(at(4)); }
    uint32_t disk() const { return u32(16); }
    uint32_t directory_disk() const { return u32(20); }
    uint32_t entries_on_disk() const { return u32(24); }
    uint32_t entries() const { return u32(32); }
    uint32_t directory_size() const { return u32(40); }
    uint32_t directory_offset() const { return u32(48); }
    // Every count and size below 4 GiB.
    bool fits() const {
        return fits32(at(24)) && fits32(at(32)) && fits32(at(40)) && fits32(at(48));
    }
};

// Central directory entry, followed by its name, extra field and comment.
class CentralEntry : public View {
  public:
    static constexpr uint32_t magic = 0x02014B50u;  // "PK\1\2"
    static constexpr uint16_t size = 46;
    using View::View;
    uint16_t flags() const { return u16(8); }
    uint16_t method() const { return u16(10); }
    uint16_t time() const { return u16(12); }
    uint16_t date() const { return u16(14); }
    uint32_t crc() const { return u32(16); }
    uint32_t compressed_size() const { return u32(20); }
    uint32_t uncompressed_size() const { return u32(24); }
    uint16_t name_length() const { return u16(28); }
    uint16_t extra_length() const { return u16(30); }
    uint16_t comment_length() const { return u16(32); }
    uint32_t external_attributes() const { return u32(38); }
    uint32_t local_offset() const { return u32(42); }
    // The bytes behind the fixed part: name, extra field and comment.
    uint32_t variable_length() const {
        return static_cast<uint32_t>(name_length()) + extra_length() + comment_length();
    }
};

// Local file header, followed by its name, extra field and the data.
class LocalHeader : public View {
  public:
    static constexpr uint32_t magic = 0x04034B50u;  // "PK\3\4"
    static constexpr uint16_t size = 30;
    using View::View;
    uint16_t flags() const { return u16(6); }
    uint16_t method() const { return u16(8); }
    uint32_t crc() const { return u32(14); }
    uint32_t compressed_size() const { return u32(18); }
    uint32_t uncompressed_size() const { return u32(22); }
    uint16_t name_length() const { return u16(26); }
    uint16_t extra_length() const { return u16(28); }
};

// One record of an extra field: a tag and the size of the data behind it.
class ExtraRecord : public View {
  public:
    static constexpr uint16_t size = 4;
    static constexpr uint16_t zip64_tag = 0x0001;
    using View::View;
    uint16_t tag() const { return u16(0); }
    uint16_t data_size() const { return u16(2); }
};

// Data descriptor behind a member's data: CRC and sizes, after an optional
// signature; the sizes take eight bytes each in a ZIP64 member.
inline constexpr uint32_t descriptor_magic = 0x08074B50u;  // "PK\7\8"

}  // namespace archive::zip_records
