// DEL/ERASE, REN/RENAME and CD/CHDIR.
#include "commands.hpp"
#include "output.hpp"

namespace command {
namespace {

constexpr char carriage_return = '\r';
constexpr char backspace = '\b';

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
    const char* position = pattern + installer::name_start(pattern);
    if (!field_matches_all(position, 8) || *position != '.') return false;
    ++position;
    return field_matches_all(position, 3) && *position == 0;
}

// "Are you sure (Y/N)?": a Y or N, confirmed with Enter, as DOS asks.
bool confirmed(CommandData& data) {
    platform::Dos& dos = *data.area.dos;
    write_text(data, "Are you sure (Y/N)?");
    char answer = 0;
    for (;;) {
        const char key = static_cast<char>(dos.read_key());
        if (key == 0) {
            dos.read_key();
        } else if (key == carriage_return) {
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

}  // namespace

void del_command(CommandData& data, const char* arguments) {
    const char* position = arguments;
    if (!next_argument(position, data.argument)) {
        write_line(data, "Required parameter missing");
        return;
    }
    if (names_all_files(data, data.argument)) {
        write_line(data, "All files in directory will be deleted!");
        if (!confirmed(data)) return;
    }
    if (!filecmd::find_first_match(data.files, data.argument)) {
        write_line(data, "File not found");
        return;
    }
    filecmd::delete_found(data.files);
}

void ren_command(CommandData& data, const char* arguments) {
    const char* position = arguments;
    if (!next_argument(position, data.argument) || !next_argument(position, data.second_argument)) {
        write_line(data, "Required parameter missing");
        return;
    }
    if (!filecmd::find_first_match(data.files, data.argument)) {
        write_line(data, "File not found");
        return;
    }
    filecmd::rename_found(data.files, data.second_argument);
}

void cd_command(CommandData& data, const char* arguments) {
    platform::Dos& dos = *data.area.dos;
    const char* position = arguments;
    if (!next_argument(position, data.argument)) {
        write_current_directory(data, static_cast<uint8_t>('A' + dos.current_drive()));
        new_line(data);
        return;
    }
    if (data.argument[1] == ':' && data.argument[2] == 0) {
        write_current_directory(data, static_cast<uint8_t>(upper(data.argument[0])));
        new_line(data);
        return;
    }
    if (!dos.change_directory(data.argument)) write_line(data, "Invalid directory");
}

}  // namespace command
