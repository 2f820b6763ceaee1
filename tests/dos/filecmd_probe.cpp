// SPDX-License-Identifier: GPL-2.0-or-later
// FILECMD.COM: runs one file command of the installer's runtime and appends to
// C:\FILECMD.LOG a header line, every file service it made (see
// recording_dos.hpp) and what the routine handed back:
//
//   FILECMD find PATTERN           find_first_match, then find_next_match
//                                  until false: "match [path] position"
//                                  for each, "end [path_buffer]" at the end
//   FILECMD delete PATTERN         delete_matches
//   FILECMD rename SOURCE TARGET   rename_matches
//   FILECMD target TARGET SOURCE   build_rename_target alone: "new [name]",
//                                  and whether the transfer area is the same
//
// An empty argument is written "" on the command line.
#include "far_compare.hpp"
#include "installer/installer.hpp"
#include "recording_dos.hpp"

namespace {

struct Probe {
    platform::realmode::RealModeDos dos;
    probe::ProbeLog log;
    probe::RecordingDos recorder{dos, log};
    installer::InstallerData data;
    char arguments[3][64];
};

bool equal(const char* a, const char* b) {
    while (*a != 0 && *a == *b) ++a, ++b;
    return *a == *b;
}

// Copies argument `index` (cut to 63 bytes) into a near buffer of its own.
void copy_argument(Probe& p, int index) {
    platform::FarPtr source = p.data.argument_table[index];
    char* target = p.arguments[index];
    for (int i = 0; i < 63; ++i) {
        const uint8_t byte = platform::far_get(platform::far_add(source, static_cast<uint16_t>(i)));
        target[i] = static_cast<char>(byte);
        if (byte == 0) return;
    }
    target[63] = 0;
}

void log_match(Probe& p, bool found) {
    if (found) {
        p.log.text("match ").quoted(p.data.area.path_buffer).text(" ");
        p.log.number(p.data.files.name_position).end_line();
    } else {
        p.log.text("end ").quoted(p.data.area.path_buffer).end_line();
    }
}

void find(Probe& p, const char* pattern) {
    bool found = filecmd::find_first_match(p.data.files, pattern);
    log_match(p, found);
    while (found) {
        found = filecmd::find_next_match(p.data.files);
        log_match(p, found);
    }
}

void target(Probe& p, const char* target_pattern, const char* source) {
    const platform::FarPtr before = p.dos.get_transfer_address();
    // The source path as a search would have left it in path_buffer.
    char* path = p.data.area.path_buffer;
    int i = 0;
    do {
        path[i] = source[i];
    } while (source[i++] != 0);
    const filecmd::RenameNames names =
        filecmd::build_rename_target(p.data.files, target_pattern, path);
    p.log.text("old ").text(names.old_name == path ? "path_buffer" : "other");
    p.log.text(" new ");
    if (names.new_name == nullptr) {
        p.log.text("none");
    } else {
        p.log.quoted(names.new_name);
    }
    p.log.end_line();
    const bool same = probe::far_equal(before, p.dos.get_transfer_address());
    p.log.text(same ? "transfer address kept" : "transfer address changed").end_line();
}

void run(Probe& p) {
    const char* command = p.arguments[0];
    const char* first = p.arguments[1];
    const char* second = p.arguments[2];
    p.log.text("> ").text(command).text(" ").quoted(first).text(" ").quoted(second).end_line();
    if (equal(command, "find")) {
        find(p, first);
    } else if (equal(command, "delete")) {
        filecmd::delete_matches(p.data.files, first);
    } else if (equal(command, "rename")) {
        filecmd::rename_matches(p.data.files, first, second);
    } else if (equal(command, "target")) {
        target(p, first, second);
    } else {
        p.log.text("unknown command").end_line();
    }
}

}  // namespace

extern "C" [[noreturn]] void quorlix_entry() {
    static constinit Probe p{};
    p.log.open_append("C:\\FILECMD.LOG");
    p.recorder.set_quiet(true);
    installer::bind(p.data, p.recorder);
    installer::start_up(p.data);
    p.recorder.name_areas(p.data.area.transfer_area, p.data.files.probe_area);
    for (int i = 0; i < 3; ++i) copy_argument(p, i);
    p.recorder.set_quiet(false);
    run(p);
    p.recorder.end_program(0);
}
