// SPDX-License-Identifier: GPL-2.0-or-later
// A host folder as a DOS drive. Every DOS path stays inside the folder:
// symbolic links are as if they were not there, and ".." never leaves the
// drive's root. Attributes: a directory is a host directory, read-only is a
// file without its owner's write permission, hidden, system and archive come
// from the extended attribute user.DOSATTRIB ("0x22").
//
// A host name appears under its upper-case form when that is a canonical 8.3
// name; of host names that differ only in case, the upper-case one appears,
// else the lower-case one, else the first in byte order. Every other host
// name appears under a short name (LONGFI~1.DOC, short_names.hpp).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/emulated/kernel/drive_folder.hpp"
#include "platform/emulated/kernel/drives.hpp"
#include "platform/host/host_result.hpp"

namespace platform::host {

class FolderIndex;
class TakenNames;

namespace io {
class Descriptor;
class DosAttributes;
struct HostEntry;
}  // namespace io

class HostFolder final : public emulated::DriveFolder {
  public:
    // Opens `folder` as the root of a drive, once: what the drive shows from
    // then on is that folder, whatever its path comes to name; the reason
    // when it cannot be opened or read.
    static HostResult<std::shared_ptr<HostFolder>> open(const std::string& folder);

    HostFolder(int root, std::string root_path);
    ~HostFolder() override;
    HostFolder(const HostFolder&) = delete;
    HostFolder& operator=(const HostFolder&) = delete;

    emulated::DosResult<emulated::Listing> list(const emulated::DosDirectory& directory) override;
    emulated::DosResult<emulated::Listing> list_matching(const emulated::DosDirectory& directory,
                                                         const emulated::FcbName& pattern) override;
    emulated::DosResult<emulated::FolderEntry> find(const emulated::DosDirectory& directory,
                                                    const std::string& name) override;
    emulated::DosResult<> remove(const emulated::DosDirectory& directory, const std::string& name,
                                 std::string_view spelling) override;
    emulated::DosResult<> rename(const emulated::DosDirectory& directory, const std::string& name,
                                 std::string_view spelling,
                                 const emulated::DosDirectory& new_directory,
                                 const std::string& new_name) override;
    std::string host_path(const emulated::DosDirectory& directory,
                          const std::string& name) override;
    std::optional<DiskSpace> free_space() override;
    emulated::DosResult<emulated::HostProgram> open_program(const emulated::DosDirectory& directory,
                                                            const std::string& name) override;
    std::unique_ptr<emulated::HostHandle> open_working_directory(
        const emulated::DosDirectory& directory) override;
    // host_folder_files.cpp
    emulated::DosResult<std::unique_ptr<emulated::DriveFile>> open_file(
        const emulated::DosDirectory& directory, const std::string& name, uint8_t access) override;
    emulated::DosResult<std::unique_ptr<emulated::DriveFile>> create_file(
        const emulated::DosDirectory& directory, const std::string& name, bool only_new) override;
    emulated::DosResult<> make_directory(const emulated::DosDirectory& directory,
                                         const std::string& name) override;
    emulated::DosResult<> remove_directory(const emulated::DosDirectory& directory,
                                           const std::string& name) override;
    // Read-only as the owner's write permission (of a file; a directory
    // keeps it with the others), hidden, system and archive in
    // user.DOSATTRIB where the file system has user attributes.
    emulated::DosResult<> set_attributes(const emulated::DosDirectory& directory,
                                         const std::string& name, uint8_t attributes) override;

  private:
    // A descriptor of the host directory that `directory` names, or -1;
    // `path` gets its host path when given.
    int open_directory(const emulated::DosDirectory& directory, std::string* path) const;
    // The descriptor of `directory`: the root's own, or one opened into
    // `opened`; -1 when there is none.
    int directory_descriptor(const emulated::DosDirectory& directory, io::Descriptor& opened) const;
    // The entry for `name` in `folder`, each host name found checked with
    // fstatat; the other spellings from the index where it can tell them,
    // else from a pass over the folder. A name of a short name's form that
    // no host name has may then be a short name (one more pass).
    bool lookup(int folder, const std::string& name, io::HostEntry& entry) const;
    // A host name of `name` spelt neither as it nor in lower case.
    bool lookup_other_spelling(int folder, const std::string& name, io::HostEntry& entry) const;
    // The host entry whose short name is `name`: from the index where it
    // can tell, else from a pass over the folder.
    bool lookup_short_name(int folder, const std::string& name, io::HostEntry& entry) const;
    // The same, but the host name `spelling` first when it is there (the
    // one a search showed).
    bool lookup(int folder, const std::string& name, std::string_view spelling,
                io::HostEntry& entry) const;
    // Whether a host name of `directory` has `name` as its upper-case form
    // or as its short name.
    bool taken(int directory, const std::string& name);
    // list() and list_matching(); a null `pattern` takes every entry.
    emulated::DosResult<emulated::Listing> list_entries(const emulated::DosDirectory& directory,
                                                        const emulated::FcbName* pattern);

    // The descriptor a delete or rename of `name` in `directory` acts in:
    // the one the last search of that directory read, when it showed the
    // name (`spelling` not empty), else as directory_descriptor() gives it.
    int acting_descriptor(const emulated::DosDirectory& directory, std::string_view spelling,
                          io::Descriptor& opened) const;
    // Closes the directory held for the last search: once the program made
    // or removed a directory, its path is looked up afresh.
    void release_searched();
    // Whether `directory` is one of the descriptors held open.
    bool held(int directory) const { return directory == root_ || directory == searched_fd_; }
    int root_;
    std::string root_path_;
    // The subdirectory the last search read, kept open until the next search:
    // the deletes and renames of the names it showed do not open it again.
    emulated::DosDirectory searched_;
    int searched_fd_ = -1;
    // Where the index cannot tell (no reports of the folder's changes).
    std::unique_ptr<TakenNames> taken_;
    std::unique_ptr<FolderIndex> index_;
    std::unique_ptr<io::DosAttributes> attributes_;
};

// The names that passes over host directories have read in this process:
// tests tell by it that a walk does not read a folder once for every name.
uint64_t names_read();

// A mount of the host folder `folder` as drive `letter`: without a folder
// (no drive) when it cannot be opened.
emulated::DriveMount host_drive(char letter, const std::string& folder);

}  // namespace platform::host
