// SPDX-License-Identifier: GPL-2.0-or-later
// DIR: the header, one entry a line (or five a line with /W), the summary.
#include "commands.hpp"
#include "output.hpp"

namespace command {
namespace {

using platform::far_from_near;
using platform::FindRecord;

constexpr uint16_t wide_columns = 5;
constexpr uint16_t wide_width = 16;

// With /P, the lines written before each pause: a screen of 25 rows less
// the pause line and the row the cursor stands on.
constexpr uint16_t lines_per_page = 23;
constexpr uint16_t header_lines = 4;

struct Listing {
    bool wide = false;
    bool paged = false;
    uint16_t lines = header_lines;  // written since the last pause
    bool has_path = false;
    uint32_t entries = 0;  // a host folder may hold more than 65,535
    uint32_t bytes = 0;
    uint16_t pending_blanks = 0;  // after the last wide entry written
};

FindRecord found(const CommandData& data) {
    return FindRecord(far_from_near(data.area.transfer_area));
}

// The found name, read in place: the transfer area is the interpreter's own.
const char* record_name(const CommandData& data) {
    return reinterpret_cast<const char*>(data.area.transfer_area + FindRecord::name_offset);
}

// Switches and the path; false, with the message written, when they are wrong.
bool parse_arguments(CommandData& data, const char* arguments, Listing& listing) {
    const char* position = arguments;
    while (next_argument(position, data.argument)) {
        if (data.argument[0] == '/') {
            const char option = upper(data.argument[1]);
            if (option == 'W' && data.argument[2] == 0) {
                listing.wide = true;
            } else if (option == 'P' && data.argument[2] == 0) {
                listing.paged = true;
            } else {
                write_text(data, "Invalid switch - ");
                write_line(data, data.argument);
                return false;
            }
        } else if (listing.has_path) {
            write_text(data, "Too many parameters - ");
            write_line(data, data.argument);
            return false;
        } else {
            for (uint16_t i = 0; i < line_size; ++i) data.second_argument[i] = data.argument[i];
            listing.has_path = true;
        }
    }
    return true;
}

void append(char* buffer, uint16_t& length, const char* text) {
    for (; *text != 0 && length < line_size - 1; ++text) buffer[length++] = *text;
    buffer[length] = 0;
}

// The pattern to search: "*.*" without a path, the files of a directory the
// path names, "NAME.*" for a name without extension.
void build_pattern(CommandData& data, const Listing& listing) {
    uint16_t length = 0;
    data.pattern[0] = 0;
    if (!listing.has_path) {
        append(data.pattern, length, "*.*");
        return;
    }
    const char* path = data.second_argument;
    append(data.pattern, length, path);
    const char last = length != 0 ? path[length - 1] : 0;
    if (last == '\\' || last == ':') {
        append(data.pattern, length, "*.*");
    } else if (!has_wildcard(path) && is_directory(data, path)) {
        append(data.pattern, length, "\\*.*");
    } else {
        bool dot = false;
        for (const char* c = path + text::name_start(path); *c != 0; ++c) dot = dot || *c == '.';
        if (!dot) append(data.pattern, length, ".*");
    }
}

char pattern_drive(const CommandData& data) {
    if (data.pattern[0] != 0 && data.pattern[1] == ':') return upper(data.pattern[0]);
    return static_cast<char>('A' + data.shell->current_drive());
}

// " Directory of C:\DIR": the pattern's directory, behind the current one
// when it is relative.
void write_header(CommandData& data) {
    const char drive = pattern_drive(data);
    new_line(data);
    write_text(data, " Volume in drive ");
    write_char(data, drive);
    write_line(data, " has no label");
    write_text(data, " Directory of ");

    const char* path =
        data.pattern[0] != 0 && data.pattern[1] == ':' ? data.pattern + 2 : data.pattern;
    const uint16_t name_start = text::name_start(path);
    if (path[0] == '\\') {
        write_char(data, drive);
        write_char(data, ':');
    } else {
        write_current_directory(data, static_cast<uint8_t>(drive));
        if (name_start != 0 && data.directory[0] != 0) write_char(data, '\\');
    }
    // The directory part without its last backslash, except for the root.
    uint16_t end = name_start;
    if (end > 1 && path[end - 1] == '\\') --end;
    for (uint16_t i = 0; i < end; ++i) write_char(data, upper(path[i]));
    new_line(data);
    new_line(data);
}

// Splits "NAME.EXT" into its two parts; "." and ".." have no extension.
void split_name(const char* name, char (&base)[9], char (&extension)[4]) {
    uint16_t i = 0;
    uint16_t length = 0;
    for (; name[i] != 0 && (name[i] != '.' || name[0] == '.'); ++i) {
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

void write_date_and_time(CommandData& data) {
    const uint16_t date = found(data).date();
    const uint16_t time = found(data).time();
    write_char(data, ' ');
    write_two_digits(data, (date >> 5) & 0x0F);
    write_char(data, '-');
    write_two_digits(data, date & 0x1F);
    write_char(data, '-');
    write_two_digits(data, static_cast<uint16_t>(((date >> 9) + 80) % 100));
    const uint16_t hours = time >> 11;
    const uint16_t hour = hours % 12 == 0 ? 12 : hours % 12;
    write_text(data, hour < 10 ? "   " : "  ");
    write_number(data, hour, 0);
    write_char(data, ':');
    write_two_digits(data, (time >> 5) & 0x3F);
    write_char(data, hours < 12 ? 'a' : 'p');
}

void write_long_entry(CommandData& data) {
    char base[9];
    char extension[4];
    split_name(record_name(data), base, extension);
    write_padded(data, base, 8);
    write_char(data, ' ');
    write_padded(data, extension, 3);
    if (found(data).is_directory()) {
        write_padded(data, " <DIR>", 14);
    } else {
        write_number(data, found(data).size(), 14);
    }
    write_date_and_time(data);
    new_line(data);
}

// Five to a line; the blanks that pad an entry are written before the next
// one, so that a full line never reaches the screen's last column.
void write_wide_entry(CommandData& data, Listing& listing) {
    if (listing.entries % wide_columns != 0) {
        for (uint16_t i = 0; i < listing.pending_blanks; ++i) write_char(data, ' ');
    }
    const char* name = record_name(data);
    uint16_t length = text_length(name);
    if (found(data).is_directory()) {
        write_char(data, '[');
        write_text(data, name);
        write_char(data, ']');
        length = static_cast<uint16_t>(length + 2);
    } else {
        write_text(data, name);
    }
    listing.pending_blanks = length < wide_width ? static_cast<uint16_t>(wide_width - length) : 1;
    if (listing.entries % wide_columns == wide_columns - 1) new_line(data);
}

// With /P, a pause when a screen is full; false when Ctrl-C ended the
// listing there.
bool page_break(CommandData& data, Listing& listing) {
    if (!listing.paged || ++listing.lines < lines_per_page) return true;
    listing.lines = 0;
    write_text(data, "Press any key to continue . . .");
    const bool cancelled = read_input_key(data).character == ctrl_c;
    if (cancelled) write_text(data, "^C");
    new_line(data);
    return !cancelled;
}

void write_summary(CommandData& data, const Listing& listing) {
    write_number(data, listing.entries, 9);
    write_text(data, " file(s)");
    write_number(data, listing.bytes, 15);
    write_line(data, " bytes");
    platform::DiskSpace space{};
    uint32_t free_bytes = 0;
    const uint8_t drive = static_cast<uint8_t>(pattern_drive(data) - 'A' + 1);
    if (data.shell->get_free_space(drive, space))
        free_bytes = static_cast<uint32_t>(space.free_clusters) * space.sectors_per_cluster *
                     space.bytes_per_sector;
    write_number(data, free_bytes, 32);
    write_line(data, " bytes free");
}

}  // namespace

bool is_directory(CommandData& data, const char* path) {
    return filecmd::names_directory(data.files, path);
}

namespace handlers {

Outcome dir(CommandData& data, const char* arguments) {
    Listing listing;
    if (!parse_arguments(data, arguments, listing)) return Outcome::failed;
    if (listing.has_path && !drive_is_valid(data, data.second_argument)) return Outcome::failed;
    build_pattern(data, listing);
    write_header(data);

    platform::Dos& dos = *data.area.dos;
    dos.set_transfer_address(far_from_near(data.area.transfer_area));
    if (!dos.find_first(data.pattern, platform::attribute::directory)) {
        write_line(data, "File not found");
        return Outcome::failed;
    }
    do {
        const bool line_ends = !listing.wide || listing.entries % wide_columns == wide_columns - 1;
        if (listing.wide) {
            write_wide_entry(data, listing);
        } else {
            write_long_entry(data);
        }
        if (!found(data).is_directory()) listing.bytes += found(data).size();
        ++listing.entries;
        if (line_ends && !page_break(data, listing)) return Outcome::failed;
    } while (dos.find_next());
    if (listing.wide && listing.entries % wide_columns != 0) new_line(data);
    write_summary(data, listing);
    return Outcome::done;
}

}  // namespace handlers
}  // namespace command
