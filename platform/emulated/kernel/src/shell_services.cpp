// SPDX-License-Identifier: GPL-2.0-or-later
// The services only the command interpreter calls (DosShell): current drive,
// current directory, change directory and free space, the end by DOS's
// break; for its redirection, pipes, batch files and internal commands:
// handle duplication, pipe files, memory blocks, the date and time, VERIFY
// and the typed-ahead Ctrl-C.
#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/emulated/kernel/machine.hpp"
#include "services/service.hpp"

namespace platform::emulated {

namespace {

// The room create_pipe_file's caller gives for the path and the name.
constexpr size_t pipe_path_size = 80;
// Names tried before giving up: every other program's files may take some.
constexpr uint32_t pipe_name_tries = 1000;

}  // namespace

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
    const DosResult<> changed = drives_.change_directory(path);
    // The drive's current directory structure follows at once.
    if (changed) write_current_directory(drive_of(path));
    return changed;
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

bool Machine::duplicate(uint16_t handle, uint16_t& copy) {
    TracedCall call(trace_, "21.45 duplicate_handle", Report::carry);
    const DosResult<uint16_t> made = duplicate_handle(handle, call.note);
    if (made) copy = *made;
    return answer(call.finish(made));
}

bool Machine::force_duplicate_handle(uint16_t handle, uint16_t target) {
    TracedCall call(trace_, "21.46 force_duplicate", Report::carry);
    return answer(call.finish(force_duplicate(handle, target, call.note)));
}

bool Machine::remove_directory(const char* path) {
    TracedCall call(trace_, "21.3A remove_directory", Report::carry);
    return answer(call.finish(remove_directory_at(path, call.note)));
}

bool Machine::get_file_time(uint16_t handle, uint16_t& time, uint16_t& date) {
    TracedCall call(trace_, "21.57 file_time", Report::carry);
    const DosResult<std::pair<uint16_t, uint16_t>> stamp = handle_time(handle, call.note);
    if (stamp) {
        time = stamp->first;
        date = stamp->second;
    }
    return answer(call.finish(stamp));
}

// The pipe file's name, tried after the directory in `path`: eight
// hexadecimal digits, as DOS's create unique file names them.
void Machine::next_pipe_name(char* name) {
    const uint32_t number = 0x5150 * 0x10000u + (++pipe_file_number_ & 0xFFFF);
    static const char digits[] = "0123456789ABCDEF";
    for (int i = 0; i < 8; ++i) name[i] = digits[(number >> (28 - 4 * i)) & 0xF];
    name[8] = 0;
}

bool Machine::create_pipe_file(char* path, uint16_t& handle) {
    const size_t directory = strnlen(path, pipe_path_size);
    if (directory + 13 > pipe_path_size)
        return answer(DosResult<>(dos_failure(dos_error::path_not_found)));
    for (uint32_t tries = 0; tries < pipe_name_tries; ++tries) {
        next_pipe_name(path + directory);
        TracedCall call(trace_, "21.5B create_new_file", Report::carry);
        const DosResult<uint16_t> made = call.finish(create_handle(path, 0, true, call.note));
        if (made) {
            handle = *made;
            const DosResult<std::string> full = drives_.full_path(path);
            if (full) pipe_files_.emplace_back(current_process().psp_segment, *full);
            return true;
        }
        if (made.error() != dos_error::file_exists && made.error() != dos_error::access_denied) {
            path[directory] = 0;
            return answer(made);
        }
    }
    path[directory] = 0;
    return answer(DosResult<>(dos_failure(dos_error::access_denied)));
}

void Machine::remove_pipe_files(uint16_t psp) {
    for (auto it = pipe_files_.begin(); it != pipe_files_.end();) {
        if (it->first != psp) {
            ++it;
            continue;
        }
        (void)drives_.delete_file(it->second.c_str());
        it = pipe_files_.erase(it);
    }
}

bool Machine::allocate_memory(uint16_t paragraphs, uint16_t& segment) {
    TracedCall call(trace_, "21.48 allocate_memory", Report::carry_quiet);
    const DosResult<uint16_t> made = allocate_block(paragraphs, call.note);
    segment = made.value_or(0);
    return answer(call.finish(made));
}

DosResult<uint16_t> Machine::allocate_block(uint16_t paragraphs, CallNote& note) {
    const DosResult<uint16_t> made = memory_.allocate(paragraphs, current_process().psp_segment);
    if (note.on())
        note.add(" paragraphs=" + Trace::hex16(paragraphs) +
                 (made ? " -> " + Trace::hex16(*made) : ""));
    return made;
}

bool Machine::free_memory(uint16_t segment) {
    TracedCall call(trace_, "21.49 free_memory", Report::carry);
    return answer(call.finish(free_block(segment, call.note)));
}

DosResult<> Machine::free_block(uint16_t segment, CallNote& note) {
    if (note.on()) note.add(" segment=" + Trace::hex16(segment));
    return memory_.free(segment);
}

// Looked at between two lines of a batch file: also where what the lines
// wrote is shown, now and then, as a program's output is at its calls.
bool Machine::take_break() {
    output_refresh_.after_service(screen_);
    return keyboard_.take_break();
}

uint8_t Machine::read_console_key() {
    TracedCall call(trace_, "21.07 read_key_direct", Report::value);
    return key_or_end_of_file(end_of_file_key, call.note);
}

void Machine::get_date(DosDate& date) {
    const struct tm now = local_time();
    date = {static_cast<uint16_t>(now.tm_year + 1900), static_cast<uint8_t>(now.tm_mon + 1),
            static_cast<uint8_t>(now.tm_mday), static_cast<uint8_t>(now.tm_wday)};
}

void Machine::get_time(DosTime& time) {
    const struct tm now = local_time();
    time = {static_cast<uint8_t>(now.tm_hour), static_cast<uint8_t>(now.tm_min),
            static_cast<uint8_t>(now.tm_sec), 0};
}

}  // namespace platform::emulated
