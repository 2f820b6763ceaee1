// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/host/screens_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/host/write_failure.hpp"

namespace platform::host {

namespace {

// A descriptor of standard output of the file's own, so that closing the
// file leaves standard output open.
std::FILE* open_standard_output() {
    const int fd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (fd < 0) return nullptr;
    std::FILE* file = fdopen(fd, "a");
    if (file == nullptr) close(fd);
    return file;
}

}  // namespace

std::string format_screen(const emulated::Screen& screen) {
    return screen.text_utf8() + screen_separator + '\n';
}

ScreensFile::~ScreensFile() {
    if (file_ != nullptr) std::fclose(file_);
}

HostResult<> ScreensFile::open(const std::string& path) {
    if (path == "-") {
        file_ = open_standard_output();
        name_ = "the screens on standard output";
        on_standard_output_ = true;
    } else {
        // Closed on exec: no child gets it.
        file_ = std::fopen(path.c_str(), "ae");
        name_ = "the screens file " + path;
    }
    if (file_ == nullptr) return host_failure("cannot open " + name_ + ": " + std::strerror(errno));
    return {};
}

void ScreensFile::append(const emulated::Screen& screen) {
    if (file_ == nullptr || failed_) return;
    const std::string text = format_screen(screen);
    // Flushed at once, so the file can be watched while the program waits.
    if (std::fwrite(text.data(), 1, text.size(), file_) == text.size() && std::fflush(file_) == 0)
        return;
    failed_ = true;
    throw WriteFailure{name_, errno, on_standard_output_};
}

TraceFile::~TraceFile() {
    if (file_ != nullptr) std::fclose(file_);
}

HostResult<> TraceFile::open(const std::string& path) {
    file_ = std::fopen(path.c_str(), "we");
    name_ = "the trace file " + path;
    if (file_ == nullptr) return host_failure("cannot open " + name_ + ": " + std::strerror(errno));
    std::setvbuf(file_, nullptr, _IOLBF, 0);
    return {};
}

void TraceFile::trace_line(const std::string& line) {
    if (file_ == nullptr || failed_) return;
    if (std::fwrite(line.data(), 1, line.size(), file_) == line.size() &&
        std::fputc('\n', file_) != EOF)
        return;
    failed_ = true;
    throw WriteFailure{name_, errno};
}

}  // namespace platform::host
