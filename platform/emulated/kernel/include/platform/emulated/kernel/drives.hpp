// SPDX-License-Identifier: GPL-2.0-or-later
// Drives of the emulated PC: DOS paths, the current drive and directories,
// and the file services over host folders and the built-in drive Z:.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos.hpp"
#include "platform/emulated/kernel/dos_name.hpp"
#include "platform/emulated/kernel/dos_path.hpp"
#include "platform/emulated/kernel/dos_result.hpp"
#include "platform/emulated/kernel/drive_folder.hpp"

namespace platform::emulated {

// A drive whose files are kept in `folder`; a mount without folder is no
// drive. The host bindings make mounts of host folders (host::host_drive).
struct DriveMount {
    // A constructor rather than an aggregate: a mount given only a letter and
    // a path does not compile, and emplace_back works with clang 14 too.
    DriveMount(char drive_letter, std::string folder_path,
               std::shared_ptr<DriveFolder> drive_folder)
        : letter(drive_letter),
          host_folder(std::move(folder_path)),
          folder(std::move(drive_folder)) {}

    char letter;              // 'A' to 'Y'
    std::string host_folder;  // the host folder the drive stands for
    std::shared_ptr<DriveFolder> folder;
};

// What a program path given to load and execute names.
struct ExecTarget {
    enum class Kind { none, builtin, host_file } kind = Kind::none;
    std::string builtin_name;  // for builtin: the name on Z:, such as "COMMAND.COM"
    HostProgram program;       // for host_file: the file opened and checked
    std::string host_path;     // for host_file: its host path, for the trace only
    std::string dos_name;      // for host_file: its DOS name, such as "VORTALIN.EXE"
    uint16_t error = 2;        // for none: DOS's error code
};

// The room get current directory (47h) has for a directory, its NUL
// included.
inline constexpr size_t max_directory_text = 64;

// A directory as DOS writes it: components joined by backslashes, without
// drive or leading backslash ("" for the root).
std::string directory_text(const DosDirectory& directory);

class Drives {
  public:
    static constexpr uint8_t builtin_drive = 'Z' - 'A';
    // Searches kept open at once; a new one beyond it ends the least
    // recently used.
    static constexpr size_t max_open_searches = 16;

    explicit Drives(const std::vector<DriveMount>& mounts);

    // A drive that is not there is not selected, as by DOS.
    void select_drive(uint8_t drive);
    uint8_t current_drive() const { return current_drive_; }
    bool has_drive(uint8_t drive) const { return drive < 26 && drives_[drive].folder != nullptr; }

    // A file on the built-in drive Z:.
    void add_builtin_file(const std::string& name, uint32_t size = 0);

    // `dta` is the current transfer area.
    DosResult<> find_first(const char* pattern, uint8_t attributes, FarPtr dta);
    DosResult<> find_next(FarPtr dta);
    DosResult<> delete_file(const char* path);
    DosResult<> rename_file(const char* old_path, const char* new_path);
    DosResult<> change_directory(const char* path);
    // `drive`: 0 = the current drive, 1 = A. As DOS gives it: no drive
    // letter and no leading backslash ("" at the root).
    DosResult<std::string> current_directory(uint8_t drive) const;
    DosResult<DiskSpace> free_space(uint8_t drive);

    // The file services of programs (drives_files.cpp).
    DosResult<std::unique_ptr<DriveFile>> open_file(const char* path, uint8_t access);
    DosResult<std::unique_ptr<DriveFile>> create_file(const char* path, bool only_new);
    DosResult<> make_directory(const char* path);
    DosResult<> remove_directory(const char* path);
    DosResult<uint8_t> get_attributes(const char* path);
    // 43h 01h: error 5 for the directory or volume label bit.
    DosResult<> set_attributes(const char* path, uint8_t attributes);
    // DOS's true name: "C:\DIR\NAME.EXT", upper case.
    DosResult<std::string> full_path(const char* path) const;

    // The name in the record that the last successful find wrote, for the
    // trace.
    const std::string& last_found() const { return last_found_; }

    // Resolves a program path for load and execute, a host file opened and
    // checked by its folder. On Z: every valid name is handed on as a
    // built-in name: the loader knows which exist.
    ExecTarget resolve_program(const char* path);
    // The current directory of the current drive, opened for a child to
    // work in; nullptr on Z: or when it cannot be opened.
    std::unique_ptr<HostHandle> open_current_directory() const;
    // The host folder of the current directory of the current drive ("" for
    // Z:), for the trace only.
    std::string current_host_directory() const;

  private:
    struct Drive {
        std::shared_ptr<DriveFolder> folder;
        DosDirectory current;
    };
    struct Search {
        uint32_t id = 0;
        uint64_t last_use = 0;
        uint8_t drive = 0;
        DosDirectory directory;
        Listing listing;
        uint32_t shown = 0;  // entries written into a find record so far
    };

    // Resolves `path` on a drive that is there.
    DosResult<DosPath> resolve(const char* path) const;
    // A last component that must be a file name: its canonical form.
    static DosResult<std::string> file_name(const DosPath& path);
    // PRN, AUX, COM1, CLOCK$ ... with any extension: DOS's devices, which
    // no file or directory may take the name of (CON and NUL are served
    // before a drive is asked).
    static bool names_device(const std::string& name);
    Search& open_search(uint8_t drive, const DosDirectory& directory, Listing listing);
    void write_record(FarPtr dta, const FcbName& pattern, uint8_t attributes, Search& search,
                      uint32_t position);
    // The host spelling of `name` when an open search has just shown it in
    // that directory, so that the file acted on is the one it found; "" else.
    std::string spelling_found(uint8_t drive, const DosDirectory& directory,
                               const std::string& name) const;
    // Ends a search, keeping the entry it showed last for spelling_found().
    void end_search(std::vector<Search>::iterator search);

    std::array<Drive, 26> drives_;
    std::shared_ptr<MemoryDrive> builtin_;
    uint8_t current_drive_ = 2;
    std::vector<Search> searches_;
    // The last entry of the search that ended last.
    struct Shown {
        uint8_t drive = 0;
        DosDirectory directory;
        std::string name;
        std::string host_name;
    } ended_;
    uint32_t next_search_id_ = 1;
    uint64_t use_clock_ = 0;
    std::string last_found_;
};

}  // namespace platform::emulated
