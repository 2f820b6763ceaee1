// SPDX-License-Identifier: GPL-2.0-or-later
// DIR: the header, the entries of a directory (and of each one below it
// with /S), the summary. /A picks entries by their attributes, /O sorts
// them; entries are listed as the drive gives them otherwise.
#include "dir.hpp"

#include "output.hpp"

namespace command {
namespace {

using platform::far_from_near;
using platform::FindRecord;

// These masks are DOS attribute bits, tested against the attribute byte of a found entry. They can
// be joined with | because no two share a bit: hidden and system together give 0x06.
constexpr uint8_t hidden = 0x02;
constexpr uint8_t system_file = 0x04;
constexpr uint8_t read_only = 0x01;
constexpr uint8_t archive = 0x20;
// Passing these bits to a search adds hidden, system and directory entries to the ordinary ones.
// Read-only and archive are left out because DOS returns files with those bits in any search;
// wanted() sorts them out afterwards.
constexpr uint8_t every_entry = hidden | system_file | platform::attribute::directory;

// Reads from the transfer area, which the next search call overwrites, so anything needed beyond
// that call has to be copied first, as take_found does.
FindRecord found(const CommandData& data) {
    return FindRecord(far_from_near(data.area.transfer_area));
}

// The found name, read in place: the transfer area is the interpreter's own.
const char* record_name(const CommandData& data) {
    return reinterpret_cast<const char*>(data.area.transfer_area + FindRecord::name_offset);
}

// Returns false for its callers to pass straight on, so a parser can write the message and stop in
// one statement. The whole argument is shown, not only the letter that was wrong.
bool invalid_switch(CommandData& data) {
    write_text(data, "Invalid switch - ");
    write_line(data, data.argument);
    return false;
}

// Zero means the letter names no attribute. The end of the text gives zero as well, which
// parse_attributes relies on.
uint8_t attribute_bit(char letter) {
    switch (upper(letter)) {
        case 'D':
            return platform::attribute::directory;
        case 'H':
            return hidden;
        case 'S':
            return system_file;
        case 'R':
            return read_only;
        case 'A':
            return archive;
        default:
            return 0;
    }
}

// /A's letters: D, H, S, R, A, each with '-' for "not".
bool parse_attributes(CommandData& data, const char* letters, Listing& listing) {
    // Set even when no letters follow. A plain /A leaves both masks at zero, so wanted() accepts
    // each entry the wider search finds.
    listing.all_attributes = true;
    if (*letters == ':') ++letters;
    for (; *letters != 0; ++letters) {
        const bool refused = *letters == '-';
        // After '-' the next character is taken without a test for the end. A closing '-' lands on
        // the end mark, gets no bit and is refused, so the loop cannot step past the text.
        if (refused) ++letters;
        const uint8_t bit = attribute_bit(*letters);
        if (bit == 0) return invalid_switch(data);
        // The letters add up: "/AD-H" requires the directory bit and refuses the hidden one, so a
        // hidden directory is left out and a plain file too.
        if (refused) {
            listing.attributes_refused |= bit;
        } else {
            listing.attributes_required |= bit;
        }
    }
    return true;
}

// /O's letters: N, E, S, D, G, each with '-' for the reverse; none is GN.
bool parse_order(CommandData& data, const char* letters, Listing& listing) {
    listing.sorted = true;
    if (*letters == ':') ++letters;
    // Directories first, then by name within each group.
    if (*letters == 0) letters = "GN";
    uint16_t length = 0;
    for (; *letters != 0; ++letters) {
        const char letter = upper(*letters);
        // The '-' is stored like a key; compare() in the sorting code gives it its meaning when it
        // reads the order from left to right.
        if (letter != '-' && letter != 'N' && letter != 'E' && letter != 'S' && letter != 'D' &&
            letter != 'G')
            return invalid_switch(data);
        // One place is kept for the end mark. With eight bytes, seven characters fit, each '-'
        // counting as one, and an eighth makes the switch invalid.
        if (length + 1u >= sizeof listing.order) return invalid_switch(data);
        listing.order[length++] = letter;
    }
    listing.order[length] = 0;
    return true;
}

// W, P, S, B and L must stand alone, so "/WP" is refused, not read as two switches. A and O take
// the rest of the argument as their own letters.
bool parse_switch(CommandData& data, Listing& listing) {
    const char option = upper(data.argument[1]);
    const bool alone = data.argument[2] == 0;
    if (option == 'W' && alone) {
        listing.wide = true;
    } else if (option == 'P' && alone) {
        listing.paged = true;
    } else if (option == 'S' && alone) {
        listing.tree = true;
    } else if (option == 'B' && alone) {
        listing.bare = true;
    } else if (option == 'L' && alone) {
        listing.lower = true;
    } else if (option == 'A') {
        return parse_attributes(data, data.argument + 2, listing);
    } else if (option == 'O') {
        return parse_order(data, data.argument + 2, listing);
    } else {
        return invalid_switch(data);
    }
    return true;
}

// Switches and the path; false, with the message written, when they are wrong.
bool parse_arguments(CommandData& data, const char* arguments, Listing& listing) {
    const char* position = arguments;
    while (next_argument(position, data.argument)) {
        if (data.argument[0] == '/') {
            if (!parse_switch(data, listing)) return false;
        } else if (listing.has_path) {
            write_text(data, "Too many parameters - ");
            write_line(data, data.argument);
            return false;
        } else {
            // The path is copied out because next_argument reuses data.argument for each word, and
            // switches may still follow the path.
            for (uint16_t i = 0; i < line_size; ++i) data.second_argument[i] = data.argument[i];
            listing.has_path = true;
        }
    }
    return true;
}

// Adds text at `length` and moves `length` on, so calls can be chained. Text that does not fit is
// cut at line_size - 1 characters, and the buffer is ended each time.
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
    // The last character decides first: "C:" becomes "C:*.*" and "C:\" becomes "C:\*.*", with no
    // extra backslash and no look at the disk.
    const char last = length != 0 ? path[length - 1] : 0;
    if (last == '\\' || last == ':') {
        append(data.pattern, length, "*.*");
    } else if (!has_wildcard(path) && is_directory(data, path)) {
        append(data.pattern, length, "\\*.*");
    } else {
        bool dot = false;
        // Only the name part is searched for a dot, since one in a directory's name says nothing
        // about the file. "README" becomes "README.*", while "A.TXT" stays as it is.
        for (const char* c = path + text::name_start(path); *c != 0; ++c) dot = dot || *c == '.';
        if (!dot) append(data.pattern, length, ".*");
    }
}

// Needs the finished pattern, so build_pattern has to run first. Without a drive in the pattern
// the current one is used, whose number counts from zero: 2 gives 'C'.
char pattern_drive(const CommandData& data) {
    if (data.pattern[0] != 0 && data.pattern[1] == ':') return upper(data.pattern[0]);
    return static_cast<char>('A' + data.shell->current_drive());
}

void write_volume(CommandData& data) {
    new_line(data);
    write_text(data, " Volume in drive ");
    write_char(data, pattern_drive(data));
    write_line(data, " has no label");
}

// " Directory of C:\DIR": the pattern's directory, behind the current one
// when it is relative.
void write_directory_line(CommandData& data) {
    const char drive = pattern_drive(data);
    write_text(data, " Directory of ");
    const char* path =
        data.pattern[0] != 0 && data.pattern[1] == ':' ? data.pattern + 2 : data.pattern;
    // Counted from behind the drive, so the offset fits `path` and not data.pattern.
    const uint16_t name_start = text::name_start(path);
    if (path[0] == '\\') {
        write_char(data, drive);
        write_char(data, ':');
    } else {
        write_current_directory(data, static_cast<uint8_t>(drive));
        // The separator is needed only between two parts that are both there; with an empty
        // data.directory or no directory in the pattern it would be one too many.
        if (name_start != 0 && data.directory[0] != 0) write_char(data, '\\');
    }
    // The directory part without its last backslash, except for the root.
    uint16_t end = name_start;
    // "\DOS\*.*" has its name at 5, and `end` drops to 4 to show "\DOS". For "\*.*" it is 1, and
    // the test keeps the root's only backslash.
    if (end > 1 && path[end - 1] == '\\') --end;
    for (uint16_t i = 0; i < end; ++i) write_char(data, upper(path[i]));
    new_line(data);
    new_line(data);
}

// The true name of `directory` (the current one when empty) with a
// backslash behind, into `data.full_name`. The current directory, of the
// drive named if any, is the true name of ".".
void full_directory(CommandData& data, const char* directory) {
    const char* path = directory;
    char current[4] = {'.', 0, 0, 0};
    if (directory[0] == 0) {
        path = current;
    } else if (directory[1] == ':' && directory[2] == 0) {
        // "A:" becomes "A:.", which names that drive's current directory in a form full_path can
        // resolve.
        current[0] = directory[0];
        current[1] = ':';
        current[2] = '.';
        path = current;
    }
    // If the name cannot be resolved, the directory is shown as it was given.
    if (!data.handles->full_path(path, data.full_name))
        copy_text(data.full_name, directory, sizeof data.full_name);
    uint16_t length = text_length(data.full_name);
    // The backslash lets a bare /S listing put a file name directly behind the directory. It is
    // left out when there is no room for it and the end mark.
    if (length > 0 && data.full_name[length - 1] != '\\' && length + 1u < sizeof data.full_name) {
        data.full_name[length++] = '\\';
        data.full_name[length] = 0;
    }
}

// A directory's line of /S: its true name, without the last backslash but
// for the root's.
void write_subdirectory_line(CommandData& data, const char* shown) {
    write_text(data, " Directory of ");
    const uint16_t length = text_length(shown);
    for (uint16_t i = 0; i < length; ++i) {
        // "C:\" has three characters and is written whole; "C:\DOS\" has seven and loses its last
        // one.
        if (i + 1 < length || length <= 3) write_char(data, shown[i]);
    }
    new_line(data);
    new_line(data);
}

// An entry needs all the required bits and none of the refused ones. A bit both required and
// refused, as from "/AH-H", therefore matches nothing.
bool wanted(const Listing& listing, uint8_t attributes) {
    if (!listing.all_attributes) return true;
    return (attributes & listing.attributes_required) == listing.attributes_required &&
           (attributes & listing.attributes_refused) == 0;
}

// Copies the fields out of the transfer area, so that the entry outlives the next find_next and
// can wait in the sorting table.
DirEntry take_found(const CommandData& data) {
    DirEntry entry{};
    copy_text(entry.name, record_name(data), sizeof entry.name);
    entry.attributes = found(data).attribute();
    entry.time = found(data).time();
    entry.date = found(data).date();
    entry.size = found(data).size();
    return entry;
}

// Lists the entries of `pattern` (a directory part and a name); false when
// Ctrl-C ended the listing. `any` tells whether one was there.
bool list_entries(CommandData& data, Listing& listing, const char* pattern, const char* directory,
                  bool& any) {
    platform::Dos& dos = *data.area.dos;
    // DOS keeps one current transfer address for all searches, so it is set before each search
    // starts.
    dos.set_transfer_address(far_from_near(data.area.transfer_area));
    const uint8_t search = listing.all_attributes ? every_entry : platform::attribute::directory;
    any = false;
    // Finding nothing is not a failure here: the result stays true, and `any` tells the caller.
    if (!dos.find_first(pattern, search)) return true;
    uint16_t kept = 0;
    do {
        // In a do loop `continue` goes to the condition, so an unwanted entry still moves the
        // search on.
        if (!wanted(listing, found(data).attribute())) continue;
        any = true;
        const DirEntry entry = take_found(data);
        // The table holds max_sorted_entries. Entries found once it is full are written at once,
        // unsorted and ahead of those kept.
        if (listing.sorted && kept < max_sorted_entries) {
            data.dir_entries[kept++] = entry;
        } else if (!write_entry(data, listing, entry, directory)) {
            return false;
        }
    } while (dos.find_next());
    sort_entries(data.dir_entries, kept, listing.order);
    for (uint16_t i = 0; i < kept; ++i) {
        if (!write_entry(data, listing, data.dir_entries[i], directory)) return false;
    }
    end_entries(data, listing);
    return true;
}

void write_free(CommandData& data) {
    platform::DiskSpace space{};
    uint32_t free_bytes = 0;
    // get_free_space takes drives counted from 1, so 'C' becomes 3, unlike current_drive, which
    // counts from zero.
    const uint8_t drive = static_cast<uint8_t>(pattern_drive(data) - 'A' + 1);
    // One factor is widened before multiplying so that the product is formed in 32 bits: 20000
    // clusters of 4 sectors of 512 bytes are 40960000. A failed call leaves the figure at zero.
    if (data.shell->get_free_space(drive, space))
        free_bytes = static_cast<uint32_t>(space.free_clusters) * space.sectors_per_cluster *
                     space.bytes_per_sector;
    write_number(data, free_bytes, 32);
    write_line(data, " bytes free");
}

// One directory of a /S walk: its entries, and its counts when it had any.
bool list_one(CommandData& data, Listing& listing, const char* directory, const char* name) {
    char pattern[line_size];
    copy_text(pattern, directory, line_size);
    uint16_t length = text_length(pattern);
    append(pattern, length, name);
    // Both start anew for each directory: they feed its own counts, and `entries` also sets the
    // column of a wide listing.
    listing.entries = 0;
    listing.bytes = 0;
    // The header comes only for a directory with matches: look first.
    data.area.dos->set_transfer_address(far_from_near(data.area.transfer_area));
    const uint8_t search = listing.all_attributes ? every_entry : platform::attribute::directory;
    bool there = false;
    if (data.area.dos->find_first(pattern, search)) {
        // Stops at the first match. list_entries then searches again from the start, so the entry
        // seen here is not lost.
        do there = wanted(listing, found(data).attribute());
        while (!there && data.area.dos->find_next());
    }
    // A directory without matches is passed over silently and the walk goes on; false is kept for
    // a listing that was ended.
    if (!there) return true;
    full_directory(data, directory);
    char shown[sizeof data.full_name];
    // The listing works from its own copy, so later use of the shared full_name buffer cannot
    // change the prefix of a bare entry.
    copy_text(shown, data.full_name, sizeof shown);
    if (!listing.bare) write_subdirectory_line(data, shown);
    bool any = false;
    if (!list_entries(data, listing, pattern, shown, any)) return false;
    // Counted only after a complete listing. The caller takes zero at the end of the walk to mean
    // that nothing matched anywhere.
    ++listing.directories_listed;
    listing.total_entries += listing.entries;
    listing.total_bytes += listing.bytes;
    if (!listing.bare) {
        write_counts(data, listing.entries, listing.bytes);
        new_line(data);
    }
    return true;
}

// /S: the pattern's directory and every one below it, depth first.
bool list_tree(CommandData& data, Listing& listing) {
    char directory[line_size];
    const uint16_t start = text::name_start(data.pattern);
    for (uint16_t i = 0; i < start; ++i) directory[i] = data.pattern[i];
    directory[start] = 0;
    char name[16];
    // The name is kept apart from the path because it is applied in each directory, while the
    // search for subdirectories uses "*.*".
    copy_text(name, data.pattern + start, sizeof name);
    if (!list_one(data, listing, directory, name)) return false;
    platform::Dos& dos = *data.area.dos;
    uint16_t depth = 0;
    uint16_t lengths[max_tree_depth];
    bool first = true;
    for (;;) {
        dos.set_transfer_address(far_from_near(data.area.transfer_area));
        bool found_one = false;
        if (first) {
            uint16_t length = text_length(directory);
            char pattern[line_size];
            copy_text(pattern, directory, line_size);
            append(pattern, length, "*.*");
            // Hidden and system directories are entered too, whatever /A says; /A only picks what
            // list_one shows.
            found_one = dos.find_first(pattern, every_entry);
        } else {
            // DOS keeps what find_next needs in the first 21 bytes of the transfer area. Searches
            // made below this level have overwritten them, so they are put back before this one
            // goes on.
            for (uint16_t i = 0; i < 21; ++i)
                data.area.transfer_area[i] = data.tree_states[depth][i];
            found_one = dos.find_next();
        }
        first = false;
        // "." and ".." have to be skipped, or the walk would enter the same directory again or
        // climb above its start.
        while (found_one && (!found(data).is_directory() || record_name(data)[0] == '.'))
            found_one = dos.find_next();
        if (!found_one) {
            // Nothing left at depth 0 ends the walk. Elsewhere it returns to the parent, and as
            // `first` is false by now, the parent's search is resumed and not restarted.
            if (depth == 0) return true;
            --depth;
            directory[lengths[depth]] = 0;
            continue;
        }
        // Saved before the tests below, because their `continue` also resumes from this state.
        for (uint16_t i = 0; i < 21; ++i) data.tree_states[depth][i] = data.area.transfer_area[i];
        uint16_t length = text_length(directory);
        // Leaves room for a 12-character name, the backslash and the end mark. A directory too
        // deep or too long is not entered, but the ones beside it are still searched.
        if (depth + 1 >= max_tree_depth || length + 14 >= line_size) continue;
        lengths[depth] = length;
        append(directory, length, record_name(data));
        append(directory, length, "\\");
        ++depth;
        if (!list_one(data, listing, directory, name)) return false;
        first = true;
    }
}

}  // namespace

bool is_directory(CommandData& data, const char* path) {
    return filecmd::names_directory(data.files, path);
}

namespace handlers {

Outcome dir(CommandData& data, const char* arguments) {
    Listing listing;
    if (!parse_arguments(data, arguments, listing)) return Outcome::failed;
    // The drive is checked before build_pattern, which may look at the disk to see whether the
    // path is a directory.
    if (listing.has_path && !drive_is_valid(data, data.second_argument)) return Outcome::failed;
    build_pattern(data, listing);
    // The volume line takes its drive from the pattern, so it comes after build_pattern.
    if (!listing.bare) write_volume(data);
    if (listing.tree) {
        if (!listing.bare) new_line(data);
        if (!list_tree(data, listing)) return Outcome::failed;
        // Judged only after the whole walk, since a match may be in the last directory. By then
        // list_one has added each directory's counts to the totals.
        if (listing.directories_listed == 0) {
            write_line(data, "File not found");
            return Outcome::failed;
        }
        if (listing.bare) return Outcome::done;
        write_line(data, "Total files listed:");
        write_counts(data, listing.total_entries, listing.total_bytes);
        write_free(data);
        return Outcome::done;
    }
    if (!listing.bare) write_directory_line(data);
    bool any = false;
    // The directory is empty because write_entry puts it before a name only for bare entries with
    // /S.
    if (!list_entries(data, listing, data.pattern, "", any)) return Outcome::failed;
    if (!any) {
        write_line(data, "File not found");
        return Outcome::failed;
    }
    if (listing.bare) return Outcome::done;
    write_counts(data, listing.entries, listing.bytes);
    write_free(data);
    return Outcome::done;
}

}  // namespace handlers
}  // namespace command
