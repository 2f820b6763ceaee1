// The system calls behind HostFolder: confined opens, directory scans that
// give each DOS name once, attributes, and a rename that never replaces.
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/emulated/dos_name.hpp"
#include "platform/emulated/drive_folder.hpp"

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

  private:
    int fd_;
};

// Opens the single name `name` beneath `directory`, never through a
// symbolic link: openat2 with RESOLVE_BENEATH and RESOLVE_NO_SYMLINKS, or
// openat with O_NOFOLLOW where the kernel lacks openat2.
int open_beneath(int directory, const std::string& name, int flags);

// A host entry that has a DOS name.
struct HostEntry {
    std::string host_name;
    std::string dos_name;
    struct stat status {};
};

// The regular files and directories of `directory` that have a DOS name,
// each DOS name once (its upper-case spelling, else its lower-case one, else
// the first host name in byte order), sorted by DOS name.
// With `pattern`, only the entries whose DOS names it matches.
bool scan(int directory, std::vector<HostEntry>& entries,
          const emulated::FcbName* pattern = nullptr);
// The entry that stands for `dos_name`; false when there is none.
bool lookup(int directory, const std::string& dos_name, HostEntry& entry);
// The entry `host_name` when it is still a regular file or directory; it
// then stands for `dos_name`.
bool lookup_spelling(int directory, const std::string& host_name, const std::string& dos_name,
                     HostEntry& entry);
// The names in `directory` but "." and "..", as readdir gives them.
bool read_names(int directory, std::vector<std::string>& names);

emulated::FolderEntry folder_entry(int directory, const HostEntry& entry);

// Renames without ever replacing: false with errno EEXIST when the new name
// exists.
bool rename_no_replace(int from_directory, const std::string& name, int to_directory,
                       const std::string& new_name);

}  // namespace platform::host::io
