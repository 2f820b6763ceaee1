// SPDX-License-Identifier: GPL-2.0-or-later
#include <algorithm>

#include "platform/emulated/kernel/dos_name.hpp"
#include "platform/emulated/kernel/drive_folder.hpp"

namespace platform::emulated {

namespace {
// 1994-01-01 00:00: one fixed stamp keeps listings the same on every run.
constexpr uint16_t builtin_date = (14 << 9) | (1 << 5) | 1;
}  // namespace

// A name that has no canonical form is dropped without a word, and a second file of the same name
// replaces the first. Only name and size are kept, no contents. Sorting after each addition keeps
// files_ in name order, which list passes on and find_first counts on.
void MemoryDrive::add_file(const std::string& name, uint32_t size) {
    std::string canonical;
    if (!canonical_dos_name(name, canonical)) return;
    std::erase_if(files_, [&](const FolderEntry& e) { return e.name == canonical; });
    files_.push_back({canonical, attribute::read_only, 0, builtin_date, size});
    std::sort(files_.begin(), files_.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
}

// The answer for a folder that does not override this. Drives::resolve_program handles the
// built-in drive before it would get here.
DosResult<HostProgram> DriveFolder::open_program(const DosDirectory&, const std::string&) {
    return dos_failure(dos_error::invalid_format);
}

// Null means there is no host directory to work in; Drives::open_current_directory hands it on to
// its caller.
std::unique_ptr<HostHandle> DriveFolder::open_working_directory(const DosDirectory&) {
    return nullptr;
}

DosResult<std::unique_ptr<DriveFile>> DriveFolder::open_file(const DosDirectory& directory,
                                                             const std::string& name, uint8_t) {
    // Looked up first so that the error tells the cases apart: an absent name gives what find
    // reports, and only a file that exists gives access denied.
    const DosResult<FolderEntry> entry = find(directory, name);
    if (!entry) return dos_failure(entry.error());
    return dos_failure(dos_error::access_denied);
}

DosResult<std::unique_ptr<DriveFile>> DriveFolder::create_file(const DosDirectory&,
                                                               const std::string&, bool) {
    return dos_failure(dos_error::access_denied);
}

DosResult<> DriveFolder::make_directory(const DosDirectory&, const std::string&) {
    return dos_failure(dos_error::access_denied);
}

DosResult<> DriveFolder::set_attributes(const DosDirectory& directory, const std::string& name,
                                        uint8_t) {
    // A drive that keeps nothing of its own: its files are there, unchanged.
    const DosResult<FolderEntry> entry = find(directory, name);
    if (!entry) return failure_of(entry);
    return dos_failure(dos_error::access_denied);
}

DosResult<> DriveFolder::remove_directory(const DosDirectory&, const std::string&) {
    return dos_failure(dos_error::access_denied);
}

DosResult<Listing> DriveFolder::list_matching(const DosDirectory& directory,
                                              const FcbName& pattern) {
    // Takes the whole listing and strikes out what does not match, which leaves the order of the
    // rest as list gave it. An entry whose name does not parse as an FCB name is dropped too, as
    // no pattern could be compared with it.
    DosResult<Listing> listing = list(directory);
    if (!listing) return listing;
    std::erase_if(listing->entries, [&](const ListedEntry& entry) {
        FcbName name;
        return !parse_fcb_name(entry.dos_name(), false, name) || !fcb_matches(pattern, name);
    });
    return listing;
}

DosResult<Listing> MemoryDrive::list(const DosDirectory& directory) {
    // A directory is the list of its components, so an empty one is the root, the only directory
    // this drive has.
    if (!directory.empty()) return dos_failure(dos_error::path_not_found);
    Listing listing;
    for (const FolderEntry& file : files_) listing.add(file, {});
    return listing;
}

DosResult<FolderEntry> MemoryDrive::find(const DosDirectory& directory, const std::string& name) {
    if (!directory.empty()) return dos_failure(dos_error::path_not_found);
    for (const FolderEntry& file : files_) {
        // An exact comparison: the caller passes the canonical form, as Drives::file_name makes
        // it, since files_ holds nothing else.
        if (file.name == name) return file;
    }
    return dos_failure(dos_error::file_not_found);
}

// Nothing on the built-in drive can be deleted: 5 for a file that is there.
DosResult<> MemoryDrive::remove(const DosDirectory& directory, const std::string& name,
                                std::string_view) {
    const DosResult<FolderEntry> found = find(directory, name);
    return dos_failure(found ? dos_error::access_denied : found.error());
}

DosResult<> MemoryDrive::rename(const DosDirectory& directory, const std::string& name,
                                std::string_view spelling, const DosDirectory&,
                                const std::string&) {
    // Fails just as remove does, with access denied for a file that exists and otherwise the error
    // of find. The new name is never looked at.
    return remove(directory, name, spelling);
}

std::optional<DiskSpace> MemoryDrive::free_space() {
    // A full drive: no cluster is free, and the total is the number of files, whatever their
    // sizes. Three files show as three clusters of one 512-byte sector.
    return DiskSpace{1, 0, 512, static_cast<uint16_t>(files_.size())};
}

}  // namespace platform::emulated
