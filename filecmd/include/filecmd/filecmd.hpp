// SPDX-License-Identifier: GPL-2.0-or-later
// File commands: the matches of a DOS pattern as full paths, delete every
// match, rename every match after a target pattern with wildcards.
#pragma once

#include <cstdint>

#include "platform/program_area.hpp"

namespace filecmd {

struct FileCommands {
    platform::ProgramArea* area;
    uint16_t name_position;  // index into area->path_buffer
    char rename_buffer[64];
    uint8_t probe_area[128];
    platform::FarPtr saved_transfer_address;
};

// A pattern longer than 50 characters finds nothing and searches nothing:
// its full paths might not fit in `path_buffer`.
bool find_first_match(FileCommands& files, const char* pattern);
bool find_next_match(FileCommands& files);
void delete_matches(FileCommands& files, const char* pattern);
// Deletes the match in `path_buffer` and every match after it: carries on
// from a find_first_match that found a file, with no second search.
void delete_found(FileCommands& files);

// Whether `path` (no wildcards) names an existing directory. The search
// record goes to the probe area; the transfer area and the transfer address
// are left as they were.
bool names_directory(FileCommands& files, const char* path);

// Old and new name, in the order the rename service takes them. `new_name`
// is null when the new name would not fit in `rename_buffer`: that match is
// not renamed.
struct RenameNames {
    const char* old_name;
    const char* new_name;
};

RenameNames build_rename_target(FileCommands& files, const char* target_pattern,
                                const char* source_path);
void rename_matches(FileCommands& files, const char* source_pattern, const char* target_pattern);
// Renames the match in `path_buffer` and every match after it, as
// delete_found() deletes them.
void rename_found(FileCommands& files, const char* target_pattern);

}  // namespace filecmd
