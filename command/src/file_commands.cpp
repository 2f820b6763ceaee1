// SPDX-License-Identifier: GPL-2.0-or-later
// TYPE, MD/MKDIR and RD/RMDIR.
#include "commands.hpp"
#include "output.hpp"

namespace command {
namespace {

constexpr uint16_t access_denied = 5;

// The single argument of MD, RD and TYPE into `data.argument`; false, with
// DOS's message written, when there is none or more than one.
bool one_argument(CommandData& data, const char* arguments) {
    const char* position = arguments;
    if (!next_argument(position, data.argument)) {
        write_line(data, "Required parameter missing");
        return false;
    }
    if (next_argument(position, data.second_argument)) {
        write_text(data, "Too many parameters - ");
        write_line(data, data.second_argument);
        return false;
    }
    return drive_is_valid(data, data.argument);
}

}  // namespace

// Writes the open file at `handle` to standard output up to its end or, in
// text mode, its first Ctrl-Z; false when standard output took less.
bool write_file_out(CommandData& data, uint16_t handle, bool text_mode) {
    platform::DosFiles& files = *data.handles;
    uint16_t done = 0;
    while (files.read_file(handle, data.copy_buffer, sizeof data.copy_buffer, done) && done > 0) {
        uint16_t count = done;
        bool ended = false;
        if (text_mode) {
            for (uint16_t i = 0; i < done; ++i) {
                if (data.copy_buffer[i] == end_of_file) {
                    count = i;
                    ended = true;
                    break;
                }
            }
        }
        uint16_t written = 0;
        if (!files.write_file(1, data.copy_buffer, count, written) || written < count) return false;
        if (ended) break;
    }
    return true;
}

namespace handlers {

Outcome type(CommandData& data, const char* arguments) {
    if (!one_argument(data, arguments)) return Outcome::failed;
    uint16_t handle = 0;
    if (has_wildcard(data.argument) ||
        !data.handles->open_file(data.argument, platform::open_mode::read, handle)) {
        write_text(data, data.shell->last_error() == access_denied ? "Access denied - "
                                                                   : "File not found - ");
        write_line(data, data.argument);
        return Outcome::failed;
    }
    write_file_out(data, handle, true);
    data.handles->close_file(handle);
    return Outcome::done;
}

Outcome md(CommandData& data, const char* arguments) {
    if (!one_argument(data, arguments)) return Outcome::failed;
    if (!data.handles->make_directory(data.argument)) {
        write_line(data, "Unable to create directory");
        return Outcome::failed;
    }
    return Outcome::done;
}

Outcome rd(CommandData& data, const char* arguments) {
    if (!one_argument(data, arguments)) return Outcome::failed;
    if (!data.shell->remove_directory(data.argument)) {
        write_line(data, "Invalid path, not directory,");
        write_line(data, "or directory not empty");
        return Outcome::failed;
    }
    return Outcome::done;
}

}  // namespace handlers
}  // namespace command
