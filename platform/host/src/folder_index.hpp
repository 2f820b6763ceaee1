// SPDX-License-Identifier: GPL-2.0-or-later
// The names of a few host directories, kept current by the kernel's reports
// of their changes (inotify): a lookup of a name spelt neither as its DOS
// name nor in lower case, or of one that is not there at all, and the check
// that a new name makes no case twin, then cost no pass over the directory.
// Without it, creating N files in one folder would read the folder N times.
// Lookups start it only once they have read many names of a directory: the
// reports cost a wait when the drive ends, which a start that looks a few
// names up in a small folder must not pay.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "taken_names.hpp"

namespace platform::host {

class FolderIndex {
  public:
    FolderIndex() = default;
    ~FolderIndex();
    FolderIndex(const FolderIndex&) = delete;
    FolderIndex& operator=(const FolderIndex&) = delete;

    // False when the names of `directory` cannot be told this way: no
    // reports here (a kernel without inotify, no /proc, a file system whose
    // changes made elsewhere the kernel would not report), or the directory
    // could not be read. `held`: the descriptor stays open on the same
    // directory until released() is told of it.
    //
    // The host names of `directory` whose DOS name is `dos_name` but spelt
    // neither as it nor as its lower-case form, in byte order. A directory
    // is indexed for this only once passes over it (told by passed()) have
    // read many names.
    bool other_spellings(int directory, bool held, const std::string& dos_name,
                         std::vector<std::string>& names);
    // The host name whose short name (short_names.hpp) is `dos_name` in
    // `directory`, into `host_name`; empty for none. Indexed as for
    // other_spellings().
    bool short_name(int directory, bool held, const std::string& dos_name, std::string& host_name);
    // Whether any host name of `directory` has `dos_name` as its upper-case
    // form, into `taken`.
    bool taken(int directory, bool held, const std::string& dos_name, bool& taken);
    // A pass over the directory last asked about, which other_spellings()
    // could not spare, read `names` names.
    void passed(uint64_t names);
    // The held descriptor `descriptor` is about to be closed.
    void released(int descriptor);

  private:
    struct Directory {
        dev_t device = 0;
        ino_t inode = 0;
        int watch = -1;
        uint64_t last_use = 0;
        bool reading = false;    // the names being read
        bool disturbed = false;  // a change reported while they were read
        NameCounts counts;       // every name's upper-case form
        // DOS name -> its host names of other spellings, in byte order.
        std::unordered_map<std::string, std::vector<std::string>> spellings;
        // The host names that short names depend on: those without a DOS
        // name, and those whose DOS name has a short name's form. Kept only
        // once short names were asked for: until then a report costs no
        // look at the name's form.
        bool short_names_kept = false;
        std::set<std::string> short_name_sources;
        // Short name -> host name, made from them when first asked for
        // after a change.
        std::unordered_map<std::string, std::string> short_names;
        bool short_names_current = false;
    };
    struct Pass {
        dev_t device;
        ino_t inode;
        uint64_t names;  // read by passes over it so far
    };
    struct HeldIdentity {
        int descriptor;
        dev_t device;
        ino_t inode;
    };

    // The index of `directory`, current; nullptr when there is none. One is
    // made `at_once`, else when worth_indexing().
    Directory* indexed(int directory, bool held, bool at_once);
    // Whether passes over the directory last asked about read many names.
    bool worth_indexing() const;
    bool identity(int directory, bool held, dev_t& device, ino_t& inode);
    Directory* start(int directory, dev_t device, ino_t inode);
    // The short name sources of `directory`, read for `known` once.
    bool keep_short_names(int directory, Directory& known);
    // Reads the names of `directory`, watched as `watch`, into its entry.
    Directory* read(int watch, int directory);
    // Enters the reports waiting; false when some were lost.
    bool take_reports();
    void enter(Directory& directory, const char* host_name, bool present);
    void enter_short_name_source(Directory& directory, const char* host_name, bool present);
    Directory* watched_by(int watch);
    void drop(Directory* directory);
    void drop_all();

    int reports_ = -1;  // the inotify descriptor, or -1
    bool unavailable_ = false;
    uint64_t clock_ = 0;
    std::vector<Directory> directories_;
    std::vector<HeldIdentity> held_;
    std::vector<Pass> passes_;
    dev_t asked_device_ = 0;  // the directory last asked about
    ino_t asked_inode_ = 0;
};

}  // namespace platform::host
