// SPDX-License-Identifier: GPL-2.0-or-later
// COPY: files matching a pattern to a directory, a file or a pattern of
// names; sources joined by "+" (or many matches to one file) combined into
// one; /A reads a source up to its Ctrl-Z and ends the copy with one, as
// combining does unless /B; /V is taken; /Y and /-Y, or COPYCMD, say
// whether an existing file is overwritten without asking, which a batch
// file never asks.
#include "commands.hpp"
#include "output.hpp"

namespace command {
namespace {

// Offsets are kept in one byte each, so a source has to start within the first 256 bytes of
// data.pattern.
constexpr uint16_t max_sources = 16;
// Bit 0x08 marks a volume label. Entries with either bit are not files that a copy could
// overwrite.
constexpr uint8_t directory_or_label = platform::attribute::directory | 0x08;

struct CopyJob {
    uint8_t source_starts[max_sources];  // offsets of the sources in data.pattern
    uint16_t sources = 0;
    int16_t destination = -1;  // its offset, or none
    bool ascii = false;
    bool binary = false;
    int ask = -1;      // overwrite: -1 as the defaults say, 0 never ask, 1 ask
    bool all = false;  // "All" was answered
    uint16_t copied = 0;
};

// Splits the arguments, copied into `data.pattern`, into sources,
// destination and switches; false with DOS's message.
bool parse(CommandData& data, const char* arguments, CopyJob& job) {
    // The text is split in place: separators become 0, and the job keeps offsets of the names.
    // "A.TXT+B.TXT C.TXT" gives sources at 0 and 6 and the destination at 12. The names live in
    // data.pattern, which has to stay untouched until the copy is over.
    char* text = data.pattern;
    copy_text(text, arguments, line_size);
    bool joined = false;  // the next name is joined to the sources by "+"
    for (uint16_t i = 0; text[i] != 0;) {
        if (is_blank(text[i])) {
            text[i++] = 0;
            continue;
        }
        // Reached when blanks stand before the "+", as in "A + B"; one that follows a name
        // directly is handled after the name.
        if (text[i] == '+') {
            text[i++] = 0;
            joined = true;
            continue;
        }
        if (text[i] == '/') {
            const char s = upper(text[i + 1]);
            // The third character is looked at only after a "-", so a slash at the end of the text
            // reads nothing past the ending 0. Switches hold for the whole job, wherever they
            // stand.
            const bool minus_y = s == '-' && upper(text[i + 2]) == 'Y';
            if (s == 'A') {
                job.ascii = true;
            } else if (s == 'B') {
                job.binary = true;
            } else if (s == 'Y') {
                job.ask = 0;
            } else if (minus_y) {
                job.ask = 1;
            } else if (s != 'V') {
                write_text(data, "Invalid switch - ");
                write_char(data, '/');
                write_char(data, text[i + 1]);
                new_line(data);
                return false;
            }
            // Ends a name the switch was written against, as in "A.TXT/B".
            text[i] = 0;
            i = static_cast<uint16_t>(i + (minus_y ? 3 : 2));
            continue;
        }
        const uint16_t start = i;
        while (text[i] != 0 && !is_blank(text[i]) && text[i] != '+' && text[i] != '/') ++i;
        // The first name and any name after a "+" are sources; the next name without one is the
        // destination.
        if (job.sources == 0 || joined) {
            // Besides a seventeenth source, this refuses a "+" after the destination, as in "A
            // B+C".
            if (job.sources == max_sources || job.destination >= 0) {
                write_line(data, "Too many parameters");
                return false;
            }
            job.source_starts[job.sources++] = static_cast<uint8_t>(start);
            joined = false;
        } else if (job.destination < 0) {
            job.destination = static_cast<int16_t>(start);
        } else {
            write_text(data, "Too many parameters - ");
            write_line(data, text + start);
            return false;
        }
        // Has to be noted before the next line writes over the "+".
        if (text[i] == '+') joined = true;
        // A slash is left in place, since the next turn still has to see it to read the switch.
        if (text[i] != 0 && text[i] != '/') text[i++] = 0;
    }
    if (job.sources == 0) {
        write_line(data, "Required parameter missing");
        return false;
    }
    return true;
}

// `name` under `pattern`'s "?" and "*" (the pattern a name alone).
void apply_pattern(const char* pattern, const char* name, char* out, uint16_t& length) {
    // The name and its extension are made in two passes. "*.BAK" on READ.TXT gives READ.BAK;
    // "?X*.*" on README.TXT gives RXADME.TXT. The caller hands in the directory part already in
    // out, with length at its end, and writes the ending 0 itself.
    for (int field = 0; field < 2; ++field) {
        const char* n = name;
        if (field == 1) {
            while (*n != 0 && *n != '.') ++n;
            if (*n == '.') ++n;
        }
        const char* p = pattern;
        if (field == 1) {
            while (*p != 0 && *p != '.') ++p;
            // A pattern without a dot gives no extension: "*" turns READ.TXT into READ.
            if (*p != '.') return;
            ++p;
            out[length++] = '.';
        }
        for (; *p != 0 && *p != '.' && length + 1 < path_size; ++p) {
            if (*p == '*') {
                for (; *n != 0 && *n != '.' && length + 1 < path_size; ++n) out[length++] = *n;
                break;
            }
            // Each pattern character uses up one of the name, even a literal that replaces it, so
            // that both stay in step. Past the field's end this is 0, and "?" then adds nothing.
            const char from_name = (*n != 0 && *n != '.') ? *n++ : 0;
            if (*p == '?') {
                if (from_name != 0) out[length++] = from_name;
            } else {
                out[length++] = *p;
            }
        }
        // Takes back the dot when no extension came after it: "*.*" on README gives README, not
        // "README.".
        if (length > 0 && out[length - 1] == '.') --length;
    }
}

// The directory part of `path` and `name` behind it into `out`.
void join(const char* path, const char* name, char* out) {
    // DOS reports matches without their directory, so it is taken from the search path:
    // "C:\T\*.TXT" and A.TXT give "C:\T\A.TXT".
    uint16_t length = text::name_start(path);
    for (uint16_t i = 0; i < length && i + 1 < path_size; ++i) out[i] = path[i];
    for (; *name != 0 && length + 1 < path_size; ++name) out[length++] = *name;
    out[length] = 0;
}

const char* found_name(CommandData& data) {
    // This points into the transfer area and is no copy: the next match replaces the name.
    return reinterpret_cast<const char*>(data.area.transfer_area +
                                         platform::FindRecord::name_offset);
}

bool same_file(CommandData& data, const char* first, const char* second) {
    char other[128];
    // Full paths are compared, so that two spellings of one file are found equal. The first one is
    // left in data.full_name, so callers must not keep anything there. A path that cannot be
    // resolved counts as a different file.
    if (!data.handles->full_path(first, data.full_name) || !data.handles->full_path(second, other))
        return false;
    return names_equal(data.full_name, other);
}

bool exists(CommandData& data, const char* path) {
    uint8_t attributes = 0;
    // Asking for attributes uses no search, so a find_first and find_next loop under way in the
    // transfer area is not disturbed.
    return data.handles->get_attributes(path, attributes) && (attributes & directory_or_label) == 0;
}

// "Overwrite NAME (Yes/No/All)?"; false for No.
bool may_overwrite(CommandData& data, CopyJob& job, const char* path) {
    // The disk is asked last, and only when a question could follow.
    if (job.all || job.ask == 0 || !exists(data, path)) return true;
    for (;;) {
        write_text(data, "Overwrite ");
        if (data.handles->full_path(path, data.full_name)) {
            write_text(data, data.full_name);
        } else {
            write_text(data, path);
        }
        write_text(data, " (Yes/No/All)?");
        const InputKey key = read_input_key(data);
        const char answer = upper(key.character);
        if (answer == 'Y' || answer == 'N' || answer == 'A') {
            write_char(data, key.character);
            new_line(data);
            // All is kept in the job, so later files of the same COPY pass the first test without
            // a question.
            job.all = answer == 'A';
            return answer != 'N';
        }
        new_line(data);
        // Ctrl-C and the end of the input count as No. Without the second, an input that has run
        // out would have the question repeated without end. Any other key asks again.
        if (key.character == ctrl_c || (key.character == end_of_file && data.editor.input_ended))
            return false;
    }
}

// Appends the file at `path` to the open `output`; false on a read or a
// short write, with DOS's message written.
bool append_file(CommandData& data, const char* path, uint16_t output, bool ascii) {
    // The output handle belongs to the caller and stays open, so that several sources can follow
    // each other into it. The input is opened and closed here.
    platform::DosFiles& files = *data.handles;
    uint16_t input = 0;
    if (!files.open_file(path, platform::open_mode::read, input)) {
        write_text(data, "File not found - ");
        write_line(data, path);
        return false;
    }
    uint16_t done = 0;
    bool ok = true;
    while (files.read_file(input, data.copy_buffer, sizeof data.copy_buffer, done) && done > 0) {
        uint16_t count = done;
        bool ended = false;
        // Only looks for the mark when ascii is set. With "AB", Ctrl-Z, "CD" in the buffer, count
        // becomes 2: the mark and what follows it are not written.
        for (uint16_t i = 0; ascii && i < done; ++i) {
            if (data.copy_buffer[i] == end_of_file) {
                count = i;
                ended = true;
                break;
            }
        }
        uint16_t written = 0;
        // On a full disk DOS reports success with fewer bytes written, so the count has to be
        // compared as well.
        if (!files.write_file(output, data.copy_buffer, count, written) || written < count) {
            write_line(data, "Insufficient disk space");
            ok = false;
            break;
        }
        // Leaves only after the write, so the text in front of the mark is not lost.
        if (ended) break;
    }
    files.close_file(input);
    return ok;
}

// One source file to one destination file, its date and time kept.
bool copy_one(CommandData& data, CopyJob& job, const char* source, const char* target) {
    // Has to come before create_file, which empties an existing file: here that would be the
    // source itself.
    if (same_file(data, source, target)) {
        write_line(data, "File cannot be copied onto itself");
        return false;
    }
    // A No is not a failure: the file is passed over without being counted.
    if (!may_overwrite(data, job, target)) return true;
    platform::DosFiles& files = *data.handles;
    uint16_t output = 0;
    if (!files.create_file(target, output)) {
        write_line(data, "File creation error");
        return false;
    }
    const bool ok = append_file(data, source, output, job.ascii);
    // The source's own mark was left out by append_file, so one is written here. With /B given as
    // well, none is.
    if (ok && job.ascii && !job.binary) {
        uint16_t written = 0;
        const char mark = end_of_file;
        files.write_file(output, &mark, 1, written);
    }
    uint16_t input = 0;
    uint16_t time = 0;
    uint16_t date = 0;
    // The source's time is set after the last write, since a write would have DOS stamp the file
    // with the present time on closing. Under /A it is not carried over.
    if (ok && !job.ascii && files.open_file(source, platform::open_mode::read, input)) {
        if (data.shell->get_file_time(input, time, date)) files.set_file_time(output, time, date);
        files.close_file(input);
    }
    files.close_file(output);
    if (ok) ++job.copied;
    return ok;
}

bool is_directory_target(CommandData& data, const char* target) {
    const uint16_t length = text_length(target);
    // An empty target means the current directory, and a closing backslash or colon can only name
    // a directory or drive; none of these needs the disk.
    if (length == 0 || target[length - 1] == '\\' || target[length - 1] == ':') return true;
    // The wildcard test comes first because is_directory takes only paths without them.
    return !has_wildcard(target) && is_directory(data, target);
}

// The console as the source ("COPY CON FILE"): lines read as the prompt
// reads them, up to one with a Ctrl-Z typed or the input's end; Ctrl-C
// makes nothing.
bool is_console(const char* path) {
    const char* name = path + text::name_start(path);
    // CON counts with any directory or extension, as in "C:CON" or CON.TXT, but CONFIG.SYS does
    // not, its fourth character being F. The tests stop at the first difference, so a short name
    // is not read past its end.
    return upper(name[0]) == 'C' && upper(name[1]) == 'O' && upper(name[2]) == 'N' &&
           (name[3] == 0 || name[3] == '.');
}

void copy_from_console(CommandData& data, CopyJob& job, const char* target) {
    // A directory offers no name for the new file, and CON cannot lend its own. "COPY CON" alone
    // ends here too, its target being empty.
    if (is_directory_target(data, target)) {
        write_line(data, "File creation error");
        return;
    }
    // The text is kept in the copy buffer until the end, so that Ctrl-C
    // leaves no file behind; what goes past the buffer is written as it fills.
    platform::DosFiles& files = *data.handles;
    uint16_t output = 0;
    bool opened = false;
    uint16_t kept = 0;
    for (;;) {
        read_line(data);
        if (data.editor.cancelled) {
            if (opened) files.close_file(output);
            return;
        }
        // Both endings still deliver what stands in data.line, so that line is stored before the
        // loop is left.
        const bool last = data.editor.ended_by_ctrl_z || data.editor.input_ended;
        const uint16_t length = text_length(data.line);
        // Each line but the last gets its CR and LF back: "AB" is stored as four bytes, or as two
        // when it ends the text.
        for (uint16_t i = 0; i < length + (last ? 0 : 2); ++i) {
            // A full buffer is written out before the next byte is stored. Only the first time is
            // the file created, and the overwrite question asked.
            if (kept == sizeof data.copy_buffer) {
                if (!opened &&
                    !(may_overwrite(data, job, target) && files.create_file(target, output))) {
                    write_line(data, "File creation error");
                    return;
                }
                opened = true;
                uint16_t written = 0;
                files.write_file(output, data.copy_buffer, kept, written);
                kept = 0;
            }
            data.copy_buffer[kept++] = i < length ? data.line[i] : (i == length ? '\r' : '\n');
        }
        if (last) break;
    }
    // A text that never filled the buffer has no file yet; it is created here, once the input has
    // ended normally.
    if (!opened && !(may_overwrite(data, job, target) && files.create_file(target, output))) {
        write_line(data, "File creation error");
        return;
    }
    uint16_t written = 0;
    files.write_file(output, data.copy_buffer, kept, written);
    files.close_file(output);
    ++job.copied;
}

// Each match of the one source to the destination: a directory, a file,
// or a pattern.
void copy_matches(CommandData& data, CopyJob& job, const char* source, const char* target) {
    if (is_console(source)) {
        copy_from_console(data, job, target);
        return;
    }
    platform::Dos& dos = *data.area.dos;
    const bool to_directory = is_directory_target(data, target);
    const bool wildcard = has_wildcard(source);
    dos.set_transfer_address(platform::far_from_near(data.area.transfer_area));
    char pattern[path_size];
    copy_text(pattern, source, path_size);
    // A directory as the source stands for the files in it: "C:\T" becomes "C:\T\*.*". The 5 is
    // the room for those four characters and the ending 0.
    if (!wildcard && is_directory(data, pattern)) {
        uint16_t length = text_length(pattern);
        if (length + 5 < path_size) copy_text(pattern + length, "\\*.*", 5);
    }
    // Taken from the pattern and not from the source, so that a directory counts as many files
    // too.
    const bool many = has_wildcard(pattern);
    if (!dos.find_first(pattern, 0)) {
        write_text(data, "File not found - ");
        write_line(data, source);
        return;
    }
    do {
        join(pattern, found_name(data), data.source);
        uint16_t length = 0;
        if (to_directory) {
            // The target is built afresh for each match. "C:\T" gets a backslash before the name;
            // "D:" does not, so "D:A.TXT" goes to that drive's current directory; an empty target
            // leaves the bare name.
            copy_text(data.target, target, path_size);
            length = text_length(data.target);
            if (length > 0 && data.target[length - 1] != '\\' && data.target[length - 1] != ':' &&
                length + 1 < path_size)
                data.target[length++] = '\\';
            for (const char* n = found_name(data); *n != 0 && length + 1 < path_size; ++n)
                data.target[length++] = *n;
            data.target[length] = 0;
        } else if (has_wildcard(target)) {
            length = text::name_start(target);
            for (uint16_t i = 0; i < length; ++i) data.target[i] = target[i];
            apply_pattern(target + length, found_name(data), data.target, length);
            data.target[length] = 0;
        } else {
            copy_text(data.target, target, path_size);
        }
        // Names are listed only when a pattern was searched; a single file goes without.
        if (many) {
            for (const char* c = data.source; *c != 0; ++c) write_char(data, upper(*c));
            new_line(data);
        }
        // The transfer area also keeps the search's state: each copy's DOS
        // calls leave it alone.
        if (!copy_one(data, job, data.source, data.target) && !many) return;
    } while (dos.find_next());
}

// Every match of every source, in order, into one file.
void combine(CommandData& data, CopyJob& job, const char* target) {
    platform::DosFiles& files = *data.handles;
    platform::Dos& dos = *data.area.dos;
    const char* first = data.pattern + job.source_starts[0];
    // When the first source is also the target, as in "A+B A" or "A+B" alone, its content stays
    // where it is and the others are added behind it.
    const bool appending = same_file(data, first, target);
    // A later source that is the target, as in "A+B B", would be emptied before its turn to be
    // read, so nothing is opened at all.
    for (uint16_t s = 1; s < job.sources; ++s) {
        if (same_file(data, data.pattern + job.source_starts[s], target)) {
            write_line(data, "Content of destination lost before copy");
            return;
        }
    }
    uint16_t output = 0;
    uint32_t position = 0;
    // Appending opens the file as it stands and asks nothing; otherwise the question comes first,
    // and a No keeps create_file from emptying the file.
    if (appending ? !files.open_file(target, platform::open_mode::write, output)
                  : !(may_overwrite(data, job, target) && files.create_file(target, output))) {
        if (!appending && job.ask != 0 && exists(data, target) && !job.all) return;
        write_line(data, "File creation error");
        return;
    }
    // A newly opened file is written from its start, which would overwrite the first source.
    if (appending) files.seek_file(output, platform::seek_origin::end, 0, position);
    bool any = appending;
    const bool ascii = !job.binary;
    for (uint16_t s = appending ? 1 : 0; s < job.sources; ++s) {
        const char* source = data.pattern + job.source_starts[s];
        dos.set_transfer_address(platform::far_from_near(data.area.transfer_area));
        // A source without a match is passed over without a message, and the others are still
        // combined.
        if (!dos.find_first(source, 0)) continue;
        do {
            join(source, found_name(data), data.source);
            for (const char* c = data.source; *c != 0; ++c) write_char(data, upper(*c));
            new_line(data);
            // A pattern may match the file being written, as "*.TXT" does with ALL.TXT as the
            // target; reading it would feed the output back into itself. The continue goes on to
            // find_next.
            if (same_file(data, data.source, target)) continue;
            if (!append_file(data, data.source, output, ascii)) break;
            any = true;
        } while (dos.find_next());
    }
    // One mark closes the whole file, since append_file stopped before each source's own. Without
    // any text taken, none is written.
    if (ascii && any) {
        uint16_t written = 0;
        const char mark = end_of_file;
        files.write_file(output, &mark, 1, written);
    }
    files.close_file(output);
    // The result counts as one file, however many went into it.
    if (any) job.copied = 1;
}

}  // namespace

namespace handlers {

Outcome copy(CommandData& data, const char* arguments) {
    CopyJob job;
    if (!parse(data, arguments, job)) return Outcome::failed;
    // A switch on the line comes before COPYCMD, and COPYCMD before the default, which is to ask
    // at the prompt and not in a batch file. COPYCMD counts only when its whole value is /Y or
    // /-Y.
    if (job.ask < 0) {
        if (get_variable(data, "COPYCMD", data.argument, line_size)) {
            if (names_equal(data.argument, "/Y")) job.ask = 0;
            if (names_equal(data.argument, "/-Y")) job.ask = 1;
        }
        if (job.ask < 0) job.ask = data.batch_depth > 0 ? 0 : 1;
    }
    // All drives are tested before the copy starts, so a wrong one among several sources leaves no
    // partial result.
    for (uint16_t s = 0; s < job.sources; ++s) {
        if (!drive_is_valid(data, data.pattern + job.source_starts[s])) return Outcome::failed;
    }
    const char* first = data.pattern + job.source_starts[0];
    char target[path_size];
    // Without a destination, joined sources go into the first of them, which combine then appends
    // to; a single source goes to the current directory, written as an empty target.
    if (job.destination >= 0) {
        copy_text(target, data.pattern + job.destination, path_size);
    } else if (job.sources > 1) {
        copy_text(target, first, path_size);
    } else {
        target[0] = 0;
    }
    if (!drive_is_valid(data, target)) return Outcome::failed;
    // "*.TXT ALL.TXT" combines, since many matches meet one plain name; "*.TXT *.BAK" and a
    // directory target copy file by file.
    const bool combining =
        job.sources > 1 ||
        (has_wildcard(first) && !is_directory_target(data, target) && !has_wildcard(target));
    if (combining) {
        combine(data, job, target);
    } else {
        copy_matches(data, job, first, target);
    }
    write_number(data, job.copied, 9);
    write_line(data, " file(s) copied");
    // No file copied counts as a failure, also when each question was answered with No.
    return job.copied > 0 ? Outcome::done : Outcome::failed;
}

}  // namespace handlers
}  // namespace command
