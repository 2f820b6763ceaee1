// SPDX-License-Identifier: GPL-2.0-or-later
// The services only the command interpreter calls: current drive, current
// directory, change directory and free space, the end by DOS's break.
#include <string>

#include "platform/emulated/kernel/machine.hpp"

namespace platform::emulated {

uint8_t Machine::current_drive() {
    const uint8_t drive = drives_.current_drive();
    if (trace_.on()) trace_.line("21.19 current_drive -> " + Trace::hex8(drive));
    return drive;
}

bool Machine::get_current_directory(uint8_t drive, char* directory) {
    // A directory too deep for DOS's 64 bytes is not cut into another one.
    const DosResult<std::string> text =
        drives_.current_directory(drive).and_then([](std::string found) -> DosResult<std::string> {
            if (found.size() >= max_directory_text) return dos_failure(dos_error::path_not_found);
            return found;
        });
    const std::string written = text.value_or(std::string());
    written.copy(directory, written.size());
    directory[written.size()] = 0;
    last_error_ = text ? 0 : text.error();
    if (!trace_.on()) return text.has_value();
    return file_result("21.47 get_current_directory",
                       "drive=" + Trace::hex8(drive) + " -> " + Trace::quote(directory), text);
}

bool Machine::change_directory(const char* path) {
    const DosResult<> changed = drives_.change_directory(path);
    last_error_ = changed ? 0 : changed.error();
    if (!trace_.on()) return changed.has_value();
    return file_result("21.3B change_directory", Trace::quote(path), changed);
}

bool Machine::get_free_space(uint8_t drive, DiskSpace& space) {
    const DosResult<DiskSpace> found = drives_.free_space(drive);
    if (found) space = *found;
    last_error_ = found ? 0 : found.error();
    if (!trace_.on()) return found.has_value();
    return file_result("21.36 get_free_space", "drive=" + Trace::hex8(drive), found);
}

void Machine::end_by_break() {
    throw ProgramEnd{0, termination::ctrl_c};
}

}  // namespace platform::emulated
