// SPDX-License-Identifier: GPL-2.0-or-later
// The system calls behind HostFolder: confined opens, directory scans that
// give each DOS name once, attributes, and a rename that never replaces.
#pragma once

#include <sys/stat.h>

#include <functional>
#include <string>
#include <string_view>

#include "platform/emulated/kernel/dos_name.hpp"
#include "platform/emulated/kernel/drive_folder.hpp"

namespace platform::host::io {

// Closes its descriptor when it goes.
class Descriptor {
  public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor();
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Takes `fd`, closing the one held before.
    void reset(int fd);
    // Gives the descriptor up without closing it.
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

  private:
    int fd_;
};

// Opens the single name `name` beneath `directory`, never through a
// symbolic link: openat2 with RESOLVE_BENEATH and RESOLVE_NO_SYMLINKS, or
// openat with O_NOFOLLOW where the kernel lacks openat2.
// `mode`: the permissions of a file that O_CREAT makes.
int open_beneath(int directory, const std::string& name, int flags, mode_t mode = 0);

// A host entry that has a DOS name.
struct HostEntry {
    std::string host_name;
    std::string dos_name;
    struct stat status {};
};

// Reads hidden, system and archive from user.DOSATTRIB: none where the file
// system keeps no such attribute. getxattrat where the kernel has it (one
// call), else lgetxattr through the /proc path of the directory descriptor.
class DosAttributes {
  public:
    uint8_t read(int directory, const std::string& name);

  private:
    bool getxattrat_missing_ = false;
};

// Writes hidden, system and archive of `attributes` into the user.DOSATTRIB
// of the open file `fd` ("0x22"); a file system without user attributes
// keeps none of them, and that is no failure.
bool set_dos_attributes(int fd, uint8_t attributes);

// The regular files and directories of `directory` that have a DOS name,
// each DOS name once (its upper-case spelling, else its lower-case one, else
// the first host name in byte order), and those that have a short name
// (short_names.hpp), in name order. With `pattern`, only the entries whose
// DOS names it matches.
bool scan(int directory, const emulated::FcbName* pattern, DosAttributes& attributes,
          emulated::Listing& listing);
// The entry that stands for `dos_name`, a host name's DOS name or short
// name; false when there is none.
bool lookup(int directory, const std::string& dos_name, HostEntry& entry);
// lookup() in two parts: the entry spelt as `dos_name` or in lower case,
// and the pass over the directory that finds the other spellings too.
bool lookup_usual(int directory, const std::string& dos_name, HostEntry& entry);
// `names_read`, when given, gets the number of names the pass read.
bool lookup_by_reading(int directory, const std::string& dos_name, HostEntry& entry,
                       uint64_t* names_read = nullptr);
// The entry whose short name is `dos_name`: a pass over the directory, and
// only for a name of the form of one (may_be_short_name()).
bool lookup_short_name(int directory, const std::string& dos_name, HostEntry& entry,
                       uint64_t* names_read = nullptr);
// The entry `host_name` when it is still a regular file or directory; it
// then stands for `dos_name`.
bool lookup_spelling(int directory, std::string_view host_name, const std::string& dos_name,
                     HostEntry& entry);
// Calls `take` with each name in `directory` but "." and "..", as readdir
// gives them.
bool read_names(int directory, const std::function<void(const char* name)>& take);
// The names read_names() has given in this process: how tests tell that a
// walk does not read a directory once per name.
uint64_t names_read();

emulated::FolderEntry folder_entry(DosAttributes& attributes, int directory,
                                   const HostEntry& entry);

// A host time as DOS's packed time and date (1980-01-01 for earlier ones).
void dos_time(time_t host_time, uint16_t& time, uint16_t& date);

// Renames without ever replacing: false with errno EEXIST when the new name
// exists.
bool rename_no_replace(int from_directory, const std::string& name, int to_directory,
                       const std::string& new_name);

}  // namespace platform::host::io
