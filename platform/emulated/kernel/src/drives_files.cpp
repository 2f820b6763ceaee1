// SPDX-License-Identifier: GPL-2.0-or-later
// The file services of programs on the drives: open, create, directories,
// attributes and true names, each confined to its drive's folder.
#include <algorithm>

#include "platform/emulated/kernel/drives.hpp"
#include "text/names.hpp"

namespace platform::emulated {

// Answers the calls that open, create, remove and describe files by path. Each one resolves the
// path, brings the last component into canonical form, applies the DOS rules that need no disk,
// and only then calls the drive's folder, whose result or error goes back unchanged. The order of
// these checks decides which error a program sees. full_path alone works on the text and asks no
// folder. For a device test only the part before the first dot counts, so NUL.TXT is tested as
// NUL.
bool Drives::names_device(const std::string& name) {
    const size_t dot = name.find('.');
    const size_t length = dot == std::string::npos ? name.size() : dot;
    return text::is_device_name(name.c_str(), static_cast<uint16_t>(length));
}

DosResult<std::unique_ptr<DriveFile>> Drives::open_file(const char* path, uint8_t access) {
    const DosResult<DosPath> resolved = resolve(path);
    if (!resolved) return dos_failure(resolved.error());
    const DosResult<std::string> name = file_name(*resolved);
    if (!name) return dos_failure(name.error());
    if (names_device(*name)) return dos_failure(dos_error::access_denied);
    // The caller owns the opened file; nothing about it is kept here.
    return drives_[resolved->drive].folder->open_file(resolved->directory, *name, access);
}

DosResult<std::unique_ptr<DriveFile>> Drives::create_file(const char* path, bool only_new) {
    const DosResult<DosPath> resolved = resolve(path);
    if (!resolved) return dos_failure(resolved.error());
    // A name that is no 8.3 name cannot be made: DOS says path not found.
    const DosResult<std::string> name = file_name(*resolved);
    if (!name) return dos_failure(dos_error::path_not_found);
    if (names_device(*name)) return dos_failure(dos_error::access_denied);
    return drives_[resolved->drive].folder->create_file(resolved->directory, *name, only_new);
}

DosResult<> Drives::make_directory(const char* path) {
    const DosResult<DosPath> resolved = resolve(path);
    if (!resolved) return dos_failure(resolved.error());
    const DosResult<std::string> name = file_name(*resolved);
    if (!name) return dos_failure(dos_error::path_not_found);
    if (names_device(*name)) return dos_failure(dos_error::access_denied);
    // The full path of the new directory is measured before it is made, against the limit that
    // change_directory applies, so no directory comes into being that could not be entered
    // afterwards.
    DosDirectory made = resolved->directory;
    made.push_back(*name);
    if (directory_text(made).size() >= max_directory_text)
        return dos_failure(dos_error::path_not_found);
    return drives_[resolved->drive].folder->make_directory(resolved->directory, *name);
}

DosResult<> Drives::remove_directory(const char* path) {
    const DosResult<DosPath> resolved = resolve(path);
    if (!resolved) return dos_failure(resolved.error());
    const DosResult<std::string> name = file_name(*resolved);
    if (!name) return dos_failure(dos_error::path_not_found);
    DosDirectory removed = resolved->directory;
    removed.push_back(*name);
    // The current directory of its drive, or one above it, stays.
    const DosDirectory& current = drives_[resolved->drive].current;
    // Equal first components mean that the current directory is the one to remove or lies below
    // it: in GAMES\SAVE, both GAMES and GAMES\SAVE stay. The size test comes first, as std::equal
    // would otherwise read past the end of a shorter `current`.
    if (current.size() >= removed.size() &&
        std::equal(removed.begin(), removed.end(), current.begin()))
        return dos_failure(dos_error::current_directory);
    return drives_[resolved->drive].folder->remove_directory(resolved->directory, *name);
}

DosResult<uint8_t> Drives::get_attributes(const char* path) {
    const DosResult<DosPath> resolved = resolve(path);
    if (!resolved) return dos_failure(resolved.error());
    const DosResult<std::string> name = file_name(*resolved);
    if (!name) return dos_failure(name.error());
    const DosResult<FolderEntry> entry =
        drives_[resolved->drive].folder->find(resolved->directory, *name);
    if (!entry) return dos_failure(entry.error());
    return entry->attributes;
}

DosResult<> Drives::set_attributes(const char* path, uint8_t attributes) {
    const DosResult<DosPath> resolved = resolve(path);
    if (!resolved) return dos_failure(resolved.error());
    const DosResult<std::string> name = file_name(*resolved);
    if (!name) return dos_failure(name.error());
    // These two bits say what an entry is and cannot be given to a file. Tested after the name, so
    // a bad path reports its own error first.
    if ((attributes & (attribute::directory | attribute::volume_label)) != 0)
        return dos_failure(dos_error::access_denied);
    return drives_[resolved->drive].folder->set_attributes(resolved->directory, *name, attributes);
}

// A last component "." or ".." names a directory: the path is that
// directory's own, as DOS gives it ("C:\" at the root).
DosResult<std::string> Drives::full_path(const char* path) const {
    DosResult<DosPath> resolved = resolve(path);
    if (!resolved) return dos_failure(resolved.error());
    // Any other last component stays as resolve left it, whether or not such a file exists.
    if (resolved->name == "." || resolved->name == "..") {
        const DosResult<> folded = fold_into_directory(*resolved);
        if (!folded) return dos_failure(folded.error());
    }
    std::string text(1, static_cast<char>('A' + resolved->drive));
    text += ":\\" + directory_text(resolved->directory);
    if (!resolved->name.empty()) {
        // The text already ends in a backslash at the root, so a second one is added only behind a
        // directory: C:\FILE, but C:\GAMES\FILE.
        if (!resolved->directory.empty()) text += '\\';
        text += resolved->name;
    }
    return text;
}

}  // namespace platform::emulated
