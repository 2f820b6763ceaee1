// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/emulated/kernel/dos_path.hpp"

#include <string_view>

#include "platform/emulated/kernel/dos_name.hpp"

namespace platform::emulated {

namespace {

bool is_separator(char c) {
    return c == '\\' || c == '/';
}

bool is_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The second character is read only after a letter, so an empty path is not read past its end.
bool has_drive(const char* path) {
    return is_letter(path[0]) && path[1] == ':';
}

// Steps into one directory component of a path.
bool enter(DosDirectory& directory, std::string_view component) {
    if (component == ".") return true;
    if (component == "..") {
        // At the root, ".." stays there and still succeeds.
        if (!directory.empty()) directory.pop_back();
        return true;
    }
    std::string name;
    if (!canonical_dos_name(component, name)) return false;
    directory.push_back(name);
    return true;
}

}  // namespace

uint8_t path_drive(const char* path, uint8_t current_drive) {
    if (!has_drive(path)) return current_drive;
    return static_cast<uint8_t>(dos_upper(path[0]) - 'A');
}

// A path without a leading separator starts from current_directory even when it names a drive, so
// the caller must pass the directory of the drive that path_drive gives.
DosResult<DosPath> resolve_dos_path(const char* path, uint8_t current_drive,
                                    const DosDirectory& current_directory) {
    DosPath resolved;
    resolved.drive = path_drive(path, current_drive);
    std::string_view rest(has_drive(path) ? path + 2 : path);
    resolved.directory.clear();
    if (!rest.empty() && is_separator(rest.front())) {
        rest.remove_prefix(1);
    } else {
        resolved.directory = current_directory;
    }
    // Each part that ends in a separator is entered; what follows the last one is the name.
    // "C:\A\B.TXT" gives drive 2, directory A and name "B.TXT". A doubled separator makes an empty
    // part, which enter refuses.
    for (;;) {
        size_t end = 0;
        while (end < rest.size() && !is_separator(rest[end])) ++end;
        if (end == rest.size()) break;
        if (!enter(resolved.directory, rest.substr(0, end)))
            return dos_failure(dos_error::path_not_found);
        rest.remove_prefix(end + 1);
    }
    // Only put in upper case, not checked, so it can still hold wildcards, "..", or nothing after
    // a closing separator.
    resolved.name = dos_upper(rest);
    return resolved;
}

// Treats the last part as a directory too, so a name of ".." goes up one level. On failure the
// path is left as it was.
DosResult<> fold_into_directory(DosPath& path) {
    if (path.name.empty()) return {};
    if (!enter(path.directory, path.name)) return dos_failure(dos_error::path_not_found);
    path.name.clear();
    return {};
}

}  // namespace platform::emulated
