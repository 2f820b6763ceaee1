// SPDX-License-Identifier: GPL-2.0-or-later
// The file services of programs on a host folder: files opened and created
// beneath the drive's folder only, never through a symbolic link, with
// DOS's answers for directories and read-only files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "host_folder_io.hpp"
#include "platform/find_record.hpp"
#include "platform/host/host_folder.hpp"
#include "taken_names.hpp"

namespace platform::host {

namespace {

using emulated::dos_failure;
using emulated::DosDirectory;
using emulated::DosResult;
using emulated::DriveFile;
using io::Descriptor;
using io::HostEntry;
namespace dos_error = emulated::dos_error;

// An open host file; the descriptor is closed with it. A time set with
// 57h 01h stays the file's until it is closed, whatever is written after
// it, as DOS keeps it in its file table and writes it at the close.
class HostFile final : public DriveFile {
  public:
    explicit HostFile(int fd) : fd_(fd) {}
    ~HostFile() override {
        if (set_) (void)apply(set_stamp_);
    }

    DosResult<uint16_t> read(uint8_t* buffer, uint16_t count) override {
        uint16_t done = 0;
        while (done < count) {
            const ssize_t got = ::read(fd_.get(), buffer + done, count - done);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) return dos_failure(dos_error::access_denied);
            if (got == 0) break;
            done = static_cast<uint16_t>(done + got);
        }
        return done;
    }

    DosResult<uint16_t> write(const uint8_t* data, uint16_t count) override {
        if (count == 0) {
            const off_t position = lseek(fd_.get(), 0, SEEK_CUR);
            if (position < 0 || ftruncate(fd_.get(), position) != 0)
                return dos_failure(dos_error::access_denied);
            return uint16_t{0};
        }
        uint16_t done = 0;
        while (done < count) {
            const ssize_t put = ::write(fd_.get(), data + done, count - done);
            if (put < 0 && errno == EINTR) continue;
            // A full disk shows as a short count, as on DOS.
            if (put <= 0) break;
            done = static_cast<uint16_t>(done + put);
        }
        if (done == 0 && errno != ENOSPC && errno != EFBIG && errno != EDQUOT)
            return dos_failure(dos_error::access_denied);
        return done;
    }

    DosResult<uint32_t> seek(uint8_t origin, int32_t offset) override {
        static constexpr int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
        if (origin > 2) return dos_failure(dos_error::invalid_function);
        const off_t position = lseek(fd_.get(), offset, whence[origin]);
        if (position < 0 || position > 0xFFFFFFFFll) return dos_failure(dos_error::access_denied);
        return static_cast<uint32_t>(position);
    }

    DosResult<std::pair<uint16_t, uint16_t>> time() override {
        if (set_) return set_dos_;
        struct stat status {};
        if (fstat(fd_.get(), &status) != 0) return dos_failure(dos_error::invalid_handle);
        std::pair<uint16_t, uint16_t> stamp;
        io::dos_time(status.st_mtime, stamp.first, stamp.second);
        return stamp;
    }

    DosResult<> set_time(uint16_t time, uint16_t date) override {
        struct tm local {};
        local.tm_year = 80 + (date >> 9);
        local.tm_mon = ((date >> 5) & 0x0F) - 1;
        local.tm_mday = date & 0x1F;
        local.tm_hour = time >> 11;
        local.tm_min = (time >> 5) & 0x3F;
        local.tm_sec = (time & 0x1F) * 2;
        local.tm_isdst = -1;
        const time_t stamp = mktime(&local);
        if (stamp == static_cast<time_t>(-1)) return dos_failure(dos_error::invalid_data);
        if (!apply(stamp)) return dos_failure(dos_error::access_denied);
        set_ = true;
        set_stamp_ = stamp;
        set_dos_ = {time, date};
        return {};
    }

  private:
    bool apply(time_t stamp) {
        const timespec times[2] = {{0, UTIME_OMIT}, {stamp, 0}};
        return futimens(fd_.get(), times) == 0;
    }

    Descriptor fd_;
    bool set_ = false;
    time_t set_stamp_ = 0;
    std::pair<uint16_t, uint16_t> set_dos_{};
};

int open_flags(uint8_t access) {
    switch (access) {
        case emulated::file_access::write:
            return O_WRONLY;
        case emulated::file_access::read_write:
            return O_RDWR;
        default:
            return O_RDONLY;
    }
}

bool read_only(const struct stat& status) {
    return (status.st_mode & S_IWUSR) == 0;
}

// A file the PC writes never stays a host program: otherwise a DOS program
// could write a script into an executable file and start it as a host
// child. DOS has no execute bit to keep.
bool drop_execute(int fd, const struct stat& status) {
    constexpr mode_t execute = S_IXUSR | S_IXGRP | S_IXOTH | S_ISUID | S_ISGID;
    if ((status.st_mode & execute) == 0) return true;
    return fchmod(fd, status.st_mode & 07777 & ~execute) == 0;
}

// Opened beneath `folder` and still a regular file: something else put
// under the name since the lookup (a FIFO, a device) is neither waited on
// nor taken. `truncate` empties it once it can no longer be started (a
// file whose mode cannot be changed is refused whole).
DosResult<std::unique_ptr<DriveFile>> open_entry(int folder, const HostEntry& entry, int flags,
                                                 bool truncate = false) {
    const int fd = io::open_beneath(folder, entry.host_name, flags | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return dos_failure(errno == ENOENT ? dos_error::file_not_found : dos_error::access_denied);
    auto file = std::make_unique<HostFile>(fd);
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        return dos_failure(dos_error::access_denied);
    if ((flags & O_ACCMODE) != O_RDONLY && !drop_execute(fd, status))
        return dos_failure(dos_error::access_denied);
    if (truncate && ftruncate(fd, 0) != 0) return dos_failure(dos_error::access_denied);
    return std::unique_ptr<DriveFile>(std::move(file));
}

}  // namespace

DosResult<std::unique_ptr<DriveFile>> HostFolder::open_file(const DosDirectory& directory,
                                                            const std::string& name,
                                                            uint8_t access) {
    if (access > emulated::file_access::read_write) return dos_failure(dos_error::invalid_access);
    Descriptor opened;
    const int folder = directory_descriptor(directory, opened);
    if (folder < 0) return dos_failure(dos_error::path_not_found);
    HostEntry entry;
    if (!lookup(folder, name, entry)) return dos_failure(dos_error::file_not_found);
    if (!S_ISREG(entry.status.st_mode)) return dos_failure(dos_error::access_denied);
    if (access != emulated::file_access::read && read_only(entry.status))
        return dos_failure(dos_error::access_denied);
    return open_entry(folder, entry, open_flags(access));
}

DosResult<std::unique_ptr<DriveFile>> HostFolder::create_file(const DosDirectory& directory,
                                                              const std::string& name,
                                                              bool only_new) {
    Descriptor opened;
    const int folder = directory_descriptor(directory, opened);
    if (folder < 0) return dos_failure(dos_error::path_not_found);
    HostEntry entry;
    if (lookup(folder, name, entry)) {
        if (only_new) return dos_failure(dos_error::file_exists);
        if (!S_ISREG(entry.status.st_mode) || read_only(entry.status))
            return dos_failure(dos_error::access_denied);
        return open_entry(folder, entry, O_RDWR, true);
    }
    taken_->forget();
    // New names are written in upper case, as DOS writes them.
    const int fd = io::open_beneath(folder, name, O_RDWR | O_CREAT | O_EXCL, 0666);
    if (fd < 0) return dos_failure(dos_error::access_denied);
    return std::unique_ptr<DriveFile>(std::make_unique<HostFile>(fd));
}

DosResult<> HostFolder::set_attributes(const DosDirectory& directory, const std::string& name,
                                       uint8_t attributes) {
    Descriptor opened;
    const int folder = directory_descriptor(directory, opened);
    if (folder < 0) return dos_failure(dos_error::path_not_found);
    HostEntry entry;
    if (!lookup(folder, name, entry)) return dos_failure(dos_error::file_not_found);
    // The entry itself, opened beneath the folder without following a link
    // and without waiting on anything that is no file: its mode and its
    // attribute are set through that descriptor.
    const bool directory_entry = S_ISDIR(entry.status.st_mode);
    const Descriptor fd(
        io::open_beneath(folder, entry.host_name,
                         O_RDONLY | O_NONBLOCK | O_NOCTTY | (directory_entry ? O_DIRECTORY : 0)));
    struct stat status {};
    if (!fd.valid() || fstat(fd.get(), &status) != 0 ||
        (!S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)))
        return dos_failure(dos_error::access_denied);
    if (!io::set_dos_attributes(fd.get(), attributes)) return dos_failure(dos_error::access_denied);
    if (S_ISREG(status.st_mode)) {
        // Only the owner's write bit: nothing else of the mode changes.
        const mode_t mode = (attributes & platform::attribute::read_only) != 0
                                ? status.st_mode & 07777 & ~S_IWUSR
                                : (status.st_mode & 07777) | S_IWUSR;
        if (mode != (status.st_mode & 07777) && fchmod(fd.get(), mode) != 0)
            return dos_failure(dos_error::access_denied);
    }
    return {};
}

DosResult<> HostFolder::make_directory(const DosDirectory& directory, const std::string& name) {
    Descriptor opened;
    const int folder = directory_descriptor(directory, opened);
    if (folder < 0) return dos_failure(dos_error::path_not_found);
    HostEntry entry;
    if (lookup(folder, name, entry) || mkdirat(folder, name.c_str(), 0777) != 0)
        return dos_failure(dos_error::access_denied);
    taken_->forget();
    release_searched();
    return {};
}

DosResult<> HostFolder::remove_directory(const DosDirectory& directory, const std::string& name) {
    Descriptor opened;
    const int folder = directory_descriptor(directory, opened);
    if (folder < 0) return dos_failure(dos_error::path_not_found);
    HostEntry entry;
    if (!lookup(folder, name, entry)) return dos_failure(dos_error::path_not_found);
    if (!S_ISDIR(entry.status.st_mode) ||
        unlinkat(folder, entry.host_name.c_str(), AT_REMOVEDIR) != 0)
        return dos_failure(dos_error::access_denied);
    taken_->forget();
    release_searched();
    return {};
}

}  // namespace platform::host
