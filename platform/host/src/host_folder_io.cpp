// SPDX-License-Identifier: GPL-2.0-or-later
#include "host_folder_io.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/emulated/kernel/dos_name.hpp"
#include "short_names.hpp"
#include "text/strings.hpp"

namespace platform::host::io {

namespace {

constexpr const char* dos_attribute_name = "user.DOSATTRIB";
constexpr uint8_t xattr_bits = attribute::hidden | attribute::system | attribute::archive;

bool is_single_name(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

bool kernel_lacks_openat2(int error) {
    return error == ENOSYS || error == EPERM || error == EINVAL || error == E2BIG;
}

// A regular file or directory that is no symbolic link.
bool stat_entry(int directory, const char* name, struct stat& status) {
    if (fstatat(directory, name, &status, AT_SYMLINK_NOFOLLOW) != 0) return false;
    return S_ISREG(status.st_mode) || S_ISDIR(status.st_mode);
}

std::string dos_lower(const std::string& dos_name) {
    std::string lower = dos_name;
    for (char& c : lower) c = text::lower(c);
    return lower;
}

// 0: the upper-case spelling of its DOS name, 1: the lower-case one, 2: any other.
int spelling_rank(const std::string& host_name, const std::string& dos_name) {
    if (host_name == dos_name) return 0;
    return host_name == dos_lower(dos_name) ? 1 : 2;
}

uint8_t parse_hex(const char* text) {
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text += 2;
    unsigned value = 0;
    for (; *text != '\0'; ++text) {
        const char c = *text;
        unsigned digit;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else {
            break;
        }
        value = (value << 4 | digit) & 0xFFFF;
    }
    return static_cast<uint8_t>(value);
}

// getxattrat(2), Linux 6.13 and later; its number is the same on every
// architecture, and its argument block is not in older headers.
constexpr long getxattrat_call = 464;
struct XattrArguments {
    uint64_t value;
    uint32_t size;
    uint32_t flags;
};

// lgetxattr of the entry reached through its directory's descriptor; it does
// not follow a final symbolic link.
ssize_t read_through_proc(int directory, const std::string& name, char* value, size_t size) {
    const std::string path = "/proc/self/fd/" + std::to_string(directory) + "/" + name;
    return lgetxattr(path.c_str(), dos_attribute_name, value, size);
}

uint8_t attribute_bits(const char* value, ssize_t length) {
    if (length <= 0) return 0;
    return parse_hex(value) & xattr_bits;
}

// Host times as DOS's packed time and date. The files of a folder often
// share their modification second: the last conversion is kept.
struct DosClock {
    time_t last_time = -1;
    uint16_t last_dos_time = 0;
    uint16_t last_dos_date = 0;

    void convert(time_t host_time, uint16_t& time, uint16_t& date);
};

void DosClock::convert(time_t host_time, uint16_t& time, uint16_t& date) {
    if (host_time == last_time) {
        time = last_dos_time;
        date = last_dos_date;
        return;
    }
    struct tm local {};
    if (localtime_r(&host_time, &local) == nullptr || local.tm_year < 80) {
        time = 0;
        date = (1 << 5) | 1;  // 1980-01-01
    } else {
        const int year = std::min(local.tm_year - 80, 127);
        time = static_cast<uint16_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
        date = static_cast<uint16_t>(year << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
    }
    last_time = host_time;
    last_dos_time = time;
    last_dos_date = date;
}

// What a directory entry shows, but the attributes kept in user.DOSATTRIB.
emulated::FolderEntry status_entry(const std::string& dos_name, const struct stat& status,
                                   DosClock& clock) {
    emulated::FolderEntry folder;
    folder.name = dos_name;
    if (S_ISDIR(status.st_mode)) {
        folder.attributes = attribute::directory;
    } else {
        if ((status.st_mode & S_IWUSR) == 0) folder.attributes = attribute::read_only;
        const auto size = static_cast<uint64_t>(status.st_size);
        folder.size = static_cast<uint32_t>(std::min<uint64_t>(size, 0xFFFFFFFFu));
    }
    clock.convert(status.st_mtime, folder.time, folder.date);
    return folder;
}

// Name order; of case twins the preferred spelling first.
bool listed_before(const emulated::Listing& listing, const emulated::ListedEntry& a,
                   const emulated::ListedEntry& b) {
    const int names = std::memcmp(a.name, b.name, emulated::ListedEntry::name_size);
    if (names != 0) return names < 0;
    if (a.spelling != b.spelling) return a.spelling < b.spelling;
    if (a.spelling != emulated::Spelling::stored) return false;
    return std::strcmp(listing.host_names.c_str() + a.host_name,
                       listing.host_names.c_str() + b.host_name) < 0;
}

}  // namespace

Descriptor::~Descriptor() {
    if (fd_ >= 0) close(fd_);
}

void Descriptor::reset(int fd) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
}

int open_beneath(int directory, const std::string& name, int flags, mode_t mode) {
    if (!is_single_name(name)) {
        errno = ENOENT;
        return -1;
    }
    open_how how{};
    how.flags = static_cast<uint64_t>(flags | O_CLOEXEC | O_NOFOLLOW);
    how.mode = mode;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const long fd = syscall(SYS_openat2, directory, name.c_str(), &how, sizeof how);
    if (fd >= 0 || !kernel_lacks_openat2(errno)) return static_cast<int>(fd);
    return openat(directory, name.c_str(), flags | O_CLOEXEC | O_NOFOLLOW, mode);
}

uint8_t DosAttributes::read(int directory, const std::string& name) {
    char value[64] = {};
    if (!getxattrat_missing_) {
        XattrArguments arguments{reinterpret_cast<uintptr_t>(value), sizeof value - 1, 0};
        const long length = syscall(getxattrat_call, directory, name.c_str(), AT_SYMLINK_NOFOLLOW,
                                    dos_attribute_name, &arguments, sizeof arguments);
        if (length >= 0 || (errno != ENOSYS && errno != EPERM))
            return attribute_bits(value, length);
        // ENOSYS: an older kernel. EPERM: a system-call filter that does not
        // know the call yet, or a file whose user attributes are not ours to
        // read; only when the fallback gets further is the call given up.
        const bool filtered = errno == EPERM;
        const ssize_t fallback = read_through_proc(directory, name, value, sizeof value - 1);
        if (!filtered || fallback >= 0 || errno != EPERM) getxattrat_missing_ = true;
        return attribute_bits(value, fallback);
    }
    return attribute_bits(value, read_through_proc(directory, name, value, sizeof value - 1));
}

bool set_dos_attributes(int fd, uint8_t attributes) {
    static const char digits[] = "0123456789abcdef";
    const auto bits = static_cast<uint8_t>(attributes & xattr_bits);
    const char value[5] = {'0', 'x', digits[bits >> 4], digits[bits & 0x0F], '\0'};
    if (fsetxattr(fd, dos_attribute_name, value, sizeof value, 0) == 0) return true;
    // A file system without user attributes keeps only read-only.
    return errno == ENOTSUP || errno == EOPNOTSUPP;
}

namespace {
std::atomic<uint64_t> names_read_so_far{0};
}  // namespace

uint64_t names_read() {
    return names_read_so_far.load(std::memory_order_relaxed);
}

// The directory's own descriptor, read from its start: a copy for a
// directory stream would share its offset all the same, and cost a copy,
// a status and two flag calls and a close on every pass.
bool read_names(int directory, const std::function<void(const char* name)>& take) {
    if (lseek(directory, 0, SEEK_SET) < 0) return false;
    alignas(dirent64) char buffer[32768];
    uint64_t names = 0;
    bool first = true;
    for (;;) {
        const ssize_t length = getdents64(directory, buffer, sizeof buffer);
        // A descriptor that is no directory fails at once; a failure later
        // ends the pass, as readdir would end it.
        if (length < 0 && first) return false;
        if (length <= 0) break;
        first = false;
        for (ssize_t at = 0; at < length;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
            at += entry->d_reclen;
            const char* name = entry->d_name;
            if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
            ++names;
            take(name);
        }
    }
    names_read_so_far.fetch_add(names, std::memory_order_relaxed);
    return true;
}

namespace {

// Whether `dos_name` passes `pattern` (every name passes no pattern).
bool matches(const emulated::FcbName* pattern, const std::string& dos_name) {
    if (pattern == nullptr) return true;
    emulated::FcbName form;
    return emulated::parse_fcb_name(dos_name, false, form) && emulated::fcb_matches(*pattern, form);
}

}  // namespace

bool scan(int directory, const emulated::FcbName* pattern, DosAttributes& attributes,
          emulated::Listing& listing) {
    listing.clear();
    std::string dos_name;
    DosClock clock;
    ShortNames short_names;
    // One pass over the names: only the entries that the pattern takes are
    // looked at, and each is kept in its compact form at once. The names
    // without a DOS name wait for their short names, which depend on the
    // folder's other names.
    const bool read = read_names(directory, [&](const char* name) {
        if (!emulated::dos_name_for_host(name, dos_name)) {
            short_names.add_long_name(name);
            return;
        }
        short_names.add_dos_name(dos_name);
        if (!matches(pattern, dos_name)) return;
        struct stat status {};
        if (stat_entry(directory, name, status))
            listing.add(status_entry(dos_name, status, clock), name);
    });
    if (!read) return false;
    if (short_names.any()) {
        for (const ShortName& named : short_names.assign()) {
            struct stat status {};
            if (matches(pattern, named.dos_name) &&
                stat_entry(directory, named.host_name.c_str(), status))
                listing.add(status_entry(named.dos_name, status, clock), named.host_name);
        }
    }
    // One sort: names in order, each with its preferred spelling first, so
    // that lookup() finds the usual spellings with one stat each.
    std::vector<emulated::ListedEntry>& entries = listing.entries;
    std::sort(entries.begin(), entries.end(),
              [&](const emulated::ListedEntry& a, const emulated::ListedEntry& b) {
                  return listed_before(listing, a, b);
              });
    entries.erase(std::unique(entries.begin(), entries.end(),
                              [](const emulated::ListedEntry& a, const emulated::ListedEntry& b) {
                                  return std::memcmp(a.name, b.name,
                                                     emulated::ListedEntry::name_size) == 0;
                              }),
                  entries.end());
    for (emulated::ListedEntry& entry : entries)
        entry.attributes |= attributes.read(directory, listing.host_name(entry));
    return true;
}

bool lookup_spelling(int directory, std::string_view host_name, const std::string& dos_name,
                     HostEntry& entry) {
    entry.host_name = host_name;
    if (!stat_entry(directory, entry.host_name.c_str(), entry.status)) return false;
    entry.dos_name = dos_name;
    return true;
}

bool lookup_usual(int directory, const std::string& dos_name, HostEntry& entry) {
    for (const std::string& spelling : {dos_name, dos_lower(dos_name)}) {
        if (lookup_spelling(directory, spelling, dos_name, entry)) return true;
    }
    return false;
}

bool lookup_by_reading(int directory, const std::string& dos_name, HostEntry& entry,
                       uint64_t* names_read) {
    bool found = false;
    int best_rank = 3;
    std::string candidate_dos_name;
    uint64_t names = 0;
    const bool read = read_names(directory, [&](const char* name) {
        ++names;
        if (!emulated::dos_name_for_host(name, candidate_dos_name) ||
            candidate_dos_name != dos_name)
            return;
        const std::string host_name = name;
        const int rank = spelling_rank(host_name, dos_name);
        const bool better = rank < best_rank || (rank == best_rank && host_name < entry.host_name);
        struct stat status {};
        if (!better || !stat_entry(directory, name, status)) return;
        entry = {host_name, dos_name, status};
        best_rank = rank;
        found = true;
    });
    if (names_read != nullptr) *names_read = names;
    return read && found;
}

bool lookup_short_name(int directory, const std::string& dos_name, HostEntry& entry,
                       uint64_t* names_read) {
    if (!may_be_short_name(dos_name)) return false;
    ShortNames short_names;
    uint64_t names = 0;
    const bool read = read_names(directory, [&](const char* name) {
        ++names;
        short_names.add(name);
    });
    if (names_read != nullptr) *names_read = names;
    if (!read) return false;
    for (const ShortName& named : short_names.assign()) {
        if (named.dos_name == dos_name)
            return lookup_spelling(directory, named.host_name, dos_name, entry);
    }
    return false;
}

bool lookup(int directory, const std::string& dos_name, HostEntry& entry) {
    // The spellings that scan() prefers, tried first; only a mixed-case
    // name takes a pass over the directory.
    return lookup_usual(directory, dos_name, entry) ||
           lookup_by_reading(directory, dos_name, entry) ||
           lookup_short_name(directory, dos_name, entry);
}

emulated::FolderEntry folder_entry(DosAttributes& attributes, int directory,
                                   const HostEntry& entry) {
    DosClock clock;
    emulated::FolderEntry folder = status_entry(entry.dos_name, entry.status, clock);
    folder.attributes |= attributes.read(directory, entry.host_name);
    return folder;
}

void dos_time(time_t host_time, uint16_t& time, uint16_t& date) {
    DosClock clock;
    clock.convert(host_time, time, date);
}

bool rename_no_replace(int from_directory, const std::string& name, int to_directory,
                       const std::string& new_name) {
    if (!is_single_name(name) || !is_single_name(new_name)) {
        errno = ENOENT;
        return false;
    }
    if (syscall(SYS_renameat2, from_directory, name.c_str(), to_directory, new_name.c_str(),
                RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // No RENAME_NOREPLACE here: a hard link fails when the new name exists.
    if (linkat(from_directory, name.c_str(), to_directory, new_name.c_str(), 0) != 0) return false;
    if (unlinkat(from_directory, name.c_str(), 0) != 0) {
        const int error = errno;
        unlinkat(to_directory, new_name.c_str(), 0);
        errno = error;
        return false;
    }
    return true;
}

}  // namespace platform::host::io
