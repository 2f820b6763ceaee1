// SPDX-License-Identifier: GPL-2.0-or-later
// DOS's tables in guest memory filled from the machine's state: a drive
// table for every drive there is, a file table entry for every open file.
#include <cstring>

#include "platform/emulated/kernel/dos_tables.hpp"
#include "platform/emulated/kernel/machine.hpp"

namespace platform::emulated {

namespace {

// The console is the open-file slot 0; write_file_table tests this index before it looks at the
// slot's device word.
constexpr uint8_t console_index = 0;
constexpr uint16_t console_information = 0x80D3;

// `name` ("NAME.EXT", the last part of a path) in FCB form.
void fcb_form(const std::string& name, char* out) {
    // Blanks first, because the copies below write only the characters there are: "README.TEXT"
    // gives "README", two blanks, then "TEX". The result is 11 bytes with no terminating NUL.
    std::memset(out, ' ', 11);
    const size_t dot = name.find('.');
    // Without a dot, find returns npos and substr takes the whole name as the base.
    const std::string base = name.substr(0, dot);
    const std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
    std::memcpy(out, base.data(), std::min<size_t>(base.size(), 8));
    std::memcpy(out + 8, extension.data(), std::min<size_t>(extension.size(), 3));
}

}  // namespace

void Machine::write_dos_tables() {
    DosTables tables(memory_, static_cast<uint8_t>(config_.dos_version));
    tables.install();
    // `drive` counts from 0 for A:, as has_drive and set_drive take it; current_directory and
    // free_space are passed `drive + 1`, so C: is 2 here and 3 there.
    for (uint8_t drive = 0; drive < DosTables::drive_count; ++drive) {
        DriveTable table;
        table.present = drives_.has_drive(drive);
        if (table.present) {
            const std::string letter(1, static_cast<char>('A' + drive));
            table.current_path =
                letter + ":\\" +
                drives_.current_directory(static_cast<uint8_t>(drive + 1)).value_or("");
            table.space = drives_.free_space(static_cast<uint8_t>(drive + 1)).value_or(DiskSpace{});
        }
        // Absent drives are written too, with `present` false.
        tables.set_drive(drive, table);
    }
    tables.link_drives();
    for (size_t index = 0; index < open_files_.size() && index < DosTables::files; ++index)
        write_file_table(static_cast<uint8_t>(index), true);
}

// Rewrites one drive's path alone, without the full pass of write_dos_tables; `drive` counts from
// 0.
void Machine::write_current_directory(uint8_t drive) {
    if (!drives_.has_drive(drive)) return;
    const std::string letter(1, static_cast<char>('A' + drive));
    DosTables(memory_, static_cast<uint8_t>(config_.dos_version))
        .set_current_path(
            drive, letter + ":\\" +
                       drives_.current_directory(static_cast<uint8_t>(drive + 1)).value_or(""));
}

// Fills one entry from its open file. With `stamps` false, a file on a drive gets no time, date,
// position or size: those fields keep FileTable's initial values, and the host file is neither
// queried nor moved.
void Machine::write_file_table(uint8_t index, bool stamps) {
    DosTables tables(memory_, static_cast<uint8_t>(config_.dos_version));
    // A slot past the end or without references is passed on as a null entry.
    if (index >= open_files_.size() || open_files_[index].references == 0) {
        tables.set_file(index, nullptr);
        return;
    }
    const OpenFile& open = open_files_[index];
    FileTable table;
    table.references = open.references;
    table.mode = open.mode;
    table.owner = open.owner;
    std::memcpy(table.name, open.fcb_name, sizeof table.name);
    if (index == console_index) {
        table.information = console_information;
        std::memcpy(table.name, "CON        ", sizeof table.name);
    } else if (open.device != 0) {
        table.information = open.device;
    } else {
        // Bit 6 stays set until the file is written: with `open.drive` 2 the word is 0042h before
        // and 0002h after.
        table.information = static_cast<uint16_t>(open.drive | (open.written ? 0 : 0x0040));
        table.attribute = 0x20;
        if (!stamps) {
            tables.set_file(index, &table);
            return;
        }
        if (const auto stamp = open.file->time()) {
            table.time = stamp->first;
            table.date = stamp->second;
        }
        // The position and size, the position put back as it was.
        if (const DosResult<uint32_t> position = open.file->seek(1, 0)) {
            table.position = *position;
            // Seeking to the end yields the size but moves the file's position, hence the seek
            // after it.
            table.size = open.file->seek(2, 0).value_or(0);
            (void)open.file->seek(0, static_cast<int32_t>(*position));
        }
    }
    tables.set_file(index, &table);
}

// The tables are filled afresh on each call, before the pointer is handed out.
FarPtr Machine::list_of_lists(CallNote& note) {
    write_dos_tables();
    if (note.on())
        note.add(" -> " + Trace::hex16(DosTables::segment).substr(0, 4) + ':' +
                 Trace::hex16(DosTables::list_of_lists).substr(0, 4));
    return memory_.far(DosTables::segment, DosTables::list_of_lists);
}

// Needs a valid `index` and `open.access` already set. Only the part after the last separator or
// colon counts, so "C:notes.txt" becomes "NOTES", three blanks, "TXT". write_file_table later
// copies the name, mode and owner stored here.
void Machine::name_open_file(uint8_t index, const char* path) {
    OpenFile& open = open_files_[index];
    std::string name = path;
    const size_t last = name.find_last_of("\\/:");
    if (last != std::string::npos) name = name.substr(last + 1);
    fcb_form(dos_upper(name), open.fcb_name);
    open.mode = open.access;
    open.owner = has_process() ? current_process().psp_segment : 0;
}

}  // namespace platform::emulated
