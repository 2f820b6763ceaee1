// SPDX-License-Identifier: GPL-2.0-or-later
// The services only the command interpreter calls: current drive, current
// directory, change directory and free space, the end by DOS's break.
#include <string>

#include "platform/emulated/kernel/machine.hpp"

namespace platform::emulated {

uint8_t Machine::current_drive() {
    TracedCall call(trace_, "21.19 current_drive", Report::value);
    return drive_in_use(call.note);
}

uint8_t Machine::drive_in_use(CallNote& note) {
    const uint8_t drive = drives_.current_drive();
    if (note.on()) note.add(" -> " + Trace::hex8(drive));
    return drive;
}

bool Machine::get_current_directory(uint8_t drive, char* directory) {
    TracedCall call(trace_, "21.47 get_current_directory", Report::carry);
    const DosResult<std::string> text = current_directory(drive, call.note);
    const std::string written = text.value_or(std::string());
    written.copy(directory, written.size());
    directory[written.size()] = 0;
    return answer(call.finish(text));
}

DosResult<std::string> Machine::current_directory(uint8_t drive, CallNote& note) {
    // A directory too deep for DOS's 64 bytes is not cut into another one.
    const DosResult<std::string> text =
        drives_.current_directory(drive).and_then([](std::string found) -> DosResult<std::string> {
            if (found.size() >= max_directory_text) return dos_failure(dos_error::path_not_found);
            return found;
        });
    if (note.on())
        note.add(" drive=" + Trace::hex8(drive) + " -> " + Trace::quote(text.value_or("").c_str()));
    return text;
}

bool Machine::change_directory(const char* path) {
    TracedCall call(trace_, "21.3B change_directory", Report::carry);
    return answer(call.finish(change_directory_at(path, call.note)));
}

DosResult<> Machine::change_directory_at(const char* path, CallNote& note) {
    if (note.on()) note.add(' ' + Trace::quote(path));
    return drives_.change_directory(path);
}

bool Machine::get_free_space(uint8_t drive, DiskSpace& space) {
    TracedCall call(trace_, "21.36 get_free_space", Report::carry);
    const DosResult<DiskSpace> found = free_space(drive, call.note);
    if (found) space = *found;
    return answer(call.finish(found));
}

DosResult<DiskSpace> Machine::free_space(uint8_t drive, CallNote& note) {
    if (note.on()) note.add(" drive=" + Trace::hex8(drive));
    return drives_.free_space(drive);
}

void Machine::end_by_break() {
    throw ProgramEnd{0, termination::ctrl_c};
}

}  // namespace platform::emulated
