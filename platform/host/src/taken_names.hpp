// SPDX-License-Identifier: GPL-2.0-or-later
// The upper-case forms of the names in one host directory, each with the
// number of host names that have it: a rename that never makes a case twin
// asks here, so that renaming every file of a large folder reads the folder
// once and not once per file.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace platform::host {

// Counts of upper-case names of up to 12 bytes in one table without a heap
// block per name: a large folder's names are entered and looked up many
// thousand times a walk. Longer names are no DOS name and never asked for.
class NameCounts {
  public:
    static constexpr size_t longest = 12;

    void clear();
    // The count of the upper-case form of `name` up or down by one.
    void add(const char* name);
    void remove(const char* name);
    // Whether a name of that upper-case form is counted.
    bool contains(const std::string& dos_name) const;

  private:
    struct Slot {
        char name[longest];
        uint8_t length;
        uint32_t count;  // 0: free, or a name whose host names all went
    };
    struct Key {
        char name[longest];
        uint8_t length;
    };
    // False for a name longer than `longest`.
    static bool key_of(const char* name, bool upper, Key& key);
    // The slot of `key`, or the free one where it would go.
    size_t find(const Key& key) const;
    void grow();

    std::vector<Slot> slots_;
    size_t used_ = 0;  // slots that ever held a name
};

class TakenNames {
  public:
    TakenNames() = default;
    ~TakenNames();
    TakenNames(const TakenNames&) = delete;
    TakenNames& operator=(const TakenNames&) = delete;

    // Forgets the names: the next question reads the directory afresh.
    void forget();
    // True when any host entry of `directory` has `dos_name` as its
    // upper-case name (also when that cannot be told). `held`: the
    // descriptor stays open on the same directory until the next forget(),
    // so that the kernel's reports of the directory's changes (inotify) can
    // keep the names current. Otherwise, and where the kernel gives no such
    // reports, the names are read afresh when the directory's identity or
    // its change times differ from the ones noted.
    bool taken(int directory, bool held, const std::string& dos_name);
    // Enters a rename into `to` that was just made; `same_directory` when
    // it stayed in its directory.
    void renamed(int to, const std::string& old_host_name, bool same_directory,
                 const std::string& new_name);

  private:
    // Reads the names of `directory`, whose status is `status`.
    bool read(int directory, bool held, const struct stat& status);
    // Starts the reports of `directory`'s changes; false where there are none.
    bool watch(int directory);
    // Enters the changes reported since the last call; false when they can
    // no longer be told (the reports overflowed or the directory went).
    bool take_reports();

    bool valid_ = false;
    int watch_ = -1;    // the inotify descriptor, or -1
    int watched_ = -1;  // the held directory descriptor it reports on
    dev_t device_ = 0;
    ino_t inode_ = 0;
    timespec modified_{};
    timespec changed_{};
    NameCounts counts_;
};

}  // namespace platform::host
