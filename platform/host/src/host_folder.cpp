// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/host/host_folder.hpp"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "folder_index.hpp"
#include "host_folder_io.hpp"
#include "program_file.hpp"
#include "short_names.hpp"
#include "taken_names.hpp"

namespace platform::host {

namespace {

using emulated::dos_failure;
using emulated::DosDirectory;
using emulated::DosResult;
using emulated::FolderEntry;
using io::Descriptor;
using io::HostEntry;
namespace dos_error = emulated::dos_error;

constexpr int directory_flags = O_RDONLY | O_DIRECTORY;
constexpr uint16_t bytes_per_sector = 512;
constexpr uint16_t sectors_per_cluster = 64;

uint16_t clusters(uint64_t blocks, uint64_t block_size) {
    const uint64_t count = blocks * block_size / (uint64_t{bytes_per_sector} * sectors_per_cluster);
    return static_cast<uint16_t>(std::min<uint64_t>(count, 0xFFFF));
}

}  // namespace

HostResult<std::shared_ptr<HostFolder>> HostFolder::open(const std::string& folder) {
    const int root = ::open(folder.c_str(), directory_flags | O_CLOEXEC);
    if (root < 0) return host_failure(errno == ENOTDIR ? "not a folder" : std::strerror(errno));
    // Opening it read it; a name in it reached through it needs search
    // permission too. A folder without is refused now rather than shown
    // empty.
    const int searched = openat(root, ".", O_PATH | O_CLOEXEC);
    if (searched < 0) {
        const int search_error = errno;
        close(root);
        return host_failure(std::strerror(search_error));
    }
    close(searched);
    char resolved[PATH_MAX];
    const std::string path = realpath(folder.c_str(), resolved) != nullptr ? resolved : folder;
    return std::make_shared<HostFolder>(root, path);
}

HostFolder::HostFolder(int root, std::string root_path)
    : root_(root),
      root_path_(std::move(root_path)),
      taken_(new TakenNames),
      index_(new FolderIndex),
      attributes_(new io::DosAttributes) {}

HostFolder::~HostFolder() {
    if (searched_fd_ >= 0) close(searched_fd_);
    close(root_);
}

bool HostFolder::lookup(int folder, const std::string& name, HostEntry& entry) const {
    if (io::lookup_usual(folder, name, entry) || lookup_other_spelling(folder, name, entry))
        return true;
    // A DOS name that no host name has may be a short name.
    return lookup_short_name(folder, name, entry);
}

bool HostFolder::lookup_short_name(int folder, const std::string& name, HostEntry& entry) const {
    if (!may_be_short_name(name)) return false;
    std::string host_name;
    if (index_->short_name(folder, held(folder), name, host_name))
        return !host_name.empty() && io::lookup_spelling(folder, host_name, name, entry);
    uint64_t names = 0;
    const bool found = io::lookup_short_name(folder, name, entry, &names);
    index_->passed(names);
    return found;
}

bool HostFolder::lookup_other_spelling(int folder, const std::string& name,
                                       HostEntry& entry) const {
    std::vector<std::string> others;
    if (!index_->other_spellings(folder, held(folder), name, others)) {
        uint64_t names = 0;
        const bool found = io::lookup_by_reading(folder, name, entry, &names);
        index_->passed(names);
        return found;
    }
    // In byte order, as a pass over the directory would prefer them.
    for (const std::string& other : others) {
        if (io::lookup_spelling(folder, other, name, entry)) return true;
    }
    return false;
}

bool HostFolder::taken(int directory, const std::string& name) {
    // A short name is taken as any other name: a file renamed to it would
    // move the name it stands for to another one.
    HostEntry entry;
    if (lookup_short_name(directory, name, entry)) return true;
    bool taken = true;
    if (index_->taken(directory, held(directory), name, taken)) return taken;
    return taken_->taken(directory, held(directory), name);
}

int HostFolder::directory_descriptor(const DosDirectory& directory, Descriptor& opened) const {
    if (directory.empty()) return root_;
    opened.reset(open_directory(directory, nullptr));
    return opened.get();
}

int HostFolder::acting_descriptor(const DosDirectory& directory, std::string_view spelling,
                                  Descriptor& opened) const {
    if (!spelling.empty() && searched_fd_ >= 0 && directory == searched_) return searched_fd_;
    return directory_descriptor(directory, opened);
}

void HostFolder::release_searched() {
    index_->released(searched_fd_);
    if (searched_fd_ >= 0) close(searched_fd_);
    searched_fd_ = -1;
    searched_.clear();
}

bool HostFolder::lookup(int folder, const std::string& name, std::string_view spelling,
                        HostEntry& entry) const {
    if (!spelling.empty() && io::lookup_spelling(folder, spelling, name, entry)) return true;
    return lookup(folder, name, entry);
}

int HostFolder::open_directory(const DosDirectory& directory, std::string* path) const {
    if (path != nullptr) *path = root_path_;
    if (directory.empty()) return fcntl(root_, F_DUPFD_CLOEXEC, 0);
    // The first name is looked up in the root's own descriptor, which is
    // held open: no copy of it to make and close, and its identity known.
    int current = root_;
    for (const std::string& component : directory) {
        if (current < 0) return -1;
        HostEntry entry;
        int next = -1;
        if (lookup(current, component, entry) && S_ISDIR(entry.status.st_mode))
            next = io::open_beneath(current, entry.host_name, directory_flags);
        if (current != root_) close(current);
        current = next;
        if (path != nullptr) *path += "/" + entry.host_name;
    }
    return current;
}

DosResult<emulated::Listing> HostFolder::list(const DosDirectory& directory) {
    return list_entries(directory, nullptr);
}

DosResult<emulated::Listing> HostFolder::list_matching(const DosDirectory& directory,
                                                       const emulated::FcbName& pattern) {
    return list_entries(directory, &pattern);
}

DosResult<emulated::Listing> HostFolder::list_entries(const DosDirectory& directory,
                                                      const emulated::FcbName* pattern) {
    // A new search sees the folder afresh, its renames included.
    taken_->forget();
    Descriptor opened;
    const int folder = directory_descriptor(directory, opened);
    emulated::Listing listing;
    if (folder < 0 || !io::scan(folder, pattern, *attributes_, listing))
        return dos_failure(dos_error::path_not_found);
    if (!directory.empty()) {
        // Held for the walk over what it showed.
        release_searched();
        searched_ = directory;
        searched_fd_ = opened.release();
    }
    return listing;
}

DosResult<FolderEntry> HostFolder::find(const DosDirectory& directory, const std::string& name) {
    Descriptor opened;
    const int folder = directory_descriptor(directory, opened);
    if (folder < 0) return dos_failure(dos_error::path_not_found);
    HostEntry found;
    if (!lookup(folder, name, found)) return dos_failure(dos_error::file_not_found);
    return io::folder_entry(*attributes_, folder, found);
}

DosResult<> HostFolder::remove(const DosDirectory& directory, const std::string& name,
                               std::string_view spelling) {
    Descriptor opened;
    const int folder = acting_descriptor(directory, spelling, opened);
    if (folder < 0) return dos_failure(dos_error::path_not_found);
    HostEntry entry;
    if (!lookup(folder, name, spelling, entry)) return dos_failure(dos_error::file_not_found);
    // Linux would unlink a read-only file in a writable folder; DOS does not.
    // The status is the lookup's fstatat of the name in the held folder
    // descriptor, without following a symbolic link. unlinkat then takes
    // that same single name beneath the same descriptor: it never follows a
    // link and fails on a directory. What is left is a window between the
    // fstatat and the unlinkat in which another program could put a
    // different (perhaps read-only) file under the name; no check made
    // before the unlinkat can close that window.
    if (!S_ISREG(entry.status.st_mode) || (entry.status.st_mode & S_IWUSR) == 0 ||
        unlinkat(folder, entry.host_name.c_str(), 0) != 0)
        return dos_failure(dos_error::access_denied);
    return {};
}

DosResult<> HostFolder::rename(const DosDirectory& directory, const std::string& name,
                               std::string_view spelling, const DosDirectory& new_directory,
                               const std::string& new_name) {
    Descriptor opened_from;
    const int from = acting_descriptor(directory, spelling, opened_from);
    if (from < 0) return dos_failure(dos_error::path_not_found);
    HostEntry entry;
    if (!lookup(from, name, spelling, entry)) return dos_failure(dos_error::file_not_found);
    // A rename within its directory takes the new name there too.
    const bool same_directory = directory == new_directory;
    Descriptor opened_to;
    const int to = same_directory ? from : directory_descriptor(new_directory, opened_to);
    if (to < 0) return dos_failure(dos_error::path_not_found);
    // New names are written in upper case, as DOS writes them. A directory
    // is renamed where it is (DOS 3 and later), never moved elsewhere.
    if ((S_ISDIR(entry.status.st_mode) && !same_directory) || taken(to, new_name) ||
        !io::rename_no_replace(from, entry.host_name, to, new_name))
        return dos_failure(dos_error::access_denied);
    taken_->renamed(to, entry.host_name, same_directory, new_name);
    return {};
}

std::string HostFolder::host_path(const DosDirectory& directory, const std::string& name) {
    std::string path;
    const Descriptor folder(open_directory(directory, &path));
    if (!folder.valid()) return {};
    if (name.empty()) return path;
    HostEntry entry;
    if (!lookup(folder.get(), name, entry)) return {};
    return path + "/" + entry.host_name;
}

DosResult<emulated::HostProgram> HostFolder::open_program(const DosDirectory& directory,
                                                          const std::string& name) {
    Descriptor opened;
    const int folder = directory_descriptor(directory, opened);
    if (folder < 0) return dos_failure(dos_error::path_not_found);
    HostEntry entry;
    if (!lookup(folder, name, entry)) return dos_failure(dos_error::file_not_found);
    return open_program_file(folder, entry.host_name);
}

std::unique_ptr<emulated::HostHandle> HostFolder::open_working_directory(
    const DosDirectory& directory) {
    const int fd = open_directory(directory, nullptr);
    if (fd < 0) return nullptr;
    return std::make_unique<DescriptorHandle>(fd);
}

std::optional<DiskSpace> HostFolder::free_space() {
    struct statvfs status {};
    if (fstatvfs(root_, &status) != 0) return std::nullopt;
    DiskSpace space{};
    space.sectors_per_cluster = sectors_per_cluster;
    space.bytes_per_sector = bytes_per_sector;
    space.free_clusters = clusters(status.f_bavail, status.f_frsize);
    space.total_clusters = clusters(status.f_blocks, status.f_frsize);
    return space;
}

uint64_t names_read() {
    return io::names_read();
}

emulated::DriveMount host_drive(char letter, const std::string& folder) {
    return {letter, folder, HostFolder::open(folder).value_or(nullptr)};
}

}  // namespace platform::host
