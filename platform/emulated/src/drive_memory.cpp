/*
 * Keeps a drive that is just a sorted list of read-only files in its root, with names and sizes
 * but no contents, and gives DriveFolder its fallback answers for opening programs and working
 * directories. add_file fills the list, and list and find read it, refusing any directory but the
 * root. remove and rename go through find only to choose the right error, as neither can succeed.
 * DriveFolder::list_matching builds on the drive's own list and then strips what the pattern does
 * not match.
 */
#include <algorithm>

#include "platform/emulated/dos_name.hpp"
#include "platform/emulated/drive_folder.hpp"

namespace platform::emulated {

namespace {
// 1994-01-01 00:00: one fixed stamp keeps listings the same on every run.
constexpr uint16_t builtin_date = (14 << 9) | (1 << 5) | 1;
}  // namespace

// A name that has no canonical DOS form is ignored without notice. Adding a name again replaces
// the earlier entry, so names stay unique and find can stop at the first match.
void MemoryDrive::add_file(const std::string& name, uint32_t size) {
    std::string canonical;
    if (!canonical_dos_name(name, canonical)) return;
    std::erase_if(files_, [&](const FolderEntry& e) { return e.name == canonical; });
    files_.push_back({canonical, attribute::read_only, 0, builtin_date, size});
    std::sort(files_.begin(), files_.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
}

bool DriveFolder::open_program(const DosDirectory&, const std::string&, HostProgram&,
                               uint16_t& error) {
    error = dos_error::invalid_format;
    return false;
}

std::unique_ptr<HostHandle> DriveFolder::open_working_directory(const DosDirectory&) {
    return nullptr;
}

bool DriveFolder::list_matching(const DosDirectory& directory, const FcbName& pattern,
                                Listing& listing, uint16_t& error) {
    if (!list(directory, listing, error)) return false;
    // An entry whose name does not parse as a plain FCB name is dropped too, since no pattern
    // could be held against it.
    std::erase_if(listing.entries, [&](const ListedEntry& entry) {
        FcbName name;
        return !parse_fcb_name(entry.dos_name(), false, name) || !fcb_matches(pattern, name);
    });
    return true;
}

bool MemoryDrive::list(const DosDirectory& directory, Listing& listing, uint16_t& error) {
    if (!directory.empty()) {
        error = dos_error::path_not_found;
        return false;
    }
    listing.clear();
    for (const FolderEntry& file : files_) listing.add(file, {});
    return true;
}

bool MemoryDrive::find(const DosDirectory& directory, const std::string& name, FolderEntry& entry,
                       uint16_t& error) {
    if (!directory.empty()) {
        error = dos_error::path_not_found;
        return false;
    }
    for (const FolderEntry& file : files_) {
        if (file.name == name) {
            entry = file;
            return true;
        }
    }
    error = dos_error::file_not_found;
    return false;
}

bool MemoryDrive::remove(const DosDirectory& directory, const std::string& name, std::string_view,
                         uint16_t& error) {
    FolderEntry entry;
    // An existing file answers access denied; otherwise the error that find has set stands.
    if (find(directory, name, entry, error)) error = dos_error::access_denied;
    return false;
}

bool MemoryDrive::rename(const DosDirectory& directory, const std::string& name,
                         std::string_view spelling, const DosDirectory&, const std::string&,
                         uint16_t& error) {
    // The target plays no part: the source alone decides between not found and access denied.
    return remove(directory, name, spelling, error);
}

bool MemoryDrive::free_space(DiskSpace& space) {
    space = {1, 0, 512, static_cast<uint16_t>(files_.size())};
    return true;
}

}  // namespace platform::emulated
