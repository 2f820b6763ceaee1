// SPDX-License-Identifier: GPL-2.0-or-later
#include "taken_names.hpp"

#include <limits.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host_folder_io.hpp"
#include "inotify_reports.hpp"
#include "platform/emulated/kernel/dos_name.hpp"

namespace platform::host {

namespace {

constexpr uint32_t name_changes = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
// The kernel sends overflow, ignored and unmount reports without being asked. After one of these
// the counts can no longer be kept up to date, so the folder is read again.
constexpr uint32_t lost_track = IN_Q_OVERFLOW | IN_IGNORED | IN_DELETE_SELF | IN_UNMOUNT;

bool same_time(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// FNV-1a over the name's bytes.
size_t hash_of(const char* name, uint8_t length) {
    uint32_t hash = 2166136261u;
    for (uint8_t i = 0; i < length; ++i) hash = (hash ^ static_cast<uint8_t>(name[i])) * 16777619u;
    return hash;
}

}  // namespace

void NameCounts::clear() {
    slots_.clear();
    used_ = 0;
}

bool NameCounts::key_of(const char* name, bool upper, Key& key) {
    size_t length = 0;
    for (; name[length] != '\0'; ++length) {
        if (length == longest) return false;
        key.name[length] = upper ? emulated::dos_upper(name[length]) : name[length];
    }
    key.length = static_cast<uint8_t>(length);
    return true;
}

// Linear probing from the name's hash; the mask works because the size is a power of two, 1024
// doubled. Returns the name's slot, or the empty one where it would go. `slots_` must not be
// empty, and add() keeps at least half of it unused, without which the search for an absent name
// might not end.
size_t NameCounts::find(const Key& key) const {
    const size_t mask = slots_.size() - 1;
    for (size_t at = hash_of(key.name, key.length) & mask;; at = (at + 1) & mask) {
        const Slot& slot = slots_[at];
        if (slot.length == 0 && slot.count == 0) return at;
        if (slot.length == key.length && std::memcmp(slot.name, key.name, key.length) == 0)
            return at;
    }
}

// Names whose count fell to 0 are dropped here. Until then their slots stay occupied, since
// emptying one would cut the probe path to names stored behind it.
void NameCounts::grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 1024 : old.size() * 2, Slot{});
    used_ = 0;
    for (const Slot& slot : old) {
        if (slot.count == 0) continue;
        Key key{};
        std::memcpy(key.name, slot.name, slot.length);
        key.length = slot.length;
        slots_[find(key)] = slot;
        ++used_;
    }
}

// Counted rather than just marked, because host names that differ only in case share one key:
// "Readme" and "README" give 2, and removing one leaves the name taken. Empty names and those
// longer than `longest` are not stored.
void NameCounts::add(const char* name) {
    Key key{};
    if (!key_of(name, true, key) || key.length == 0) return;
    // At most half full, so that a probe ends soon.
    if ((used_ + 1) * 2 > slots_.size()) grow();
    Slot& slot = slots_[find(key)];
    if (slot.length == 0) {
        std::memcpy(slot.name, key.name, key.length);
        slot.length = key.length;
        ++used_;
    }
    ++slot.count;
}

void NameCounts::remove(const char* name) {
    Key key{};
    if (slots_.empty() || !key_of(name, true, key) || key.length == 0) return;
    Slot& slot = slots_[find(key)];
    if (slot.count > 0) --slot.count;
}

// `dos_name` is compared as it stands, so it must be in upper case already.
bool NameCounts::contains(const std::string& dos_name) const {
    Key key{};
    if (slots_.empty() || !key_of(dos_name.c_str(), false, key)) return false;
    return slots_[find(key)].count > 0;
}

TakenNames::~TakenNames() {
    forget();
}

void TakenNames::forget() {
    if (watch_ >= 0) close(watch_);
    watch_ = -1;
    watched_ = -1;
    valid_ = false;
    counts_.clear();
}

// Answers from the counts of one folder at a time. A watched folder is kept current by its
// reports, any other by comparing device, inode and times with those of the last read; a mismatch
// reads it again. When the folder cannot be examined the answer is true, which refuses the name
// rather than risk a clash.
bool TakenNames::taken(int directory, bool held, const std::string& dos_name) {
    // The watched folder is known by its descriptor number alone, so `held` must mean that the
    // number stays open on that folder.
    if (valid_ && watch_ >= 0 && directory == watched_) {
        if (take_reports()) return counts_.contains(dos_name);
        forget();
    }
    struct stat status {};
    if (fstat(directory, &status) != 0) {
        forget();
        return true;
    }
    const bool current = valid_ && watch_ < 0 && device_ == status.st_dev &&
                         inode_ == status.st_ino && same_time(modified_, status.st_mtim) &&
                         same_time(changed_, status.st_ctim);
    if (!current && !read(directory, held, status)) return true;
    return counts_.contains(dos_name);
}

bool TakenNames::read(int directory, bool held, const struct stat& status) {
    forget();
    // The reports start, or the times are noted, before the names are read:
    // a change while they are read is not missed. A name made meanwhile may
    // then be counted twice, which at worst refuses a rename to it.
    if (held && watch(directory)) watched_ = directory;
    valid_ = true;
    device_ = status.st_dev;
    inode_ = status.st_ino;
    modified_ = status.st_mtim;
    changed_ = status.st_ctim;
    if (!io::read_names(directory, [&](const char* name) { counts_.add(name); })) {
        forget();
        return false;
    }
    return true;
}

bool TakenNames::watch(int directory) {
    watch_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch_ < 0) return false;
    // inotify takes a path; the descriptor's own one names the very
    // directory held.
    const std::string path = "/proc/self/fd/" + std::to_string(directory);
    if (inotify_add_watch(watch_, path.c_str(), name_changes | IN_DELETE_SELF | IN_ONLYDIR) < 0) {
        close(watch_);
        watch_ = -1;
        return false;
    }
    return true;
}

bool TakenNames::take_reports() {
    return take_inotify_reports(watch_, [this](const inotify_event& report, const char* name) {
        if ((report.mask & lost_track) != 0) return false;
        // A report without a name is about the folder itself and changes no count.
        if (report.len == 0) return true;
        if ((report.mask & (IN_CREATE | IN_MOVED_TO)) != 0) counts_.add(name);
        if ((report.mask & (IN_DELETE | IN_MOVED_FROM)) != 0) counts_.remove(name);
        return true;
    });
}

// Carries a finished rename into counts that are checked by times. The new times are stored with
// it, or the next taken() would see a change and read the whole folder again.
void TakenNames::renamed(int to, const std::string& old_host_name, bool same_directory,
                         const std::string& new_name) {
    // The kernel reports the rename itself.
    if (!valid_ || watch_ >= 0) return;
    struct stat to_status {};
    // The target is not the folder counted, which may have been the source and lost a name, so its
    // counts are given up.
    if (fstat(to, &to_status) != 0 || to_status.st_dev != device_ || to_status.st_ino != inode_) {
        forget();
        return;
    }
    counts_.add(new_name.c_str());
    if (same_directory) counts_.remove(old_host_name.c_str());
    modified_ = to_status.st_mtim;
    changed_ = to_status.st_ctim;
}

}  // namespace platform::host
