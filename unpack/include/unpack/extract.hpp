// SPDX-License-Identifier: GPL-2.0-or-later
// Extraction of ZIP members to DOS files: the work shared by the package's
// self-extracting archive and its setup program.
//
// Every member goes below the target folder under its checked DOS path; a
// member that fails (an unsafe name, a CRC mismatch, a full disk) leaves no
// file behind and the file it was to replace as it was. All state is in a
// Workspace that the caller owns.
#pragma once

#include <cstdint>

#include "archive/archive.hpp"
#include "platform/dos_files.hpp"

namespace unpack {

// The program's return codes.
enum class Outcome : uint8_t {
    ok = 0,
    member_failed = 1,   // some member was not extracted; the others were
    archive_failed = 2,  // the archive could not be opened or read
    write_failed = 3,    // a file could not be written (full disk, no room for a name)
    usage = 4,           // a bad command line
};

inline constexpr uint8_t max_selected = 16;
// DOS's limit for a path, with its NUL.
inline constexpr uint16_t path_capacity = 64;

// What to extract, and where.
struct Request {
    const char* archive_path;
    // "" for the current directory; created when missing.
    const char* target;
    // Members named here (DOS paths, any case, '/' or '\'), or every member
    // when `selected_count` is 0. With `exclude_selected`, every member but
    // those.
    const char* selected[max_selected];
    uint8_t selected_count;
    bool exclude_selected;
    // Replace an existing file without asking.
    bool overwrite;
    // Write a line for each member extracted.
    bool verbose;
};

// Everything extraction works in. The inflate state alone is over 32 KiB.
struct Workspace {
    archive::InflateState inflate;
    archive::ZipArchive zip;
    archive::ZipEntry entry;
    char output_path[path_capacity];
    // The new file beside output_path until it is whole.
    char temporary_path[path_capacity];
    char archive_full_path[128];
    char output_full_path[128];
    bool selected_found[max_selected];
    // Names of the files extracted, in archive order, each with its NUL.
    char extracted[512];
    uint16_t extracted_length;
};

Outcome extract(platform::DosFiles& files, const Request& request, Workspace& work);

}  // namespace unpack
