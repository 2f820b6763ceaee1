// SPDX-License-Identifier: GPL-2.0-or-later
// DEL/ERASE, REN/RENAME and CD/CHDIR.
#include "commands.hpp"
#include "output.hpp"

namespace command {
namespace {

// Whether a name field of `width` characters, read from `position` up to a
// dot or the end, matches every name: '*' or as many '?' as the width.
bool field_matches_all(const char*& position, uint16_t width) {
    uint16_t covered = 0;
    for (; *position != 0 && *position != '.'; ++position) {
        if (*position == '*') {
            covered = width;
        } else if (*position == '?') {
            ++covered;
        } else {
            return false;
        }
    }
    return covered >= width;
}

// A pattern naming all files of a directory: a directory itself, a drive or
// a path ending in a backslash, or a name and extension that match anything.
bool names_all_files(CommandData& data, const char* pattern) {
    const uint16_t length = text_length(pattern);
    if (length == 0 || pattern[length - 1] == '\\' || pattern[length - 1] == ':') return true;
    if (!has_wildcard(pattern)) return is_directory(data, pattern);
    const char* position = pattern + text::name_start(pattern);
    if (!field_matches_all(position, 8) || *position != '.') return false;
    ++position;
    return field_matches_all(position, 3) && *position == 0;
}

Outcome fail(CommandData& data, const char* message) {
    write_line(data, message);
    return Outcome::failed;
}

// "Are you sure (Y/N)?": a Y or N, confirmed with Enter, as DOS asks.
// Ctrl-C answers no, and so does the end of piped input, which no key follows.
bool confirmed(CommandData& data) {
    write_text(data, "Are you sure (Y/N)?");
    char answer = 0;
    for (;;) {
        const char key = read_input_key(data).character;
        if (key == ctrl_c) {
            write_text(data, "^C");
            answer = 0;
            break;
        }
        if (key == end_of_file && data.editor.input_ended) {
            answer = 0;
            break;
        }
        if (key == carriage_return) {
            if (answer != 0) break;
        } else if (key == backspace) {
            if (answer != 0) write_text(data, "\b \b");
            answer = 0;
        } else if (answer == 0 && (upper(key) == 'Y' || upper(key) == 'N')) {
            answer = upper(key);
            write_char(data, key);
        }
    }
    new_line(data);
    return answer == 'Y';
}

// Deletes the match that find_first_match found and every match after it,
// as filecmd::delete_found does, and tells whether one of them could not be
// deleted (read-only, or gone meanwhile); the installer's loop, which passes
// over a failure, stays as small as it is in the DOS build.
bool delete_each_match(CommandData& data) {
    bool all_deleted = true;
    do {
        if (!data.area.dos->delete_file(data.area.path_buffer)) all_deleted = false;
    } while (filecmd::find_next_match(data.files));
    return all_deleted;
}

// DEL /P: "C:\DIR\NAME.EXT,    Delete (Y/N)?" for each match, answered
// with one key; Ctrl-C ends the command.
Outcome delete_asking(CommandData& data) {
    bool all_deleted = true;
    do {
        if (!data.handles->full_path(data.area.path_buffer, data.full_name))
            copy_text(data.full_name, data.area.path_buffer, sizeof data.full_name);
        char answer = 0;
        while (answer == 0) {
            write_text(data, data.full_name);
            write_text(data, ",    Delete (Y/N)?");
            const InputKey key = read_input_key(data);
            if (key.character == ctrl_c ||
                (key.character == end_of_file && data.editor.input_ended)) {
                if (key.character == ctrl_c) write_text(data, "^C");
                new_line(data);
                return Outcome::done;
            }
            if (upper(key.character) == 'Y' || upper(key.character) == 'N') {
                answer = upper(key.character);
                write_char(data, key.character);
            }
            new_line(data);
        }
        if (answer == 'Y' && !data.area.dos->delete_file(data.area.path_buffer))
            all_deleted = false;
    } while (filecmd::find_next_match(data.files));
    return all_deleted ? Outcome::done : fail(data, "Access denied");
}

// Whether the directory parts of `first` and `second` are the same
// directory (a target without one is in the source's).
bool same_directory(CommandData& data, const char* first, const char* second) {
    const uint16_t second_end = text::name_start(second);
    if (second_end == 0) return true;
    char directories[2][path_size];
    const char* paths[2] = {first, second};
    for (int i = 0; i < 2; ++i) {
        const uint16_t end = text::name_start(paths[i]);
        uint16_t length = 0;
        for (; length < end && length + 2 < path_size; ++length)
            directories[i][length] = paths[i][length];
        directories[i][length++] = '.';
        directories[i][length] = 0;
    }
    char other[128];
    return data.handles->full_path(directories[0], data.full_name) &&
           data.handles->full_path(directories[1], other) && names_equal(data.full_name, other);
}

// The same for a rename after `target`: false when a match could not be
// renamed (the new name taken, or too long to build).
bool rename_each_match(CommandData& data, const char* target) {
    bool all_renamed = true;
    do {
        const filecmd::RenameNames names =
            filecmd::build_rename_target(data.files, target, data.area.path_buffer);
        if (names.new_name == nullptr ||
            !data.area.dos->rename_file(names.old_name, names.new_name))
            all_renamed = false;
    } while (filecmd::find_next_match(data.files));
    return all_renamed;
}

}  // namespace

namespace handlers {

Outcome del(CommandData& data, const char* arguments) {
    const char* position = arguments;
    bool asking = false;
    bool has_path = false;
    while (next_argument(position, data.pattern)) {
        if (data.pattern[0] == '/') {
            if (upper(data.pattern[1]) != 'P' || data.pattern[2] != 0) {
                write_text(data, "Invalid switch - ");
                return fail(data, data.pattern);
            }
            asking = true;
        } else if (has_path) {
            write_text(data, "Too many parameters - ");
            return fail(data, data.pattern);
        } else {
            copy_text(data.argument, data.pattern, line_size);
            has_path = true;
        }
    }
    if (!has_path) return fail(data, "Required parameter missing");
    if (!drive_is_valid(data, data.argument)) return Outcome::failed;
    if (!asking && names_all_files(data, data.argument)) {
        write_line(data, "All files in directory will be deleted!");
        if (!confirmed(data)) return Outcome::done;
    }
    if (!filecmd::find_first_match(data.files, data.argument)) return fail(data, "File not found");
    if (asking) return delete_asking(data);
    if (!delete_each_match(data)) return fail(data, "Access denied");
    return Outcome::done;
}

Outcome ren(CommandData& data, const char* arguments) {
    const char* position = arguments;
    if (!next_argument(position, data.argument) || !next_argument(position, data.second_argument))
        return fail(data, "Required parameter missing");
    if (next_argument(position, data.pattern)) {
        write_text(data, "Too many parameters - ");
        return fail(data, data.pattern);
    }
    if (!drive_is_valid(data, data.argument)) return Outcome::failed;
    // The new name is a name only: REN moves nothing into another
    // directory. A name alone is in the files' own directory.
    if (!same_directory(data, data.argument, data.second_argument))
        return fail(data, "Invalid parameter");
    if (text::name_start(data.second_argument) == 0) {
        const uint16_t directory = text::name_start(data.argument);
        uint16_t length = 0;
        for (; length < directory && length + 1 < path_size; ++length)
            data.target[length] = data.argument[length];
        copy_text(data.target + length, data.second_argument,
                  static_cast<uint16_t>(path_size - length));
        copy_text(data.second_argument, data.target, line_size);
    }
    if (!filecmd::find_first_match(data.files, data.argument)) return fail(data, "File not found");
    if (!has_wildcard(data.second_argument) && is_directory(data, data.second_argument))
        return fail(data, "Duplicate file name or file not found");
    if (!rename_each_match(data, data.second_argument))
        return fail(data, "Duplicate file name or file not found");
    return Outcome::done;
}

Outcome cd(CommandData& data, const char* arguments) {
    platform::DosShell& shell = *data.shell;
    const char* position = arguments;
    if (!next_argument(position, data.argument)) {
        write_current_directory(data, static_cast<uint8_t>('A' + shell.current_drive()));
        new_line(data);
        return Outcome::done;
    }
    if (!drive_is_valid(data, data.argument)) return Outcome::failed;
    if (data.argument[1] == ':' && data.argument[2] == 0) {
        write_current_directory(data, static_cast<uint8_t>(upper(data.argument[0])));
        new_line(data);
        return Outcome::done;
    }
    if (!shell.change_directory(data.argument)) return fail(data, "Invalid directory");
    return Outcome::done;
}

}  // namespace handlers

bool drive_is_valid(CommandData& data, const char* path) {
    if (path[0] == 0 || path[1] != ':') return true;
    // Free space is there for every drive there is, however deep its
    // current directory lies.
    const char letter = upper(path[0]);
    platform::DiskSpace space{};
    if (letter >= 'A' && letter <= 'Z' &&
        data.shell->get_free_space(static_cast<uint8_t>(letter - 'A' + 1), space))
        return true;
    write_line(data, "Invalid drive specification");
    return false;
}

}  // namespace command
