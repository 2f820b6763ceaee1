// SPDX-License-Identifier: GPL-2.0-or-later
#include "launcher/environment.hpp"
#include "launcher/launcher.hpp"
#include "text/control.hpp"
#include "text/strings.hpp"

namespace launcher {
namespace {

using platform::far_add;
using platform::far_from_near;
using platform::far_get;
using platform::FarPtr;

using text::control::carriage_return;
constexpr uint16_t path_buffer_size = sizeof(platform::ProgramArea::path_buffer);
constexpr uint16_t comspec_size = sizeof(Launcher::comspec_path);
// ".com" or ".exe" and the NUL behind.
constexpr uint16_t extension_room = 5;
// "/C", a space, then the name and another space.
constexpr char interpreter_switch[] = "/C ";
constexpr uint16_t interpreter_switch_length = sizeof(interpreter_switch) - 1;

bool contains_dot(const char* text) {
    for (; *text != 0; ++text) {
        if (*text == '.') return true;
    }
    return false;
}

void write_bytes(char* destination, const char* source, uint16_t count) {
    for (uint16_t i = 0; i < count; ++i) destination[i] = source[i];
}

void copy_near(const char* source, char* destination) {
    text::copy_string(far_from_near(source), far_from_near(destination));
}

bool is_drive_change(const char* name) {
    return name[0] != 0 && name[1] == ':' && name[2] == 0;
}

void select_named_drive(Launcher& launcher, const char* name) {
    uint8_t letter = static_cast<uint8_t>(name[0]);
    // Every byte from 'a' up loses 20h, so that 'a' to 'z' name A: to Z:.
    if (letter >= 'a') letter = static_cast<uint8_t>(letter - ('a' - 'A'));
    launcher.area->dos->select_drive(static_cast<uint8_t>(letter - 'A'));
}

// Counts and trims the tail text, writes the count before it and points
// `tail_pointer` at that count byte.
void complete_tail(Launcher& launcher, char* tail_text) {
    uint8_t count = static_cast<uint8_t>(tail_length(tail_text));
    while (count != 0 && tail_text[count - 1] == ' ') {
        tail_text[count - 1] = carriage_return;
        --count;
    }
    launcher.tail_pointer = reinterpret_cast<uint8_t*>(tail_text - 1);
    *launcher.tail_pointer = count;
}

bool load_and_execute(Launcher& launcher, const char* path) {
    return launcher.area->dos->load_and_execute(path, launcher.exec_block, launcher.saved_stack);
}

// One attempt at a place where the program may be; none once the search
// has ended.
bool try_program(Launcher& launcher, const char* path) {
    if (launcher.search_ended) return false;
    if (load_and_execute(launcher, path)) return true;
    if (launcher.load_failures != nullptr)
        launcher.search_ended = launcher.load_failures->ends_search(path);
    return false;
}

void point_at_fcbs(Launcher& launcher) {
    launcher.exec_block.first_fcb = far_from_near(&launcher.first_fcb);
    launcher.exec_block.second_fcb = far_from_near(&launcher.second_fcb);
}

// Copies the PATH entry at `path_cursor` into the path buffer and moves the
// cursor past it (and past its semicolon). Gives the entry's length; an entry
// longer than the buffer is counted but only its first bytes are stored.
uint16_t take_path_entry(Launcher& launcher) {
    char* buffer = launcher.area->path_buffer;
    uint16_t length = 0;
    for (;;) {
        uint8_t byte = far_get(launcher.path_cursor);
        if (byte == 0) break;
        launcher.path_cursor = far_add(launcher.path_cursor, 1);
        if (byte == ';') break;
        if (length < path_buffer_size)
            buffer[length++] = static_cast<char>(byte);
        else
            length = path_buffer_size + 1;
    }
    return length;
}

// Tries the name behind every PATH entry. An entry that would not leave room
// for the backslash, the name and the NUL is skipped, never cut short.
bool exec_along_path(Launcher& launcher, uint16_t name_length) {
    char* buffer = launcher.area->path_buffer;
    while (far_get(launcher.path_cursor) != 0) {
        uint16_t length = take_path_entry(launcher);
        if (length > path_buffer_size) continue;
        bool needs_backslash = length == 0 || buffer[length - 1] != '\\';
        if (length + needs_backslash + name_length + 1 > path_buffer_size) continue;
        if (needs_backslash) buffer[length++] = '\\';
        copy_near(launcher.program_name, buffer + length);
        if (exec_with_extensions(launcher)) return true;
    }
    return false;
}

// Builds "/C name text" behind a count byte in the path buffer; false, with
// nothing written, when it would not fit.
bool build_interpreter_tail(Launcher& launcher, uint16_t name_length, const char* tail_text) {
    uint16_t needed =
        1 + interpreter_switch_length + name_length + 1 + text::text_length(tail_text) + 1;
    if (needed > path_buffer_size) return false;
    char* text = launcher.area->path_buffer + 1;
    write_bytes(text, interpreter_switch, interpreter_switch_length);
    char* position = text + interpreter_switch_length;
    write_bytes(position, launcher.program_name, name_length);
    position += name_length;
    *position++ = ' ';
    copy_near(tail_text, position);
    return true;
}

// Copies COMSPEC's value up to the first NUL, space or slash. A path that
// would not fit leaves `comspec_path` empty, as if there were no COMSPEC.
void take_comspec(Launcher& launcher, FarPtr value) {
    uint16_t length = 0;
    for (;; ++length) {
        uint8_t byte = far_get(far_add(value, length));
        if (byte == 0 || byte == ' ' || byte == '/') break;
        if (length == comspec_size - 1) {
            length = 0;
            break;
        }
        launcher.comspec_path[length] = static_cast<char>(byte);
    }
    launcher.comspec_path[length] = 0;
}

void store_return_code(Launcher& launcher) {
    launcher.area->status_word = launcher.area->dos->child_return_code();
}

}  // namespace

uint16_t tail_length(const char* text) {
    uint16_t length = 0;
    while (text[length] != 0 && text[length] != carriage_return) ++length;
    return length;
}

void run_command(Launcher& launcher, const char* name, char* tail_text) {
    if (is_drive_change(name)) {
        launcher.path_cursor = launcher.path_value;
        launcher.program_name = name;
        select_named_drive(launcher, name);
        return;
    }
    if (run_program(launcher, name, tail_text)) return;
    if (!build_interpreter_tail(launcher, text::text_length(name), tail_text)) return;
    exec_via_comspec(launcher, launcher.area->path_buffer + 1);
}

bool run_program(Launcher& launcher, const char* name, char* tail_text) {
    launcher.path_cursor = launcher.path_value;
    launcher.program_name = name;
    launcher.search_ended = false;
    complete_tail(launcher, tail_text);
    fill_default_fcbs(launcher, tail_text);

    uint16_t name_length = text::text_length(name);
    bool loaded = false;
    if (name_length + 1 <= path_buffer_size) {
        copy_near(name, launcher.area->path_buffer);
        loaded = exec_with_extensions(launcher);
    }
    if (!loaded) loaded = exec_along_path(launcher, name_length);
    if (loaded) store_return_code(launcher);
    return loaded;
}

bool exec_with_extensions(Launcher& launcher) {
    launcher.exec_block.command_tail = far_from_near(launcher.tail_pointer);
    point_at_fcbs(launcher);
    char* path = launcher.area->path_buffer;
    if (contains_dot(path)) return try_program(launcher, path);

    uint16_t length = text::text_length(path);
    if (length + extension_room > path_buffer_size) return false;
    char* extension = path + length;
    write_bytes(extension, ".com", extension_room);
    if (try_program(launcher, path)) return true;
    write_bytes(extension, ".exe", extension_room - 1);
    bool loaded = try_program(launcher, path);
    *extension = 0;
    return loaded;
}

void exec_via_comspec(Launcher& launcher, char* tail_text) {
    uint8_t* count = reinterpret_cast<uint8_t*>(tail_text - 1);
    *count = static_cast<uint8_t>(tail_length(tail_text));
    launcher.exec_block.command_tail = far_from_near(count);
    point_at_fcbs(launcher);
    take_comspec(launcher,
                 find_env_var(*launcher.area->dos, launcher.exec_block.env_segment, "COMSPEC"));
    load_and_execute(launcher, launcher.comspec_path);
    store_return_code(launcher);
}

}  // namespace launcher
