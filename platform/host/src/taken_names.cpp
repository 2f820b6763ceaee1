// SPDX-License-Identifier: GPL-2.0-or-later
#include "taken_names.hpp"

#include <limits.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host_folder_io.hpp"
#include "platform/emulated/dos_name.hpp"

namespace platform::host {

namespace {

constexpr uint32_t name_changes = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
constexpr uint32_t lost_track = IN_Q_OVERFLOW | IN_IGNORED | IN_DELETE_SELF | IN_UNMOUNT;
constexpr size_t largest_report = sizeof(inotify_event) + NAME_MAX + 1;

bool same_time(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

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

bool TakenNames::taken(int directory, bool held, const std::string& dos_name) {
    if (valid_ && watch_ >= 0 && directory == watched_) {
        if (take_reports()) return counts_.count(dos_name) != 0;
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
    return counts_.count(dos_name) != 0;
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
    if (!io::read_names(directory, [&](const char* name) { add(name); })) {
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
    alignas(inotify_event) char reports[4096 + largest_report];
    for (;;) {
        const ssize_t length = ::read(watch_, reports, sizeof reports);
        if (length < 0) return errno == EAGAIN;
        for (ssize_t at = 0; at < length;) {
            inotify_event report;
            std::memcpy(&report, reports + at, sizeof report);
            const char* name = reports + at + sizeof report;
            at += static_cast<ssize_t>(sizeof report + report.len);
            if ((report.mask & lost_track) != 0) return false;
            if (report.len == 0) continue;
            if ((report.mask & (IN_CREATE | IN_MOVED_TO)) != 0) add(name);
            if ((report.mask & (IN_DELETE | IN_MOVED_FROM)) != 0) remove(name);
        }
        // Room for one more report left over: nothing more was waiting.
        if (static_cast<size_t>(length) + largest_report <= sizeof reports) return true;
    }
}

void TakenNames::add(const std::string& host_name) {
    ++counts_[emulated::dos_upper(host_name)];
}

void TakenNames::remove(const std::string& host_name) {
    const auto found = counts_.find(emulated::dos_upper(host_name));
    if (found != counts_.end() && --found->second == 0) counts_.erase(found);
}

void TakenNames::renamed(int to, const std::string& old_host_name, bool same_directory,
                         const std::string& new_name) {
    // The kernel reports the rename itself.
    if (!valid_ || watch_ >= 0) return;
    struct stat to_status {};
    if (fstat(to, &to_status) != 0 || to_status.st_dev != device_ || to_status.st_ino != inode_) {
        forget();
        return;
    }
    add(new_name);
    if (same_directory) remove(old_host_name);
    modified_ = to_status.st_mtim;
    changed_ = to_status.st_ctim;
}

}  // namespace platform::host
