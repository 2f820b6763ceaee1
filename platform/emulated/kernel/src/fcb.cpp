// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/emulated/kernel/fcb.hpp"

namespace platform::emulated::fcb {

namespace {

constexpr size_t name_width = 8;
constexpr size_t extension_width = 3;

// The separators that option 01h skips one of.
bool is_separator(uint8_t c) {
    for (const char* p = ":.;,=+"; *p != 0; ++p) {
        if (c == static_cast<uint8_t>(*p)) return true;
    }
    return false;
}

bool is_blank(uint8_t c) {
    return c == ' ' || c == '\t';
}

// What ends a name or an extension: control bytes, blanks, and the bytes
// that separate names or paths.
bool is_terminator(uint8_t c) {
    if (c <= ' ') return true;
    for (const char* p = ".\"/\\[]:|<>+=;,"; *p != 0; ++p) {
        if (c == static_cast<uint8_t>(*p)) return true;
    }
    return false;
}

uint8_t upper(uint8_t c) {
    return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 'a' + 'A') : c;
}

// Reads the text with its end as a NUL.
class Text {
  public:
    Text(const uint8_t* text, size_t length) : text_(text), length_(length) {}
    uint8_t at(size_t offset) const {
        return position_ + offset < length_ ? text_[position_ + offset] : 0;
    }
    uint8_t peek() const { return at(0); }
    void skip(size_t count = 1) { position_ += count; }
    size_t position() const { return position_; }

  private:
    const uint8_t* text_;
    size_t length_;
    size_t position_ = 0;
};

// One field of `width` bytes: up to `width` name bytes, '*' filling the
// rest with '?'. Gives whether any byte was given; `wild` is set at a
// wildcard.
bool parse_field(Text& text, uint8_t* field, size_t width, bool& wild) {
    size_t filled = 0;
    while (filled < width && !is_terminator(text.peek())) {
        const uint8_t c = text.peek();
        text.skip();
        if (c == '*') {
            while (filled < width) field[filled++] = '?';
            wild = true;
            break;
        }
        if (c == '?') wild = true;
        field[filled++] = upper(c);
    }
    if (filled == 0) return false;
    while (filled < width) field[filled++] = ' ';
    return true;
}

void blank(uint8_t* field, size_t width) {
    for (size_t i = 0; i < width; ++i) field[i] = ' ';
}

}  // namespace

namespace {

// A drive letter and ":" at the text's start into the block's drive byte;
// "failed" for a drive that is not there.
uint8_t parse_drive(Text& text, uint8_t options, uint8_t* block, uint32_t drives) {
    const bool keep = (options & parse_option::keep_drive) != 0;
    if (text.peek() == 0 || text.at(1) != ':') {
        if (!keep) block[0] = 0;
        return done;
    }
    const uint8_t letter = upper(text.peek());
    const bool there = letter >= 'A' && letter <= 'Z' && ((drives >> (letter - 'A')) & 1u) != 0;
    text.skip(2);
    if (there) {
        block[0] = static_cast<uint8_t>(letter - 'A' + 1);
        return done;
    }
    if (!keep) block[0] = 0;
    return failed;
}

// The name's field; a directory's own entries, "." and "..", as DOS names
// them. False when the text gives no name.
bool parse_name(Text& text, uint8_t* name_field, bool& wild) {
    if (text.peek() == '.' &&
        (text.at(1) == 0 || (text.at(1) != '.' && is_terminator(text.at(1))))) {
        blank(name_field, name_width);
        name_field[0] = '.';
        text.skip();
        return true;
    }
    if (text.peek() == '.' && text.at(1) == '.' && is_terminator(text.at(2))) {
        blank(name_field, name_width);
        name_field[0] = name_field[1] = '.';
        text.skip(2);
        return true;
    }
    return parse_field(text, name_field, name_width, wild);
}

// A field the text gave into the block at `at`; else blanks, unless the
// option keeps what is there.
void store_field(uint8_t* at, const uint8_t* field, size_t width, bool given, bool keep) {
    if (given) {
        for (size_t i = 0; i < width; ++i) at[i] = field[i];
    } else if (!keep) {
        blank(at, width);
    }
}

}  // namespace

ParseResult parse_file_name(const uint8_t* text_bytes, size_t length, uint8_t options,
                            uint8_t* block, uint32_t drives) {
    Text text(text_bytes, length);
    if ((options & parse_option::skip_separator) != 0 && is_separator(text.peek())) text.skip();
    while (is_blank(text.peek())) text.skip();
    uint8_t result = parse_drive(text, options, block, drives);
    uint8_t name_field[name_width];
    uint8_t extension_field[extension_width];
    bool wild = false;
    const bool has_name = parse_name(text, name_field, wild);
    bool has_extension = false;
    if (text.peek() == '.' && name_field[0] != '.') {
        text.skip();
        has_extension = parse_field(text, extension_field, extension_width, wild);
    }
    store_field(block + 1, name_field, name_width, has_name,
                (options & parse_option::keep_name) != 0);
    store_field(block + 1 + name_width, extension_field, extension_width, has_extension,
                (options & parse_option::keep_extension) != 0);
    if (result == done && wild) result = 0x01;
    return {result, static_cast<uint16_t>(text.position())};
}

FcbName rename_target(const FcbName& found, const FcbName& target) {
    FcbName name = target;
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '?') name[i] = found[i];
    }
    return name;
}

void write_directory_entry(uint8_t* entry, const FcbName& found, uint8_t attributes, uint16_t time,
                           uint16_t date, uint32_t size) {
    for (size_t i = 0; i < directory_entry_size; ++i) entry[i] = 0;
    for (size_t i = 0; i < found.size(); ++i) entry[i] = static_cast<uint8_t>(found[i]);
    entry[0x0B] = attributes;
    entry[0x16] = static_cast<uint8_t>(time);
    entry[0x17] = static_cast<uint8_t>(time >> 8);
    entry[0x18] = static_cast<uint8_t>(date);
    entry[0x19] = static_cast<uint8_t>(date >> 8);
    for (size_t i = 0; i < 4; ++i) entry[0x1C + i] = static_cast<uint8_t>(size >> (8 * i));
}

RecordPosition position_of(uint32_t number) {
    return {static_cast<uint16_t>(number / records_per_block),
            static_cast<uint8_t>(number % records_per_block)};
}

uint32_t record_number(uint16_t block, uint8_t record) {
    return uint32_t{block} * records_per_block + record;
}

}  // namespace platform::emulated::fcb
