// SPDX-License-Identifier: GPL-2.0-or-later
// Wildcard rename: new names laid over the found names, and the rename of
// every match of a source pattern.
#include "filecmd/filecmd.hpp"
#include "text/names.hpp"
#include "text/strings.hpp"

namespace filecmd {

namespace {

using platform::far_from_near;

constexpr uint8_t files_and_directories = platform::attribute::directory;
constexpr uint16_t rename_capacity = sizeof(FileCommands::rename_buffer);
constexpr uint16_t probe_capacity = sizeof(FileCommands::probe_area);

bool ends_name(char c) {
    return c == '.' || c == '\0';
}

// The target pattern, or "TARGET\*.*" in the probe area when the target
// names an existing directory.
const char* probe_target(FileCommands& files, const char* target) {
    const bool directory = names_directory(files, target);
    const uint16_t length = text::text_length(target);
    // A target whose expanded form would not fit counts as no directory.
    if (!directory || length + 5u > probe_capacity) return target;
    uint8_t* expanded = files.probe_area;
    for (uint16_t i = 0; i < length; ++i) expanded[i] = static_cast<uint8_t>(target[i]);
    const char tail[] = "\\*.*";
    for (uint16_t i = 0; i < sizeof tail; ++i) expanded[length + i] = static_cast<uint8_t>(tail[i]);
    return reinterpret_cast<const char*>(expanded);
}

// Writes into the rename buffer, never past its end; `overflow` records a
// name that did not fit.
struct NameWriter {
    char* buffer;
    uint16_t position = 0;
    bool overflow = false;

    void put(char c) {
        if (position < rename_capacity) {
            buffer[position++] = c;
        } else {
            overflow = true;
        }
    }
};

// Lays the target over the source's name part, as the rename service of DOS
// lays a wildcard name over a found name.
struct TargetBuilder {
    const char* target;
    const char* source;
    uint16_t name_start;
    uint16_t cursor;
    NameWriter out;

    char at_cursor() const { return source[cursor]; }

    void copy_source_until_dot() {
        while (!ends_name(at_cursor())) out.put(source[cursor++]);
    }

    void dot_step() {
        out.put('.');
        while (!ends_name(at_cursor())) ++cursor;
        if (at_cursor() == '.') ++cursor;
    }

    // The name phase; gives true when the extension phase follows.
    bool name_phase() {
        for (;;) {
            const char c = *target++;
            switch (c) {
                case '\0':
                    return false;
                case ':':
                case '\\':
                    out.put(c);
                    cursor = name_start;
                    break;
                case '?':
                    out.put(ends_name(at_cursor()) ? ' ' : source[cursor++]);
                    break;
                case '*':
                    copy_source_until_dot();
                    return true;
                case '.':
                    return true;
                default:
                    out.put(c);
                    if (!ends_name(at_cursor())) ++cursor;
            }
        }
    }

    void extension_phase() {
        for (;;) {
            const char c = *target++;
            switch (c) {
                case '\0':
                    return;
                case '.':
                    break;
                case '?':
                    out.put(at_cursor() == '\0' ? ' ' : source[cursor++]);
                    break;
                case '*':
                    while (at_cursor() != '\0') out.put(source[cursor++]);
                    return;
                default:
                    out.put(c);
                    if (at_cursor() != '\0') ++cursor;
            }
        }
    }

    void build() {
        if (name_phase()) {
            dot_step();
            extension_phase();
        }
        if (cursor == name_start) {
            for (const char* c = source + name_start; *c != '\0'; ++c) out.put(*c);
        }
        out.put('\0');
    }
};

}  // namespace

bool names_directory(FileCommands& files, const char* path) {
    platform::Dos& dos = *files.area->dos;
    files.saved_transfer_address = dos.get_transfer_address();
    dos.set_transfer_address(far_from_near(files.probe_area));
    const bool found = dos.find_first(path, files_and_directories);
    const bool directory =
        found && platform::FindRecord(far_from_near(files.probe_area)).is_directory();
    dos.set_transfer_address(files.saved_transfer_address);
    return directory;
}

RenameNames build_rename_target(FileCommands& files, const char* target_pattern,
                                const char* source_path) {
    const char* target = target_pattern;
    if (!text::has_wildcard(target)) target = probe_target(files, target);

    const uint16_t start = text::name_start(source_path);
    TargetBuilder builder{target, source_path, start, start, NameWriter{files.rename_buffer}};
    builder.build();
    if (builder.out.overflow) {
        // Never hand on a cut-off name.
        files.rename_buffer[0] = '\0';
        return {source_path, nullptr};
    }
    return {source_path, files.rename_buffer};
}

void rename_matches(FileCommands& files, const char* source_pattern, const char* target_pattern) {
    if (find_first_match(files, source_pattern)) rename_found(files, target_pattern);
}

void rename_found(FileCommands& files, const char* target_pattern) {
    do {
        const RenameNames names =
            build_rename_target(files, target_pattern, files.area->path_buffer);
        if (names.new_name != nullptr) files.area->dos->rename_file(names.old_name, names.new_name);
    } while (find_next_match(files));
}

}  // namespace filecmd
