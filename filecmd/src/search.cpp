// SPDX-License-Identifier: GPL-2.0-or-later
// The matches of a DOS pattern, one full path at a time, and delete of every
// match.
#include "filecmd/filecmd.hpp"
#include "text/names.hpp"
#include "text/strings.hpp"

namespace filecmd {

namespace {

using platform::far_from_near;

constexpr uint8_t ordinary_files = 0x00;

// The pattern, a backslash, "*.*" and the terminator, and later a found name
// of up to 12 characters with its terminator after the added backslash, all
// fit in the 64 bytes of the path buffer for patterns up to this length.
constexpr uint16_t max_pattern_length = 50;

// Writes "*.*" and a terminator at `position`.
void write_all_files(char* buffer, uint16_t position) {
    buffer[position] = '*';
    buffer[position + 1] = '.';
    buffer[position + 2] = '*';
    buffer[position + 3] = '\0';
}

// Copies the found name from the transfer area behind the directory part.
void take_found_name(FileCommands& files) {
    platform::ProgramArea& area = *files.area;
    const platform::FindRecord found(far_from_near(area.transfer_area));
    text::copy_string(found.name(), far_from_near(area.path_buffer + files.name_position));
}

bool pattern_fits(const char* pattern) {
    for (uint16_t length = 0; length <= max_pattern_length; ++length) {
        if (pattern[length] == '\0') return true;
    }
    return false;
}

// Copies the pattern into the path buffer and gives the position of the
// terminator; `name_position` ends just after the last ':' or '\'.
uint16_t copy_pattern(FileCommands& files, const char* pattern) {
    char* buffer = files.area->path_buffer;
    files.name_position = 0;
    uint16_t position = 0;
    for (;; ++position) {
        const char c = pattern[position];
        buffer[position] = c;
        if (c == '\0') return position;
        if (c == ':' || c == '\\') files.name_position = static_cast<uint16_t>(position + 1);
    }
}

bool name_part_has_wildcard(const FileCommands& files) {
    for (const char* c = files.area->path_buffer + files.name_position; *c != '\0'; ++c) {
        if (text::is_wildcard(*c)) return true;
    }
    return false;
}

}  // namespace

bool find_first_match(FileCommands& files, const char* pattern) {
    platform::ProgramArea& area = *files.area;
    platform::Dos& dos = *area.dos;
    dos.set_transfer_address(far_from_near(area.transfer_area));
    // A longer pattern could make the path run past the buffer: no search.
    if (!pattern_fits(pattern)) return false;

    const uint16_t end = copy_pattern(files, pattern);
    if (end > 0 && area.path_buffer[end - 1] == '\\') write_all_files(area.path_buffer, end);

    if (dos.find_first(area.path_buffer, ordinary_files)) {
        take_found_name(files);
        return true;
    }
    if (name_part_has_wildcard(files)) return false;
    // No file of that name: take the pattern as a directory. Its name part is
    // "*.*" now, so a failing second search ends the call.
    area.path_buffer[end] = '\\';
    files.name_position = static_cast<uint16_t>(end + 1);
    write_all_files(area.path_buffer, files.name_position);
    if (!dos.find_first(area.path_buffer, ordinary_files)) return false;
    take_found_name(files);
    return true;
}

bool find_next_match(FileCommands& files) {
    platform::ProgramArea& area = *files.area;
    area.dos->set_transfer_address(far_from_near(area.transfer_area));
    if (!area.dos->find_next()) return false;
    take_found_name(files);
    return true;
}

void delete_matches(FileCommands& files, const char* pattern) {
    if (find_first_match(files, pattern)) delete_found(files);
}

void delete_found(FileCommands& files) {
    do {
        files.area->dos->delete_file(files.area->path_buffer);
    } while (find_next_match(files));
}

}  // namespace filecmd
