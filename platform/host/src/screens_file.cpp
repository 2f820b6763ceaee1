#include "platform/host/screens_file.hpp"

namespace platform::host {

std::string format_screen(const emulated::Screen& screen) {
    return screen.text_utf8() + screen_separator + '\n';
}

ScreensFile::~ScreensFile() {
    if (file_ != nullptr) std::fclose(file_);
}

bool ScreensFile::open(const std::string& path) {
    file_ = std::fopen(path.c_str(), "ae");
    return file_ != nullptr;
}

void ScreensFile::append(const emulated::Screen& screen) {
    if (file_ == nullptr) return;
    const std::string text = format_screen(screen);
    std::fwrite(text.data(), 1, text.size(), file_);
    // Flushed at once, so the file can be watched while the program waits.
    std::fflush(file_);
}

TraceFile::~TraceFile() {
    if (file_ != nullptr) std::fclose(file_);
}

bool TraceFile::open(const std::string& path) {
    file_ = std::fopen(path.c_str(), "we");
    if (file_ != nullptr) std::setvbuf(file_, nullptr, _IOLBF, 0);
    return file_ != nullptr;
}

void TraceFile::trace_line(const std::string& line) {
    if (file_ == nullptr) return;
    std::fwrite(line.data(), 1, line.size(), file_);
    std::fputc('\n', file_);
}

}  // namespace platform::host
