// SPDX-License-Identifier: GPL-2.0-or-later
#include "unpack/extract.hpp"

#include "dos_streams.hpp"
#include "platform/find_record.hpp"
#include "text/names.hpp"
#include "text/strings.hpp"
#include "unpack/console.hpp"
#include "unpack/names.hpp"

namespace unpack {

namespace {

// Extracts the members of a ZIP archive one by one, with a Run carrying the shared state from step
// to step. extract opens the archive, extract_from checks it and makes the target folder, and
// walk_entries reads each entry and hands the wanted ones to extract_entry, which sets
// output_path. The later steps take path and entry from the Workspace, so neither may change
// before the member is finished. Errors are printed where they are found and passed to Run::fail;
// the walk ends early on write_failed or an unreadable directory.
struct Run {
    platform::DosFiles& files;
    const Request& request;
    Workspace& work;
    archive::ZipArchive& zip;
    archive::ZipEntry& entry;
    Outcome outcome;

    // Outcomes rank by their number, so the result only rises: after archive_failed (2), a later
    // member_failed (1) leaves it at 2.
    void fail(Outcome worse) {
        if (static_cast<uint8_t>(worse) > static_cast<uint8_t>(outcome)) outcome = worse;
    }
};

// A path without attributes counts as no folder, which makes make_folders try to create it.
bool is_directory(platform::DosFiles& files, const char* path) {
    uint8_t attributes = 0;
    return files.get_attributes(path, attributes) &&
           (attributes & platform::attribute::directory) != 0;
}

// Makes every folder of `path` up to its last backslash, and `path` itself
// when `whole`; false when one of them cannot be made. Neither a drive ("C:")
// nor the root ("\", "C:\") is made.
bool make_folders(platform::DosFiles& files, char* path, bool whole) {
    const uint16_t length = text::text_length(path);
    // Starts at 1 because path[i - 1] is read below; an empty path makes nothing and succeeds.
    // OUT\DOC\A.TXT makes OUT, then OUT\DOC; with `whole`, the NUL at path[length] ends a folder
    // name too.
    for (uint16_t i = 1; i <= length; ++i) {
        const char c = path[i];
        if (c != '\\' && !(i == length && whole)) continue;
        // The second test also passes over the end of "OUT\" when `whole` is set: OUT was already
        // made at i = 3.
        if (path[i - 1] == ':' || path[i - 1] == '\\') continue;
        // The path is cut in place and mended before any return, so it must be writable, and
        // callers can still print it in full after a failure.
        path[i] = 0;
        // Looks before making, since DOS refuses to make a folder that exists.
        const bool there = is_directory(files, path) || files.make_directory(path);
        path[i] = c;
        if (!there) return false;
    }
    return true;
}

// Which of the selected names `dos_path` is, or max_selected for none.
uint8_t selected_index(const Request& request, const char* dos_path) {
    for (uint8_t i = 0; i < request.selected_count; ++i) {
        if (same_dos_path(request.selected[i], dos_path)) return i;
    }
    return max_selected;
}

// Besides deciding, marks a matched name as found, which report_missing relies on. An unmatched
// member is wanted only with `exclude_selected`, a matched one only without it.
bool wanted(Run& run) {
    if (run.request.selected_count == 0) return true;
    const uint8_t index = selected_index(run.request, run.entry.dos_path);
    if (index == max_selected) return run.request.exclude_selected;
    run.work.selected_found[index] = true;
    return !run.request.exclude_selected;
}

// Appends the name and its NUL, the form that list_installed walks. A name that does not fit in
// whole is left out of the list; its file stays extracted.
void record_extracted(Workspace& work, const char* name) {
    const uint16_t length = text::text_length(name);
    if (work.extracted_length + length + 1u > sizeof work.extracted) return;
    for (uint16_t i = 0; i <= length; ++i) work.extracted[work.extracted_length + i] = name[i];
    work.extracted_length = static_cast<uint16_t>(work.extracted_length + length + 1);
}

// Compares full paths, because the same file can be written as a bare name in one place and with
// drive and folder in the other. An empty archive_full_path means that DOS gave none, and then
// nothing matches.
bool is_the_archive(Run& run) {
    return run.work.archive_full_path[0] != 0 &&
           run.files.full_path(run.work.output_path, run.work.output_full_path) &&
           same_dos_path(run.work.output_full_path, run.work.archive_full_path);
}

// DOS opens a device for the name of every driver loaded (EMMXXXX0, CONFIG$
// and the like) in any folder, so only DOS can tell.
bool is_device(platform::DosFiles& files, const char* path) {
    // A name that cannot be opened is no device, which is the usual case for a new file. An
    // ordinary file opens too, so the device bit decides, and the handle is closed either way.
    uint16_t handle = 0;
    if (!files.open_file(path, platform::open_mode::read, handle)) return false;
    uint16_t info = 0;
    const bool device =
        files.device_info(handle, info) && (info & platform::device_info_bit::device) != 0;
    files.close_file(handle);
    return device;
}

// Gives false so that a caller can report and return in one statement.
bool refuse(Run& run, const char* why) {
    write_line(run.files, "error: ", run.work.output_path, why);
    run.fail(Outcome::member_failed);
    return false;
}

// Whether the member may be written at `output_path`; `replacing` when a
// file is there that the user agreed to replace.
bool may_write(Run& run, bool& replacing) {
    const char* path = run.work.output_path;
    replacing = false;
    if (is_the_archive(run)) return refuse(run, " is the archive itself; not replaced.");
    // Comes before the attributes are read, because a failed attribute call is taken below to mean
    // that the name is free.
    if (is_device(run.files, path)) return refuse(run, " is a device name; skipped.");
    uint8_t attributes = 0;
    if (!run.files.get_attributes(path, attributes)) return true;
    if ((attributes & platform::attribute::directory) != 0) {
        return refuse(run, " is a folder; not replaced.");
    }
    if ((attributes & platform::attribute::read_only) != 0) {
        return refuse(run, " is read-only; not replaced.");
    }
    if (run.request.overwrite || ask_yes_no(run.files, "Replace ", path)) {
        replacing = true;
        return true;
    }
    // A no from the user is not a failure: the outcome stays as it was and the walk goes on.
    write_line(run.files, "    skipped: ", path);
    return false;
}

void report_failure(Run& run, archive::Result result, bool disk_full) {
    const char* path = run.work.output_path;
    if (disk_full) {
        write_line(run.files, "error: ", path, ": the disk is full; the file is not kept.");
        run.fail(Outcome::write_failed);
        return;
    }
    write_text(run.files, "error: ");
    if (result == archive::Result::unsupported_method) {
        write_text(run.files, path);
        write_text(run.files, ": compression method ");
        write_number(run.files, run.entry.method);
        write_line(run.files, ", not supported.");
    } else {
        write_line(run.files, path, ": ", archive::describe(result));
    }
    write_line(run.files, "       The file is not kept.");
    // Both results map to write_failed, the outcome at which walk_entries stops, while a fault in
    // this member alone, such as an unsupported method, lets the next one be tried.
    run.fail(result == archive::Result::write_failed || result == archive::Result::read_failed
                 ? Outcome::write_failed
                 : Outcome::member_failed);
}

// Makes `temporary_path` a name beside `output_path` that is not taken.
bool choose_temporary(Workspace& work, platform::DosFiles& files) {
    static constexpr char pattern[] = "~QRX0000.TMP";
    const uint16_t folder = text::name_start(work.output_path);
    // `sizeof pattern` is 13 with the NUL, so in 64 bytes the folder part may take up to 51.
    if (folder + sizeof pattern > sizeof work.temporary_path) return false;
    for (uint16_t i = 0; i < folder; ++i) work.temporary_path[i] = work.output_path[i];
    char* name = work.temporary_path + folder;
    for (uint16_t i = 0; i < sizeof pattern; ++i) name[i] = pattern[i];
    // Only the last two of the four digits vary, which gives 256 names: number 1Ah makes
    // ~QRX001A.TMP. A name whose attributes cannot be read counts as free; when all are taken the
    // member fails.
    for (uint16_t number = 0; number < 0x100; ++number) {
        name[6] = "0123456789ABCDEF"[number >> 4];
        name[7] = "0123456789ABCDEF"[number & 0x0F];
        uint8_t attributes = 0;
        if (!files.get_attributes(work.temporary_path, attributes)) return true;
    }
    return false;
}

// Writes the member's data into a new file beside its place and puts the
// file there only once it is whole and its CRC checked, so that a member
// that fails leaves the file it was to replace as it was.
bool write_member(Run& run, bool replacing) {
    const char* path = run.work.output_path;
    const char* temporary = run.work.temporary_path;
    uint16_t handle = 0;
    if (!choose_temporary(run.work, run.files) || !run.files.create_file(temporary, handle)) {
        write_line(run.files, "error: cannot create a file beside ", path);
        run.fail(Outcome::member_failed);
        return false;
    }
    DosFileSink sink(run.files, handle);
    archive::Result result = archive::extract(run.zip, run.entry, run.work.inflate, sink);
    if (result == archive::Result::ok) {
        // Needs the handle still open, and comes after the last write because DOS stamps a written
        // file with the current time.
        run.files.set_file_time(handle, run.entry.dos_time, run.entry.dos_date);
    }
    // DOS can still have data to write at the close, so a failed close spoils a good result. An
    // earlier error is kept, as it names the real cause.
    if (!run.files.close_file(handle) && result == archive::Result::ok) {
        result = archive::Result::write_failed;
    }
    if (result != archive::Result::ok) {
        // Deleted only after the close, and before the report, which says that the file is not
        // kept.
        run.files.delete_file(temporary);
        report_failure(run, result, sink.disk_full());
        return false;
    }
    // DOS does not rename onto an existing name, so a file to be replaced has to go first. By now
    // the new one is complete, checked and closed.
    if ((replacing && !run.files.delete_file(path)) || !run.files.rename_file(temporary, path)) {
        run.files.delete_file(temporary);
        return refuse(run, ": cannot be replaced.");
    }
    record_extracted(run.work, run.entry.dos_path);
    return true;
}

void extract_file(Run& run) {
    char* path = run.work.output_path;
    if (!make_folders(run.files, path, false)) {
        write_line(run.files, "error: cannot make the folder of ", path);
        run.fail(Outcome::member_failed);
        return;
    }
    bool replacing = false;
    // Any question to the user is asked here, before break checking is turned off.
    if (!may_write(run, replacing)) return;
    // With BREAK ON, Ctrl-C would end the program inside a write and leave
    // a partial file; it is off while the file is open, and Ctrl-C then
    // counts at the next console call.
    const bool break_on = run.files.break_checking();
    if (break_on) run.files.set_break_checking(false);
    const bool written = write_member(run, replacing);
    // Restored whether or not the member was written, and only if it was on before.
    if (break_on) run.files.set_break_checking(true);
    if (written && run.request.verbose) {
        // Method 0 is ZIP's stored data, copied without inflating.
        write_line(run.files, run.entry.method == 0 ? " extracting: " : "  inflating: ", path);
    }
}

void extract_entry(Run& run) {
    // Sets the output_path that every later step for this member uses. With a target of 51
    // characters, a backslash and a 12-character name make 64, which leaves no room for the NUL
    // and is refused.
    if (!join_path(run.request.target, run.entry.dos_path, run.work.output_path,
                   sizeof run.work.output_path)) {
        write_line(run.files, "error: ", run.entry.dos_path, ": the path is too long for DOS.");
        run.fail(Outcome::member_failed);
        return;
    }
    if (!run.entry.is_directory) {
        extract_file(run);
        return;
    }
    if (!make_folders(run.files, run.work.output_path, true)) {
        write_line(run.files, "error: cannot make the folder ", run.work.output_path);
        run.fail(Outcome::member_failed);
    } else if (run.request.verbose) {
        write_line(run.files, "   creating: ", run.work.output_path, "\\");
    }
}

// A member refused by its entry alone is reported when it was asked for:
// with every member, or by its name as stored.
bool judged(Run& run) {
    if (run.request.selected_count == 0 || run.request.exclude_selected) return true;
    // Compares the stored name, since a refused entry may have no usable DOS path.
    const uint8_t index = selected_index(run.request, run.entry.name);
    if (index == max_selected) return false;
    // Keeps report_missing from also saying that this member is not in the archive.
    run.work.selected_found[index] = true;
    return true;
}

void walk_entries(Run& run) {
    while (run.zip.entries_left != 0 && run.outcome != Outcome::write_failed) {
        const archive::Result result = archive::next_entry(run.zip, run.entry);
        // These two results concern one entry, so the walk goes on behind it; any other error
        // means that the directory itself cannot be followed further.
        if (result == archive::Result::bad_name || result == archive::Result::too_large) {
            if (!judged(run)) continue;
            write_text(run.files, "error: ");
            write_line(run.files, run.entry.name, ": ",
                       result == archive::Result::bad_name ? "unsafe or invalid name; skipped."
                                                           : archive::describe(result));
            run.fail(Outcome::member_failed);
            continue;
        }
        if (result != archive::Result::ok) {
            write_line(run.files, "error: the archive's directory: ", archive::describe(result));
            run.fail(Outcome::archive_failed);
            return;
        }
        if (wanted(run)) extract_entry(run);
    }
}

void report_missing(Run& run) {
    // Excluded names need not exist. After write_failed the walk stopped early, so a name not yet
    // found may still be in the archive.
    if (run.request.exclude_selected || run.outcome == Outcome::write_failed) return;
    for (uint8_t i = 0; i < run.request.selected_count; ++i) {
        if (run.work.selected_found[i]) continue;
        write_line(run.files, "error: ", run.request.selected[i], " is not in the archive.");
        run.fail(Outcome::member_failed);
    }
}

// Opens the archive and the target folder, then extracts.
void extract_from(Run& run, uint16_t handle) {
    uint32_t size = 0;
    // Seeking to the end gives the file's size, which DosArchiveFile then reports to the archive
    // library.
    if (!run.files.seek_file(handle, platform::seek_origin::end, 0, size)) {
        write_line(run.files, "error: cannot read ", run.request.archive_path);
        run.fail(Outcome::archive_failed);
        return;
    }
    DosArchiveFile file(run.files, handle, size);
    const archive::Result result = archive::open_archive(run.zip, file);
    if (result != archive::Result::ok) {
        write_text(run.files, "error: ");
        write_line(run.files, run.request.archive_path, ": ", archive::describe(result));
        run.fail(Outcome::archive_failed);
        return;
    }
    // Made only after the archive has opened, so a bad archive leaves no new folder. output_path
    // is just a work buffer here: "OUT" becomes "OUT\", and extract_entry overwrites it for each
    // member.
    if (run.request.target[0] != 0) {
        if (!join_path(run.request.target, "", run.work.output_path, sizeof run.work.output_path) ||
            !make_folders(run.files, run.work.output_path, true)) {
            write_line(run.files, "error: cannot make the folder ", run.request.target);
            run.fail(Outcome::write_failed);
            return;
        }
    }
    if (run.zip.entry_count == 0) {
        write_line(run.files, "error: ", run.request.archive_path,
                   ": the archive holds no members.");
        run.fail(Outcome::archive_failed);
        return;
    }
    walk_entries(run);
    report_missing(run);
}

}  // namespace

Outcome extract(platform::DosFiles& files, const Request& request, Workspace& work) {
    Run run{files, request, work, work.zip, work.entry, Outcome::ok};
    // Clears what an earlier call left, so a caller may use the same Workspace again.
    for (bool& found : work.selected_found) found = false;
    work.extracted_length = 0;
    uint16_t handle = 0;
    if (!files.open_file(request.archive_path, platform::open_mode::read, handle)) {
        write_line(files, "error: cannot open the archive ", request.archive_path);
        return Outcome::archive_failed;
    }
    if (!files.full_path(request.archive_path, work.archive_full_path)) {
        // An empty string turns off the test in is_the_archive; extraction itself goes on.
        work.archive_full_path[0] = 0;
    }
    extract_from(run, handle);
    files.close_file(handle);
    return run.outcome;
}

}  // namespace unpack
