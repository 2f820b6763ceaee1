// SPDX-License-Identifier: GPL-2.0-or-later
// DIR's entries: one a line (or five a line with /W, or the bare name with
// /B), the pause of /P, the counts, and /O's order.
#include "dir.hpp"
#include "output.hpp"

namespace command {
namespace {

// Five columns of 16 fill the 80 of a screen line.
constexpr uint16_t wide_columns = 5;
constexpr uint16_t wide_width = 16;
// With /P, the lines written before each pause: a screen of 25 rows less
// the pause line and the row the cursor stands on.
constexpr uint16_t lines_per_page = 23;

// Tests the one bit, as a directory may be hidden or read-only as well.
bool is_dir(const DirEntry& entry) {
    return (entry.attributes & platform::attribute::directory) != 0;
}

// Writes the name, in lower case with /L.
void write_name(CommandData& data, const Listing& listing, const char* name) {
    for (; *name != 0; ++name) write_char(data, listing.lower ? text::lower(*name) : *name);
}

// Splits "NAME.EXT" into its two parts; "." and ".." have no extension.
void split_name(const char* name, char (&base)[9], char (&extension)[4]) {
    uint16_t i = 0;
    uint16_t length = 0;
    // The first dot ends the base, unless the name begins with one: then the whole name is base.
    // "READ.ME" gives "READ" and "ME".
    for (; name[i] != 0 && (name[i] != '.' || name[0] == '.'); ++i) {
        // Characters beyond the eighth are passed over, not stored, so the loop still reaches the
        // dot and the extension is found.
        if (length < 8) base[length++] = name[i];
    }
    base[length] = 0;
    length = 0;
    if (name[i] == '.') {
        for (++i; name[i] != 0; ++i) {
            if (length < 3) extension[length++] = name[i];
        }
    }
    extension[length] = 0;
}

void write_date_and_time(CommandData& data, const DirEntry& entry) {
    write_char(data, ' ');
    // A DOS date holds the day in bits 0 to 4, the month in 5 to 8 and the years since 1980 above.
    // 0x1E6F is day 15, month 3, year 15, written " 03-15-95"; year 25 gives 105 % 100, so "05".
    write_two_digits(data, (entry.date >> 5) & 0x0F);
    write_char(data, '-');
    write_two_digits(data, entry.date & 0x1F);
    write_char(data, '-');
    write_two_digits(data, static_cast<uint16_t>(((entry.date >> 9) + 80) % 100));
    const uint16_t hours = entry.time >> 11;
    // Hours 0 and 12 both show as 12, told apart by the letter: 0:05 is "12:05a", 13:05 is
    // "1:05p".
    const uint16_t hour = hours % 12 == 0 ? 12 : hours % 12;
    // One more blank before a single digit keeps the colons in one column.
    write_text(data, hour < 10 ? "   " : "  ");
    write_number(data, hour, 0);
    write_char(data, ':');
    write_two_digits(data, (entry.time >> 5) & 0x3F);
    write_char(data, hours < 12 ? 'a' : 'p');
}

void write_long_entry(CommandData& data, const Listing& listing, const DirEntry& entry) {
    char base[9];
    char extension[4];
    split_name(entry.name, base, extension);
    write_name(data, listing, base);
    // Blanks fill the base to 8 and the extension to 3, so sizes and dates line up whatever the
    // name's length.
    for (uint16_t length = text_length(base); length < 8; ++length) write_char(data, ' ');
    write_char(data, ' ');
    write_name(data, listing, extension);
    for (uint16_t length = text_length(extension); length < 3; ++length) write_char(data, ' ');
    if (is_dir(entry)) {
        write_padded(data, " <DIR>", 14);
    } else {
        write_number(data, entry.size, 14);
    }
    write_date_and_time(data, entry);
    new_line(data);
}

// Five to a line; the blanks that pad an entry are written before the next
// one, so that a full line never reaches the screen's last column.
void write_wide_entry(CommandData& data, Listing& listing, const DirEntry& entry) {
    // The remainder is the column of this entry, as write_entry raises `entries` only afterwards.
    // In column 0 the blanks left from the line before are dropped.
    if (listing.entries % wide_columns != 0) {
        for (uint16_t i = 0; i < listing.pending_blanks; ++i) write_char(data, ' ');
    }
    uint16_t length = text_length(entry.name);
    if (is_dir(entry)) {
        write_char(data, '[');
        write_name(data, listing, entry.name);
        write_char(data, ']');
        length = static_cast<uint16_t>(length + 2);
    } else {
        write_name(data, listing, entry.name);
    }
    // "[DOS]" takes 5 characters, brackets included, so 11 blanks follow. At least one is kept so
    // that a long name cannot touch the next.
    listing.pending_blanks = length < wide_width ? static_cast<uint16_t>(wide_width - length) : 1;
    if (listing.entries % wide_columns == wide_columns - 1) new_line(data);
}

bool is_dot_name(const char* name) {
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

// The extension's place in `name`, or its end.
const char* extension_of(const char* name) {
    // Without this test ".." would yield "." as its extension.
    if (is_dot_name(name)) return name + text_length(name);
    const char* c = name;
    while (*c != 0 && *c != '.') ++c;
    return *c == '.' ? c + 1 : c;
}

// Compares names up to the dot (or both whole with `whole`).
int compare_text(const char* first, const char* second, bool to_dot) {
    for (;; ++first, ++second) {
        // Taking the dot as zero ends the name there, so "A.TXT" and "A.BAT" compare equal. A name
        // that runs out first sorts first: "AB" comes before "ABC".
        const char a = to_dot && *first == '.' && !is_dot_name(first) ? 0 : upper(*first);
        const char b = to_dot && *second == '.' && !is_dot_name(second) ? 0 : upper(*second);
        if (a != b) return a < b ? -1 : 1;
        if (a == 0) return 0;
    }
}

int compare_by(const DirEntry& first, const DirEntry& second, char key) {
    switch (key) {
        case 'N':
            return compare_text(first.name, second.name, true);
        case 'E':
            return compare_text(extension_of(first.name), extension_of(second.name), false);
        case 'S':
            // Compared, not subtracted: the sizes are unsigned, and a difference could wrap or not
            // fit the int returned.
            return first.size == second.size ? 0 : first.size < second.size ? -1 : 1;
        case 'D': {
            // With the date in the high half, the time matters only between entries of the same
            // day.
            const uint32_t a = static_cast<uint32_t>(first.date) << 16 | first.time;
            const uint32_t b = static_cast<uint32_t>(second.date) << 16 | second.time;
            return a == b ? 0 : a < b ? -1 : 1;
        }
        case 'G':
            // Directories sort before files; "-G" turns that round.
            return is_dir(first) == is_dir(second) ? 0 : is_dir(first) ? -1 : 1;
        default:
            return 0;
    }
}

// Keys are tried from left to right until one differs, so "GN" orders by name only within
// directories and within files.
int compare(const DirEntry& first, const DirEntry& second, const char* order) {
    for (const char* c = order; *c != 0; ++c) {
        const bool reversed = *c == '-';
        // Moves on to the key the '-' belongs to. A '-' at the end has none, and the break keeps
        // the loop from stepping past the end mark.
        if (reversed && *++c == 0) break;
        const int result = compare_by(first, second, *c);
        if (result != 0) return reversed ? -result : result;
    }
    return 0;
}

}  // namespace

bool count_line(CommandData& data, Listing& listing) {
    // Lines are counted only with /P. The count starts at 4, so the first pause comes after 19
    // counted lines and later ones after 23.
    if (!listing.paged || ++listing.lines < lines_per_page) return true;
    listing.lines = 0;
    write_text(data, "Press any key to continue . . .");
    const bool cancelled = read_input_key(data).character == ctrl_c;
    if (cancelled) write_text(data, "^C");
    new_line(data);
    listing.cancelled = cancelled;
    // False travels back through write_entry and list_entries and ends the whole command.
    return !cancelled;
}

bool write_entry(CommandData& data, Listing& listing, const DirEntry& entry,
                 const char* directory) {
    // The dot entries are neither written nor counted in a bare listing.
    if (listing.bare && is_dot_name(entry.name)) return true;
    bool line_ends = true;
    if (listing.bare) {
        if (listing.tree) write_name(data, listing, directory);
        write_name(data, listing, entry.name);
        new_line(data);
    } else if (listing.wide) {
        // Worked out before `entries` is raised, with the same test write_wide_entry uses to end
        // the line; the two must agree or the pause would fall in mid-line.
        line_ends = listing.entries % wide_columns == wide_columns - 1;
        write_wide_entry(data, listing, entry);
    } else {
        write_long_entry(data, listing, entry);
    }
    // Directories count as entries but add no bytes.
    if (!is_dir(entry)) listing.bytes += entry.size;
    ++listing.entries;
    return !line_ends || count_line(data, listing);
}

void end_entries(CommandData& data, Listing& listing) {
    // A full line has already been ended by its fifth entry, and a second new line would leave a
    // gap. After 7 entries the remainder is 2, so the line is still open.
    if (!listing.bare && listing.wide && listing.entries % wide_columns != 0) new_line(data);
}

void write_counts(CommandData& data, uint32_t entries, uint32_t bytes) {
    write_number(data, entries, 9);
    write_text(data, " file(s)");
    write_number(data, bytes, 15);
    write_line(data, " bytes");
}

// An insertion sort: larger entries move up one place until the gap fits. The strict "< 0" leaves
// equal entries in the order the drive gave them, and a count of 0 or 1 does nothing.
void sort_entries(DirEntry* entries, uint16_t count, const char* order) {
    for (uint16_t i = 1; i < count; ++i) {
        const DirEntry moved = entries[i];
        uint16_t j = i;
        for (; j > 0 && compare(moved, entries[j - 1], order) < 0; --j) entries[j] = entries[j - 1];
        entries[j] = moved;
    }
}

}  // namespace command
