// SPDX-License-Identifier: GPL-2.0-or-later
// What a drive's files are kept in: a host folder, or memory for the
// built-in drive. Directories are given as DOS names from the drive's root,
// names as canonical upper-case DOS names; failures give DOS's error codes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dos.hpp"
#include "platform/dos_shell.hpp"
#include "platform/emulated/kernel/dos_name.hpp"
#include "platform/emulated/kernel/dos_path.hpp"
#include "platform/emulated/kernel/dos_result.hpp"

namespace platform::emulated {

struct FolderEntry {
    std::string name;  // DOS name, upper case
    uint8_t attributes = 0;
    uint16_t time = 0;  // DOS packed time and date
    uint16_t date = 0;
    uint32_t size = 0;
};

// A host file or directory held open by the host bindings, closed when it
// goes. The machine only hands it on: its descriptor means something to the
// host bindings alone.
class HostHandle {
  public:
    virtual ~HostHandle() = default;
    virtual int descriptor() const = 0;
};

// A program file of a host folder, opened and checked for load and execute.
struct HostProgram {
    std::unique_ptr<HostHandle> file;
    bool script = false;  // a "#!" script rather than an ELF program
};

// How a listed entry's host name is spelt: as its DOS name, as its DOS name
// in lower case, or otherwise (kept in the listing's host names).
enum class Spelling : uint8_t { as_dos_name, lower_case, stored };

// One entry of a listing, kept small: a search over a large folder holds
// one of these per file for as long as it is open.
struct ListedEntry {
    static constexpr size_t name_size = 12;  // "NAME0000.EXT"

    char name[name_size];  // DOS name, upper case, NUL-padded
    uint8_t attributes;
    Spelling spelling;
    uint16_t time;  // DOS packed time and date
    uint16_t date;
    uint32_t size;
    uint32_t host_name;  // for Spelling::stored: offset into Listing::host_names

    std::string_view dos_name() const;
};

// The entries of a directory in name order, each DOS name once.
struct Listing {
    std::vector<ListedEntry> entries;
    std::string host_names;  // the stored spellings, each ended by a NUL

    void clear();
    // Appends an entry whose host name is `host_name`; false (and nothing
    // added) when `entry.name` is no name of 1 to 12 characters.
    bool add(const FolderEntry& entry, std::string_view host_name);
    // The host's spelling of an entry's name ("" for a folder without one).
    std::string host_name(const ListedEntry& entry) const;
};

// An open file of a drive, what a DOS file handle stands for. Offsets and
// counts are DOS's: 32-bit positions, at most 64 KiB at a time.
class DriveFile {
  public:
    virtual ~DriveFile() = default;
    // What was moved; a write of 0 bytes cuts or extends the file to the
    // current position, as DOS does.
    virtual DosResult<uint16_t> read(uint8_t* buffer, uint16_t count) = 0;
    virtual DosResult<uint16_t> write(const uint8_t* data, uint16_t count) = 0;
    // Moves the position by `offset` from `origin` (0 start, 1 current, 2
    // end) and gives the new position from the start.
    virtual DosResult<uint32_t> seek(uint8_t origin, int32_t offset) = 0;
    // DOS's packed time and date of the file's last change.
    virtual DosResult<std::pair<uint16_t, uint16_t>> time() = 0;
    virtual DosResult<> set_time(uint16_t time, uint16_t date) = 0;
};

// Access modes of open_file, the low bits of DOS's open mode.
namespace file_access {
inline constexpr uint8_t read = 0;
inline constexpr uint8_t write = 1;
inline constexpr uint8_t read_write = 2;
}  // namespace file_access

class DriveFolder {
  public:
    virtual ~DriveFolder() = default;

    // Every entry of `directory` that has a DOS name, each DOS name once, in
    // name order; 3 when the directory is not there.
    virtual DosResult<Listing> list(const DosDirectory& directory) = 0;
    // The entries of list() whose names `pattern` matches, in the same
    // order: the caller need not match them again. A folder may pass over
    // the others before it reads anything more than their names.
    virtual DosResult<Listing> list_matching(const DosDirectory& directory, const FcbName& pattern);
    // One entry; 2 when it is not there, 3 when the directory is not there.
    virtual DosResult<FolderEntry> find(const DosDirectory& directory, const std::string& name) = 0;
    // Deletes one ordinary file: 5 for a read-only file or a directory.
    // `spelling` is the host name a search just showed for `name`, tried
    // first ("" when there is none).
    virtual DosResult<> remove(const DosDirectory& directory, const std::string& name,
                               std::string_view spelling) = 0;
    // Renames or moves one ordinary file within the drive; never replaces
    // anything: 5 when the new name exists in any case. `spelling` as for
    // remove().
    virtual DosResult<> rename(const DosDirectory& directory, const std::string& name,
                               std::string_view spelling, const DosDirectory& new_directory,
                               const std::string& new_name) = 0;
    // The host path of an entry, or of the directory itself for an empty
    // name; "" when there is none.
    virtual std::string host_path(const DosDirectory& directory, const std::string& name) = 0;
    // Nothing when the host cannot tell.
    virtual std::optional<DiskSpace> free_space() = 0;

    // Opens `name` as a program to run, or DOS's error: 2 when it is not
    // there, 5 for a directory, 0Bh for anything the host cannot run. What
    // it gives is the very file that was checked.
    virtual DosResult<HostProgram> open_program(const DosDirectory& directory,
                                                const std::string& name);
    // `directory`, opened to be a child's working directory; nullptr when
    // it cannot be opened.
    virtual std::unique_ptr<HostHandle> open_working_directory(const DosDirectory& directory);

    // The file services of programs. `name` is a canonical file name; 2 when
    // it is not there, 5 for a directory, a read-only file opened to write
    // or a drive that keeps no files of its own. The defaults are such a
    // drive.
    virtual DosResult<std::unique_ptr<DriveFile>> open_file(const DosDirectory& directory,
                                                            const std::string& name,
                                                            uint8_t access);
    // Creates `name` empty, or cuts an existing ordinary file to 0 bytes;
    // with `only_new`, an existing name is error 50h.
    virtual DosResult<std::unique_ptr<DriveFile>> create_file(const DosDirectory& directory,
                                                              const std::string& name,
                                                              bool only_new);
    virtual DosResult<> make_directory(const DosDirectory& directory, const std::string& name);
    // Sets read-only, hidden, system and archive (43h 01h) of a file or
    // directory, as far as the folder can keep them; 2 when it is not there.
    virtual DosResult<> set_attributes(const DosDirectory& directory, const std::string& name,
                                       uint8_t attributes);
    // Only an empty directory goes; 5 otherwise.
    virtual DosResult<> remove_directory(const DosDirectory& directory, const std::string& name);
};

// The read-only drive in memory that holds the built-in programs.
class MemoryDrive final : public DriveFolder {
  public:
    void add_file(const std::string& name, uint32_t size);

    DosResult<Listing> list(const DosDirectory& directory) override;
    DosResult<FolderEntry> find(const DosDirectory& directory, const std::string& name) override;
    DosResult<> remove(const DosDirectory& directory, const std::string& name,
                       std::string_view spelling) override;
    DosResult<> rename(const DosDirectory& directory, const std::string& name,
                       std::string_view spelling, const DosDirectory& new_directory,
                       const std::string& new_name) override;
    std::string host_path(const DosDirectory&, const std::string&) override { return {}; }
    std::optional<DiskSpace> free_space() override;

  private:
    std::vector<FolderEntry> files_;
};

}  // namespace platform::emulated
