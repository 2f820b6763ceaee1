#include "host_folder_io.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>

#include "platform/emulated/dos_name.hpp"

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
bool stat_entry(int directory, const std::string& name, struct stat& status) {
    if (fstatat(directory, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return false;
    return S_ISREG(status.st_mode) || S_ISDIR(status.st_mode);
}

std::string dos_lower(const std::string& dos_name) {
    std::string lower = dos_name;
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 0x20);
    }
    return lower;
}

// 0: the upper-case spelling of its DOS name, 1: the lower-case one, 2: any other.
int spelling_rank(const HostEntry& entry) {
    if (entry.host_name == entry.dos_name) return 0;
    return entry.host_name == dos_lower(entry.dos_name) ? 1 : 2;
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

// Hidden, system and archive from user.DOSATTRIB; none where the file
// system keeps no such attribute.
uint8_t stored_attributes(int directory, const std::string& name) {
    // The entry is reached through its directory's descriptor; lgetxattr
    // does not follow a final symbolic link.
    const std::string path = "/proc/self/fd/" + std::to_string(directory) + "/" + name;
    char value[64] = {};
    const ssize_t length = lgetxattr(path.c_str(), dos_attribute_name, value, sizeof value - 1);
    if (length <= 0) return 0;
    value[length] = '\0';
    return parse_hex(value) & xattr_bits;
}

void dos_time(time_t host_time, uint16_t& time, uint16_t& date) {
    struct tm local {};
    if (localtime_r(&host_time, &local) == nullptr || local.tm_year < 80) {
        time = 0;
        date = (1 << 5) | 1;  // 1980-01-01
        return;
    }
    const int year = std::min(local.tm_year - 80, 127);
    time = static_cast<uint16_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
    date = static_cast<uint16_t>(year << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
}

}  // namespace

Descriptor::~Descriptor() {
    if (fd_ >= 0) close(fd_);
}

void Descriptor::reset(int fd) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
}

int open_beneath(int directory, const std::string& name, int flags) {
    if (!is_single_name(name)) {
        errno = ENOENT;
        return -1;
    }
    open_how how{};
    how.flags = static_cast<uint64_t>(flags | O_CLOEXEC | O_NOFOLLOW);
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const long fd = syscall(SYS_openat2, directory, name.c_str(), &how, sizeof how);
    if (fd >= 0 || !kernel_lacks_openat2(errno)) return static_cast<int>(fd);
    return openat(directory, name.c_str(), flags | O_CLOEXEC | O_NOFOLLOW);
}

bool read_names(int directory, std::vector<std::string>& names) {
    const int copy = fcntl(directory, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return false;
    DIR* stream = fdopendir(copy);
    if (stream == nullptr) {
        close(copy);
        return false;
    }
    rewinddir(stream);
    while (const dirent* entry = readdir(stream)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(stream);
    return true;
}

bool scan(int directory, std::vector<HostEntry>& entries, const emulated::FcbName* pattern) {
    std::vector<std::string> names;
    if (!read_names(directory, names)) return false;
    // Names first: only the entries that the pattern takes are looked at.
    std::vector<HostEntry> candidates;
    for (std::string& name : names) {
        HostEntry entry;
        if (!emulated::dos_name_for_host(name, entry.dos_name)) continue;
        if (pattern != nullptr) {
            emulated::FcbName form;
            if (!emulated::parse_fcb_name(entry.dos_name, false, form) ||
                !emulated::fcb_matches(*pattern, form))
                continue;
        }
        entry.host_name = std::move(name);
        candidates.push_back(std::move(entry));
    }
    std::sort(candidates.begin(), candidates.end(),
              [](const HostEntry& a, const HostEntry& b) { return a.host_name < b.host_name; });
    entries.clear();
    for (HostEntry& entry : candidates) {
        if (stat_entry(directory, entry.host_name, entry.status))
            entries.push_back(std::move(entry));
    }
    // Of names that differ only in case the upper-case spelling stays, else
    // the lower-case one, else the first in byte order: lookup() then finds
    // the usual spellings with one stat each.
    std::stable_sort(entries.begin(), entries.end(), [](const HostEntry& a, const HostEntry& b) {
        if (a.dos_name != b.dos_name) return a.dos_name < b.dos_name;
        return spelling_rank(a) < spelling_rank(b);
    });
    entries.erase(std::unique(entries.begin(), entries.end(),
                              [](const HostEntry& a, const HostEntry& b) {
                                  return a.dos_name == b.dos_name;
                              }),
                  entries.end());
    return true;
}

bool lookup_spelling(int directory, const std::string& host_name, const std::string& dos_name,
                     HostEntry& entry) {
    if (!stat_entry(directory, host_name, entry.status)) return false;
    entry.host_name = host_name;
    entry.dos_name = dos_name;
    return true;
}

bool lookup(int directory, const std::string& dos_name, HostEntry& entry) {
    // The spellings that scan() prefers, tried first; only a mixed-case
    // name takes a scan of the whole directory.
    for (const std::string& spelling : {dos_name, dos_lower(dos_name)}) {
        if (lookup_spelling(directory, spelling, dos_name, entry)) return true;
    }
    std::vector<HostEntry> entries;
    if (!scan(directory, entries)) return false;
    for (HostEntry& candidate : entries) {
        if (candidate.dos_name == dos_name) {
            entry = std::move(candidate);
            return true;
        }
    }
    return false;
}

emulated::FolderEntry folder_entry(int directory, const HostEntry& entry) {
    emulated::FolderEntry folder;
    folder.name = entry.dos_name;
    const mode_t mode = entry.status.st_mode;
    folder.attributes = stored_attributes(directory, entry.host_name);
    if (S_ISDIR(mode)) {
        folder.attributes |= attribute::directory;
    } else {
        if ((mode & S_IWUSR) == 0) folder.attributes |= attribute::read_only;
        const auto size = static_cast<uint64_t>(entry.status.st_size);
        folder.size = static_cast<uint32_t>(std::min<uint64_t>(size, 0xFFFFFFFFu));
    }
    dos_time(entry.status.st_mtime, folder.time, folder.date);
    return folder;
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
