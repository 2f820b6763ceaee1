// SPDX-License-Identifier: GPL-2.0-or-later
#include "terminfo_entry.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace platform::host::terminfo {

namespace {

// The compiled format (term(5)): a header of six little-endian 16-bit
// numbers, the names, the booleans, the numbers (16 or 32 bits each), the
// string offsets and the string table.
constexpr int magic_16_bit = 0432;
constexpr int magic_32_bit = 01036;
// The largest entry the library reads in each format.
constexpr size_t largest_16_bit = 4096;
constexpr size_t largest_32_bit = 32768;
// The longest TERM the library looks up.
constexpr size_t longest_name = 512;

// Where the standard capabilities stand in their tables.
constexpr size_t generic_type = 6;       // gn
constexpr size_t hard_copy = 7;          // hc
constexpr size_t clear_screen = 5;       // clear
constexpr size_t command_character = 9;  // cmdch
constexpr size_t cursor_address = 10;    // cup
constexpr size_t cursor_normal = 16;     // cnorm
constexpr size_t exit_attributes = 39;   // sgr0
// The standard tables' sizes: an entry claiming more is left to the library.
constexpr int boolean_count = 44;
constexpr int number_count = 39;
constexpr int string_count = 414;

constexpr int absent_offset = -1;
constexpr int cancelled_offset = -2;

int16_t read_16(const std::string& bytes, size_t at) {
    return static_cast<int16_t>(static_cast<uint8_t>(bytes[at]) |
                                static_cast<uint8_t>(bytes[at + 1]) << 8);
}

// The parts of an entry, as offsets into its bytes.
struct Layout {
    size_t booleans = 0;
    int boolean_count = 0;
    size_t offsets = 0;
    int string_count = 0;
    size_t table = 0;
    int table_size = 0;
};

std::optional<Layout> layout_of(const std::string& bytes) {
    if (bytes.size() < 12) return std::nullopt;
    const int magic = read_16(bytes, 0);
    const size_t number_size = magic == magic_16_bit ? 2 : 4;
    if (magic != magic_16_bit && magic != magic_32_bit) return std::nullopt;
    if (bytes.size() > (magic == magic_16_bit ? largest_16_bit : largest_32_bit))
        return std::nullopt;
    const int names = read_16(bytes, 2);
    Layout layout;
    layout.boolean_count = read_16(bytes, 4);
    const int numbers = read_16(bytes, 6);
    layout.string_count = read_16(bytes, 8);
    layout.table_size = read_16(bytes, 10);
    if (names <= 0 || layout.boolean_count < 0 || layout.boolean_count > boolean_count ||
        numbers < 0 || numbers > number_count || layout.string_count < 0 ||
        layout.string_count > string_count || layout.table_size < 0)
        return std::nullopt;
    layout.booleans = 12 + static_cast<size_t>(names);
    size_t at = layout.booleans + static_cast<size_t>(layout.boolean_count);
    at += at % 2;  // the numbers start on an even byte
    layout.offsets = at + static_cast<size_t>(numbers) * number_size;
    layout.table = layout.offsets + static_cast<size_t>(layout.string_count) * 2;
    if (layout.table + static_cast<size_t>(layout.table_size) > bytes.size()) return std::nullopt;
    return layout;
}

bool boolean_set(const std::string& bytes, const Layout& layout, size_t index) {
    return index < static_cast<size_t>(layout.boolean_count) && bytes[layout.booleans + index] != 0;
}

// The string offset of capability `index`; absent past the entry's count.
int offset_of(const std::string& bytes, const Layout& layout, size_t index) {
    if (index >= static_cast<size_t>(layout.string_count)) return absent_offset;
    return read_16(bytes, layout.offsets + 2 * index);
}

// The string of capability `index`, empty when absent or cancelled; false
// for an offset out of the table or a string without its NUL there.
bool string_of(const std::string& bytes, const Layout& layout, size_t index, std::string& out) {
    const int offset = offset_of(bytes, layout, index);
    out.clear();
    if (offset == absent_offset || offset == cancelled_offset) return true;
    if (offset < 0 || offset >= layout.table_size) return false;
    const size_t start = layout.table + static_cast<size_t>(offset);
    const size_t end = bytes.find('\0', start);
    if (end == std::string::npos || end >= layout.table + static_cast<size_t>(layout.table_size))
        return false;
    out.assign(bytes, start, end - start);
    // Padding is carried out by the library's output call.
    return out.find("$<") == std::string::npos;
}

// All of a file of at most `limit` bytes; nothing when it cannot be read or
// is larger.
std::optional<std::string> file_bytes(const std::string& path, size_t limit) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    std::string bytes(limit + 1, '\0');
    size_t done = 0;
    bool failed = false;
    while (done < bytes.size()) {
        const ssize_t got = read(fd, bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) failed = true;
        if (got <= 0) break;
        done += static_cast<size_t>(got);
    }
    close(fd);
    if (failed || done == bytes.size()) return std::nullopt;
    bytes.resize(done);
    return bytes;
}

bool exists(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 || errno != ENOENT;
}

// A TERM the library looks up as a file name as it stands.
bool ordinary_name(const char* name) {
    const size_t length = std::strlen(name);
    return length > 0 && length <= longest_name && std::strcmp(name, ".") != 0 &&
           std::strcmp(name, "..") != 0 && std::strpbrk(name, "/:") == nullptr;
}

}  // namespace

Lookup lookup_from_environment() {
    Lookup lookup;
    lookup.term = std::getenv("TERM");
    lookup.terminfo = std::getenv("TERMINFO");
    lookup.terminfo_dirs = std::getenv("TERMINFO_DIRS");
    lookup.home = std::getenv("HOME");
    lookup.cc = std::getenv("CC");
    return lookup;
}

std::optional<PlainEntry> find_plain_entry(const Lookup& lookup) {
    if (lookup.term == nullptr || !ordinary_name(lookup.term)) return std::nullopt;
    if (lookup.terminfo != nullptr || lookup.terminfo_dirs != nullptr) return std::nullopt;
    if (lookup.home != nullptr && exists(std::string(lookup.home) + "/.terminfo"))
        return std::nullopt;
    const std::string name = lookup.term;
    const std::string folders = lookup.system_folders;
    for (size_t start = 0; start < folders.size();) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        const std::string path = folders.substr(start, end - start) + '/' + name[0] + '/' + name;
        start = end + 1;
        if (!exists(path)) continue;
        const std::optional<std::string> bytes = file_bytes(path, largest_32_bit);
        if (!bytes) return std::nullopt;
        const std::optional<Layout> layout = layout_of(*bytes);
        if (!layout) return std::nullopt;
        if (lookup.cc != nullptr && offset_of(*bytes, *layout, command_character) != absent_offset)
            return std::nullopt;
        return parse_plain_entry(*bytes);
    }
    return std::nullopt;
}

std::optional<PlainEntry> parse_plain_entry(const std::string& bytes) {
    const std::optional<Layout> layout = layout_of(bytes);
    if (!layout) return std::nullopt;
    // Both make the library refuse the terminal, or keep it with a warning.
    if (boolean_set(bytes, *layout, generic_type) || boolean_set(bytes, *layout, hard_copy))
        return std::nullopt;
    PlainEntry entry;
    std::string filled;
    if (!string_of(bytes, *layout, cursor_address, entry.address_cursor) ||
        (!entry.address_cursor.empty() && !fill_plain_cup(entry.address_cursor, 0, 0, filled)) ||
        !string_of(bytes, *layout, exit_attributes, entry.reset_attributes) ||
        !string_of(bytes, *layout, cursor_normal, entry.show_cursor) ||
        !string_of(bytes, *layout, clear_screen, entry.home_and_clear))
        return std::nullopt;
    return entry;
}

bool fill_plain_cup(const std::string& cup, int row, int column, std::string& out) {
    int parameters[2] = {row, column};
    bool pushed = false;
    int value = 0;
    for (size_t at = 0; at < cup.size(); ++at) {
        if (cup[at] != '%') {
            out += cup[at];
            continue;
        }
        if (++at == cup.size()) return false;
        switch (cup[at]) {
            case '%':
                out += '%';
                break;
            case 'i':
                ++parameters[0];
                ++parameters[1];
                break;
            case 'p':
                if (pushed || ++at == cup.size() || (cup[at] != '1' && cup[at] != '2'))
                    return false;
                value = parameters[cup[at] - '1'];
                pushed = true;
                break;
            case 'd':
                if (!pushed) return false;
                out += std::to_string(value);
                pushed = false;
                break;
            default:
                return false;
        }
    }
    return !pushed;
}

}  // namespace platform::host::terminfo
