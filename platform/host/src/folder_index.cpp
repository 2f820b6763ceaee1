// SPDX-License-Identifier: GPL-2.0-or-later
#include "folder_index.hpp"

#include <limits.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host_folder_io.hpp"
#include "inotify_reports.hpp"
#include "platform/emulated/kernel/dos_name.hpp"
#include "short_names.hpp"

namespace platform::host {

namespace {

constexpr uint32_t name_changes = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
constexpr uint32_t directory_gone = IN_IGNORED | IN_DELETE_SELF | IN_UNMOUNT;
// Enough for the folders a program works in at once: a few flat ones, or an
// archive's tree filled one directory after the other.
constexpr size_t most_directories = 8;
// A directory is indexed for its lookups once passes over it have read this
// many names: the reports cost a wait of some milliseconds when the drive
// ends (the kernel's teardown of its watches), which a few passes over a
// small folder never cost.
constexpr uint64_t names_before_indexing = 65536;
constexpr size_t most_passes = 16;

// File systems whose every change passes through this kernel, which then
// reports it. A network or FUSE file system is changed by others unseen:
// there, and on any file system not named here, each lookup reads the
// directory as before.
bool reports_every_change(int directory) {
    struct statfs status {};
    if (fstatfs(directory, &status) != 0) return false;
    static constexpr unsigned long local[] = {
        0xEF53,      // ext2, ext3, ext4
        0x58465342,  // xfs
        0x9123683E,  // btrfs
        0x01021994,  // tmpfs
        0x858458F6,  // ramfs
        0xF2F52010,  // f2fs
        0x794C7630,  // overlayfs
        0x2FC12FC1,  // zfs
        0xCA451A4E,  // bcachefs
        0x52654973,  // reiserfs
        0x3153464A,  // jfs
        0x00004D44,  // vfat, msdos
        0x2011BAB0,  // exfat
        0x7366746E,  // ntfs3
        0x0000482B,  // hfsplus
        0x00003434,  // nilfs2
    };
    const auto type = static_cast<unsigned long>(status.f_type) & 0xFFFFFFFFul;
    return std::find(std::begin(local), std::end(local), type) != std::end(local);
}

// Both letter cases: the only host names that can be spelt otherwise than
// their DOS name and its lower-case form.
bool mixed_case(const char* name) {
    bool upper = false;
    bool lower = false;
    for (; *name != '\0'; ++name) {
        upper = upper || (*name >= 'A' && *name <= 'Z');
        lower = lower || (*name >= 'a' && *name <= 'z');
    }
    return upper && lower;
}

}  // namespace

FolderIndex::~FolderIndex() {
    if (reports_ >= 0) close(reports_);
}

bool FolderIndex::other_spellings(int directory, bool held, const std::string& dos_name,
                                  std::vector<std::string>& names) {
    names.clear();
    const Directory* indexed_directory = indexed(directory, held, false);
    if (indexed_directory == nullptr) return false;
    const auto found = indexed_directory->spellings.find(dos_name);
    if (found != indexed_directory->spellings.end()) names = found->second;
    return true;
}

bool FolderIndex::short_name(int directory, bool held, const std::string& dos_name,
                             std::string& host_name) {
    host_name.clear();
    Directory* indexed_directory = indexed(directory, held, false);
    if (indexed_directory == nullptr) return false;
    Directory& known = *indexed_directory;
    if (!known.short_names_kept && !keep_short_names(directory, known)) return false;
    if (!known.short_names_current) {
        ShortNames names;
        for (const std::string& source : known.short_name_sources) names.add(source);
        known.short_names.clear();
        for (ShortName& named : names.assign())
            known.short_names.emplace(std::move(named.dos_name), std::move(named.host_name));
        known.short_names_current = true;
    }
    const auto found = known.short_names.find(dos_name);
    if (found != known.short_names.end()) host_name = found->second;
    return true;
}

bool FolderIndex::keep_short_names(int directory, Directory& known) {
    // The reports before now are in; those of changes while the names are
    // read come after and are entered on top, each name's last one
    // counting, as a set keeps it.
    known.short_name_sources.clear();
    known.short_names_current = false;
    const bool read = io::read_names(
        directory, [&](const char* name) { enter_short_name_source(known, name, true); });
    known.short_names_kept = read;
    return read;
}

bool FolderIndex::taken(int directory, bool held, const std::string& dos_name, bool& taken) {
    // A walk of renames checks every new name: indexed at once.
    const Directory* indexed_directory = indexed(directory, held, true);
    if (indexed_directory == nullptr) return false;
    taken = indexed_directory->counts.contains(dos_name);
    return true;
}

void FolderIndex::passed(uint64_t names) {
    for (Pass& pass : passes_) {
        if (pass.device != asked_device_ || pass.inode != asked_inode_) continue;
        pass.names += names;
        return;
    }
    if (passes_.size() >= most_passes) passes_.erase(passes_.begin());
    passes_.push_back({asked_device_, asked_inode_, names});
}

void FolderIndex::released(int descriptor) {
    std::erase_if(held_, [&](const HeldIdentity& held) { return held.descriptor == descriptor; });
}

bool FolderIndex::worth_indexing() const {
    for (const Pass& pass : passes_) {
        if (pass.device == asked_device_ && pass.inode == asked_inode_)
            return pass.names >= names_before_indexing;
    }
    return false;
}

FolderIndex::Directory* FolderIndex::indexed(int directory, bool held, bool at_once) {
    if (unavailable_) return nullptr;
    if (!identity(directory, held, asked_device_, asked_inode_)) return nullptr;
    // The reports first: a directory that went since is no longer taken for
    // the one now under the same inode number.
    if (reports_ >= 0 && !take_reports()) drop_all();
    for (Directory& known : directories_) {
        if (known.device != asked_device_ || known.inode != asked_inode_) continue;
        known.last_use = ++clock_;
        return &known;
    }
    if (!at_once && !worth_indexing()) return nullptr;
    if (reports_ < 0) {
        reports_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (reports_ < 0) {
            unavailable_ = true;
            return nullptr;
        }
    }
    return start(directory, asked_device_, asked_inode_);
}

bool FolderIndex::identity(int directory, bool held, dev_t& device, ino_t& inode) {
    if (held) {
        for (const HeldIdentity& known : held_) {
            if (known.descriptor != directory) continue;
            device = known.device;
            inode = known.inode;
            return true;
        }
    }
    struct stat status {};
    if (fstat(directory, &status) != 0) return false;
    device = status.st_dev;
    inode = status.st_ino;
    if (held) held_.push_back({directory, device, inode});
    return true;
}

FolderIndex::Directory* FolderIndex::start(int directory, dev_t device, ino_t inode) {
    if (!reports_every_change(directory)) return nullptr;
    if (directories_.size() >= most_directories) {
        drop(&*std::min_element(
            directories_.begin(), directories_.end(),
            [](const Directory& a, const Directory& b) { return a.last_use < b.last_use; }));
    }
    // inotify takes a path; the descriptor's own one names the very
    // directory opened. The reports start before the names are read, so
    // that no change is missed.
    const std::string path = "/proc/self/fd/" + std::to_string(directory);
    const int watch =
        inotify_add_watch(reports_, path.c_str(), name_changes | IN_DELETE_SELF | IN_ONLYDIR);
    if (watch < 0) return nullptr;
    // A watch the kernel already had is one of a directory gone whose end
    // was not yet taken.
    if (Directory* stale = watched_by(watch)) drop(stale);
    Directory& added = directories_.emplace_back();
    added.device = device;
    added.inode = inode;
    added.watch = watch;
    added.last_use = ++clock_;
    return read(watch, directory);
}

FolderIndex::Directory* FolderIndex::read(int watch, int directory) {
    // A name made or removed while the names are read may or may not be
    // among them: then they are read again, and after a few tries left to
    // the lookups' own passes.
    for (int attempt = 0; attempt < 3; ++attempt) {
        Directory* reading = watched_by(watch);
        if (reading == nullptr) return nullptr;
        reading->counts.clear();
        reading->spellings.clear();
        reading->short_names_kept = false;
        reading->short_name_sources.clear();
        reading->short_names_current = false;
        reading->reading = true;
        reading->disturbed = false;
        if (!io::read_names(directory, [&](const char* name) { enter(*reading, name, true); })) {
            drop(reading);
            return nullptr;
        }
        if (!take_reports()) {
            drop_all();
            return nullptr;
        }
        // The reports may have ended other directories' entries: found again.
        Directory* read = watched_by(watch);
        if (read == nullptr) return nullptr;
        read->reading = false;
        if (!read->disturbed) return read;
    }
    if (Directory* unsettled = watched_by(watch)) drop(unsettled);
    return nullptr;
}

bool FolderIndex::take_reports() {
    return take_inotify_reports(reports_, [this](const inotify_event& report, const char* name) {
        if ((report.mask & IN_Q_OVERFLOW) != 0) return false;
        Directory* directory = watched_by(report.wd);
        if (directory == nullptr) return true;
        if ((report.mask & directory_gone) != 0) {
            drop(directory);
        } else if (directory->reading) {
            directory->disturbed = true;
        } else if (report.len > 0) {
            enter(*directory, name, (report.mask & (IN_CREATE | IN_MOVED_TO)) != 0);
        }
        return true;
    });
}

void FolderIndex::enter(Directory& directory, const char* host_name, bool present) {
    if (present) {
        directory.counts.add(host_name);
    } else {
        directory.counts.remove(host_name);
    }
    if (directory.short_names_kept) enter_short_name_source(directory, host_name, present);
    std::string dos_name;
    if (!mixed_case(host_name) || !emulated::dos_name_for_host(host_name, dos_name)) return;
    std::vector<std::string>& spellings = directory.spellings[dos_name];
    const auto place = std::lower_bound(spellings.begin(), spellings.end(), host_name);
    const bool there = place != spellings.end() && *place == host_name;
    if (present && !there) spellings.insert(place, host_name);
    if (!present && there) spellings.erase(place);
    if (spellings.empty()) directory.spellings.erase(dos_name);
}

void FolderIndex::enter_short_name_source(Directory& directory, const char* host_name,
                                          bool present) {
    std::string dos_name;
    if (emulated::dos_name_for_host(host_name, dos_name) && !may_be_short_name(dos_name)) return;
    if (present) {
        directory.short_name_sources.insert(host_name);
    } else {
        directory.short_name_sources.erase(host_name);
    }
    directory.short_names_current = false;
}

FolderIndex::Directory* FolderIndex::watched_by(int watch) {
    for (Directory& directory : directories_) {
        if (directory.watch == watch) return &directory;
    }
    return nullptr;
}

void FolderIndex::drop(Directory* directory) {
    // A watch already ended by the kernel is refused here, which is harmless.
    inotify_rm_watch(reports_, directory->watch);
    directories_.erase(directories_.begin() + (directory - directories_.data()));
}

void FolderIndex::drop_all() {
    close(reports_);
    reports_ = -1;
    directories_.clear();
}

}  // namespace platform::host
