// SPDX-License-Identifier: GPL-2.0-or-later
// The services only the command interpreter calls for its redirection,
// pipes, batch files and internal commands: handle duplication, pipe files,
// memory blocks, the date and time, VERIFY and the typed-ahead Ctrl-C.
#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/emulated/kernel/machine.hpp"

namespace platform::emulated {

namespace {

// The room create_pipe_file's caller gives for the path and the name.
constexpr size_t pipe_path_size = 80;
// Names tried before giving up: every other program's files may take some.
constexpr uint32_t pipe_name_tries = 1000;

struct tm local_now() {
    const time_t now = std::time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    return local;
}

template <class T>
bool record_error(uint16_t& last_error, const DosResult<T>& result) {
    last_error = result ? 0 : result.error();
    return result.has_value();
}

}  // namespace

bool Machine::duplicate(uint16_t handle, uint16_t& copy) {
    const DosResult<uint16_t> made = Machine::duplicate_handle(handle);
    if (made) copy = *made;
    return record_error(last_error_, made);
}

bool Machine::force_duplicate_handle(uint16_t handle, uint16_t target) {
    return record_error(last_error_, Machine::force_duplicate(handle, target));
}

bool Machine::remove_directory(const char* path) {
    return record_error(last_error_, remove_directory_at(path));
}

bool Machine::get_file_time(uint16_t handle, uint16_t& time, uint16_t& date) {
    const DosResult<std::pair<uint16_t, uint16_t>> stamp = handle_time(handle);
    if (stamp) {
        time = stamp->first;
        date = stamp->second;
    }
    return record_error(last_error_, stamp);
}

bool Machine::create_pipe_file(char* path, uint16_t& handle) {
    const size_t directory = strnlen(path, pipe_path_size);
    if (directory + 13 > pipe_path_size) {
        last_error_ = dos_error::path_not_found;
        return false;
    }
    for (uint32_t tries = 0; tries < pipe_name_tries; ++tries) {
        // Eight hexadecimal digits, as DOS's create unique file names them.
        const uint32_t number = 0x5150 * 0x10000u + (++pipe_file_number_ & 0xFFFF);
        static const char digits[] = "0123456789ABCDEF";
        for (int i = 0; i < 8; ++i) path[directory + i] = digits[(number >> (28 - 4 * i)) & 0xF];
        path[directory + 8] = 0;
        const DosResult<uint16_t> made = create_handle(path, 0, true);
        if (made) {
            handle = *made;
            const DosResult<std::string> full = drives_.full_path(path);
            if (full) pipe_files_.emplace_back(current_process().psp_segment, *full);
            last_error_ = 0;
            return true;
        }
        if (made.error() != dos_error::file_exists && made.error() != dos_error::access_denied) {
            path[directory] = 0;
            return record_error(last_error_, made);
        }
    }
    path[directory] = 0;
    last_error_ = dos_error::access_denied;
    return false;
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
    const DosResult<uint16_t> made = memory_.allocate(paragraphs, current_process().psp_segment);
    if (trace_.on())
        trace_.line(
            "21.48 allocate_memory paragraphs=" + Trace::hex16(paragraphs) +
            (made ? " -> " + Trace::hex16(*made) : " -> CF=1 AX=" + Trace::hex16(made.error())));
    last_error_ = made ? 0 : made.error();
    segment = made.value_or(0);
    return made.has_value();
}

bool Machine::free_memory(uint16_t segment) {
    const DosResult<> freed = memory_.free(segment);
    if (trace_.on())
        trace_.line("21.49 free_memory segment=" + Trace::hex16(segment) +
                    (freed ? " -> CF=0" : " -> CF=1 AX=" + Trace::hex16(freed.error())));
    last_error_ = freed ? 0 : freed.error();
    return freed.has_value();
}

// Looked at between two lines of a batch file: also where what the lines
// wrote is shown, now and then, as a program's output is at its calls.
bool Machine::take_break() {
    output_refresh_.after_service(screen_);
    return keyboard_.take_break();
}

void Machine::get_date(DosDate& date) {
    const struct tm now = local_now();
    date = {static_cast<uint16_t>(now.tm_year + 1900), static_cast<uint8_t>(now.tm_mon + 1),
            static_cast<uint8_t>(now.tm_mday), static_cast<uint8_t>(now.tm_wday)};
}

void Machine::get_time(DosTime& time) {
    const struct tm now = local_now();
    time = {static_cast<uint8_t>(now.tm_hour), static_cast<uint8_t>(now.tm_min),
            static_cast<uint8_t>(now.tm_sec), 0};
}

}  // namespace platform::emulated
