// The services only the command interpreter calls: current drive, current
// directory, change directory and free space.
#include <string>

#include "platform/emulated/machine.hpp"

namespace platform::emulated {

// Answers the drive and directory calls by asking drives_, which holds the state. The three
// services that can fail follow one path: take the result, put its DOS error or 0 in last_error_,
// and return success as a bool, going through file_result() only while the trace is on, so that no
// trace text is built otherwise.
uint8_t Machine::current_drive() {
    const uint8_t drive = drives_.current_drive();
    if (trace_.on()) trace_.line("21.19 current_drive -> " + Trace::hex8(drive));
    return drive;
}

bool Machine::get_current_directory(uint8_t drive, char* directory) {
    std::string text;
    uint16_t error = 0;
    bool ok = drives_.current_directory(drive, text, error);
    // A directory too deep for DOS's 64 bytes is not cut into another one.
    if (ok && text.size() >= max_directory_text) {
        ok = false;
        error = dos_error::path_not_found;
    }
    if (!ok) text.clear();
    text.copy(directory, text.size());
    directory[text.size()] = 0;
    if (!trace_.on()) return ok;
    return file_result("21.47 get_current_directory",
                       "drive=" + Trace::hex8(drive) + " -> " + Trace::quote(directory), ok, error);
}

bool Machine::change_directory(const char* path) {
    uint16_t error = 0;
    const bool ok = drives_.change_directory(path, error);
    if (!trace_.on()) return ok;
    return file_result("21.3B change_directory", Trace::quote(path), ok, error);
}

bool Machine::get_free_space(uint8_t drive, DiskSpace& space) {
    uint16_t error = 0;
    const bool ok = drives_.free_space(drive, space, error);
    if (!trace_.on()) return ok;
    return file_result("21.36 get_free_space", "drive=" + Trace::hex8(drive), ok, error);
}

}  // namespace platform::emulated
