// SPDX-License-Identifier: GPL-2.0-or-later
// DOS paths: an optional drive letter, a directory part relative to the
// drive's current directory or to its root, and a last component.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/emulated/kernel/dos_error.hpp"
#include "platform/emulated/kernel/dos_result.hpp"

namespace platform::emulated {

// A directory as the DOS names of its components from the drive's root.
using DosDirectory = std::vector<std::string>;

struct DosPath {
    uint8_t drive = 0;       // 0 = A
    DosDirectory directory;  // where the last component lies
    std::string name;        // the last component as written, upper case; may be empty
};

// The drive that `path` names (0 = A), or `current_drive` when it names none.
uint8_t path_drive(const char* path, uint8_t current_drive);

// Resolves `path` against `current_directory`, the current directory of the
// drive it names. Both '\' and '/' separate; "." stays, ".." goes up and
// stays at the root. Error 3 (path not found) when a directory component is
// empty or no valid 8.3 name.
DosResult<DosPath> resolve_dos_path(const char* path, uint8_t current_drive,
                                    const DosDirectory& current_directory);

// Takes a last component of ".", ".." or a directory name into the
// directory part, for a path that names a directory itself.
DosResult<> fold_into_directory(DosPath& path);

}  // namespace platform::emulated
