// SPDX-License-Identifier: GPL-2.0-or-later
#include "program_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "host_folder_io.hpp"

namespace platform::host {

namespace {

namespace dos_error = emulated::dos_error;

constexpr mode_t execute_bits = S_IXUSR | S_IXGRP | S_IXOTH;
// Descriptors 0 to 2 are the child's standard ones; a program's own
// descriptor, which the child inherits, must never land on one of them.
constexpr int lowest_program_descriptor = 3;

enum class Format { none, elf, script };

Format program_format(int fd) {
    unsigned char magic[4] = {};
    ssize_t got = 0;
    do {
        got = pread(fd, magic, sizeof magic, 0);
    } while (got < 0 && errno == EINTR);
    if (got >= 2 && magic[0] == '#' && magic[1] == '!') return Format::script;
    if (got == 4 && magic[0] == 0x7F && magic[1] == 'E' && magic[2] == 'L' && magic[3] == 'F')
        return Format::elf;
    return Format::none;
}

uint16_t open_error(int host_error) {
    return host_error == EACCES || host_error == EPERM ? dos_error::access_denied
                                                       : dos_error::file_not_found;
}

// `fd` moved to a number of at least 3, or -1.
int above_standard(int fd) {
    if (fd < 0 || fd >= lowest_program_descriptor) return fd;
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, lowest_program_descriptor);
    close(fd);
    return moved;
}

}  // namespace

DescriptorHandle::~DescriptorHandle() {
    if (fd_ >= 0) close(fd_);
}

emulated::DosResult<emulated::HostProgram> open_program_file(int directory,
                                                             const std::string& host_name) {
    // Non-blocking: a FIFO put in the program's place opens at once and is
    // then refused; no terminal is ever made this process's own.
    const int opened = io::open_beneath(directory, host_name, O_RDONLY | O_NONBLOCK | O_NOCTTY);
    if (opened < 0) return emulated::dos_failure(open_error(errno));
    auto file = std::make_unique<DescriptorHandle>(above_standard(opened));
    struct stat status {};
    if (file->descriptor() < 0 || fstat(file->descriptor(), &status) != 0)
        return emulated::dos_failure(dos_error::file_not_found);
    if (S_ISDIR(status.st_mode)) return emulated::dos_failure(dos_error::access_denied);
    const Format format = S_ISREG(status.st_mode) && (status.st_mode & execute_bits) != 0
                              ? program_format(file->descriptor())
                              : Format::none;
    if (format == Format::none) return emulated::dos_failure(dos_error::invalid_format);
    // Reads of the program go on blocking, as the child expects.
    fcntl(file->descriptor(), F_SETFL, fcntl(file->descriptor(), F_GETFL) & ~O_NONBLOCK);
    emulated::HostProgram program;
    program.file = std::move(file);
    program.script = format == Format::script;
    return program;
}

}  // namespace platform::host
