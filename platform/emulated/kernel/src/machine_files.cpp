// SPDX-License-Identifier: GPL-2.0-or-later
// The file services of programs: handles in each process's table, open
// files shared between a parent and its children, the console as standard
// input and output.
#include <algorithm>
#include <cstring>

#include "platform/emulated/kernel/machine.hpp"
#include "text/control.hpp"

namespace platform::emulated {

namespace {

// Offsets in the program prefix. The word at 32h counts the slots, and 34h holds a far pointer to
// them, the offset word first and the segment at 36h, so the table need not stay at 18h.
constexpr uint16_t handle_table_offset = 0x18;
constexpr uint16_t handle_count_offset = 0x32;
constexpr uint16_t handle_pointer_offset = 0x34;
constexpr uint16_t handle_slots = 20;
// The most handles a table may have: every open file of the machine has an
// index below FFh (a closed slot), so more handles could name nothing more.
constexpr uint16_t max_handles = 0xFF;
// Also the bound for indexes: take_file refuses an index of FFh or more, so open_files_ never
// grows past 255 entries there and this value can't name one of them.
constexpr uint8_t closed_slot = 0xFF;
// Entry 0 of open_files_ has no file object behind it. Code that reaches an entry's file must rule
// this index out first, and take_file searches from 1 so that it is never reused.
constexpr uint8_t console_index = 0;
// Only these start open in a process without a parent, all three on the console entry.
constexpr uint8_t standard_handles = 3;  // input, output, error
using text::control::backspace;
using text::control::end_of_file;

// 44h 00h: a character device that is standard input and output, or a file.
constexpr uint16_t console_information = 0x80D3;
// Bit 7 is clear, so a caller takes handle 0 for a file and looks for its end; read_input depends
// on that.
constexpr uint16_t redirected_input_information = 0x0000;

// Bit 7 marks a device. The value must not be 0, since device_information takes a device word of 0
// to mean a file on a drive.
constexpr uint16_t nul_information = 0x8084;
constexpr uint16_t file_not_written = 0x0040;

// NUL: nothing to read, everything written taken.
class NulDevice final : public DriveFile {
  public:
    DosResult<uint16_t> read(uint8_t*, uint16_t) override { return uint16_t{0}; }
    DosResult<uint16_t> write(const uint8_t*, uint16_t count) override { return count; }
    // The position stays 0 whatever the origin and offset, so a program that measures a file by
    // seeking to its end finds it empty.
    DosResult<uint32_t> seek(uint8_t, int32_t) override { return uint32_t{0}; }
    // The same zero stamp that handle_time gives for the console.
    DosResult<std::pair<uint16_t, uint16_t>> time() override {
        return std::pair<uint16_t, uint16_t>{0, 0};
    }
    DosResult<> set_time(uint16_t, uint16_t) override { return {}; }
};

// The device a path's last component names, whatever its directory and
// extension: "NUL", "CON" or "".
std::string device_name(const char* path) {
    std::string last;
    for (const char* p = path; *p != 0; ++p) {
        if (*p == '\\' || *p == '/' || *p == ':') {
            last.clear();
        } else {
            last += dos_upper(*p);
        }
    }
    // Without a dot, find gives npos and the whole name stays.
    last = last.substr(0, last.find('.'));
    return last == "NUL" || last == "CON" ? last : std::string();
}

std::string handle_text(uint16_t handle) {
    return "handle=" + Trace::hex16(handle);
}

// " handle=N" after a file opened, nothing after a failure. Appended rather
// than " " + text, on which g++ 12 at -O3 warns falsely (-Wrestrict).
std::string handle_suffix(const DosResult<uint16_t>& handle) {
    std::string text;
    if (handle) text.append(" ").append(handle_text(*handle));
    return text;
}

}  // namespace

// Fills a new process's 20 slots in its prefix, from the parent's table or with the console, and
// counts a reference for each slot left open. The slots are gathered in a local array first, so
// that they can be checked before they are counted.
void Machine::write_handle_table(uint16_t psp, uint16_t parent) {
    // The console must be entry 0, so it is made before a file can take an index. It has no file,
    // and its references come from the slots below.
    if (open_files_.empty()) open_files_.push_back({nullptr, file_access::read_write, 0});
    uint8_t table[handle_slots];
    std::fill(std::begin(table), std::end(table), closed_slot);
    if (parent != 0) {
        // A child inherits the first 20 handles, as DOS copies them.
        const HandleTable inherited = handle_table(parent);
        // The parent's table may have fewer than 20 slots or lie outside its prefix, hence the
        // reads through handle_slot; what it lacks starts closed.
        for (uint16_t i = 0; i < handle_slots; ++i)
            table[i] = i < inherited.count ? handle_slot(inherited, i) : closed_slot;
    } else {
        std::fill(table, table + standard_handles, console_index);
    }
    for (uint16_t i = 0; i < handle_slots; ++i) {
        // The parent's slots are memory a program can write, so a byte may name no entry, or one
        // whose file is gone. Such a slot is closed here, before it could be counted as a
        // reference.
        if (table[i] >= open_files_.size() ||
            (table[i] != console_index && !open_files_[table[i]].file))
            table[i] = closed_slot;
        // One reference for each slot, not for each process: a first process adds three to the
        // console's entry.
        if (table[i] != closed_slot) ++open_files_[table[i]].references;
        memory_.set_byte(psp, static_cast<uint16_t>(handle_table_offset + i), table[i]);
    }
    memory_.set_word(psp, handle_count_offset, handle_slots);
    memory_.set_word(psp, handle_pointer_offset, handle_table_offset);
    memory_.set_word(psp, handle_pointer_offset + 2, psp);
}

// Read again at each use, since set_handle_count moves the table and a program can write these
// words itself. A count word of 0200h is taken as 00FFh.
Machine::HandleTable Machine::handle_table(uint16_t psp) const {
    // Where the prefix says: its own 20 slots at 18h, or a larger table that
    // set handle count (67h) made. Whatever a program wrote there, the slots
    // are bytes of the machine's memory.
    const auto count = std::min<uint16_t>(memory_.word(psp, handle_count_offset), max_handles);
    return {memory_.word(psp, handle_pointer_offset + 2), memory_.word(psp, handle_pointer_offset),
            count};
}

uint8_t Machine::handle_slot(const HandleTable& table, uint16_t handle) const {
    // The sum wraps within the segment, as a 16-bit offset does: offset FFF0h and handle 20h reach
    // the byte at 0010h.
    return memory_.byte(table.segment, static_cast<uint16_t>(table.offset + handle));
}

// Writes the slot alone. The caller has to keep the entry's reference count in step with it.
void Machine::set_handle_slot(const HandleTable& table, uint16_t handle, uint8_t index) {
    memory_.set_byte(table.segment, static_cast<uint16_t>(table.offset + handle), index);
}

// Gives up what a process's slots hold. A file that a parent or child still has open only loses
// references and stays open for them.
void Machine::close_handle_table(uint16_t psp) {
    const HandleTable table = handle_table(psp);
    for (uint16_t i = 0; i < table.count; ++i) {
        const uint8_t index = handle_slot(table, i);
        // Skips closed slots as well, since FFh lies beyond the last entry.
        if (index >= open_files_.size()) continue;
        OpenFile& open = open_files_[index];
        // The test for more than 0 keeps the count from going below zero when a slot names an
        // entry already given up. The console's entry has no file to drop and stays in place.
        if (open.references > 0 && --open.references == 0 && index != console_index)
            open.file.reset();
        set_handle_slot(table, i, closed_slot);
    }
}

// The work is done in a lambda so that each way out, failure or success, still reaches the trace
// note at the end.
DosResult<> Machine::set_handle_count(uint16_t wanted, CallNote& note) {
    DosResult<> done = [&]() -> DosResult<> {
        const uint16_t psp = current_process().psp_segment;
        const HandleTable old = handle_table(psp);
        // Kept between 20 and 255: a wish for 5 gives 20, and one for 300 gives 255.
        const auto count = std::max<uint16_t>(std::min(wanted, max_handles), handle_slots);
        // Handles open beyond the new count would be lost.
        for (uint16_t i = count; i < old.count; ++i) {
            // Checked before anything is changed, so a refusal leaves the old table in force.
            if (handle_slot(old, i) != closed_slot)
                return dos_failure(dos_error::too_many_open_files);
        }
        // The slots in the prefix are part of the program's own block, so there is nothing to free
        // when the table leaves them.
        const bool in_prefix = old.segment == psp && old.offset == handle_table_offset;
        if (count == old.count) return {};
        // A count of 20 goes back to the prefix's own slots; only a larger one needs memory.
        HandleTable table{psp, handle_table_offset, count};
        if (count > handle_slots) {
            // One byte a slot, rounded up to paragraphs of 16 bytes: 40 handles take (40 + 15) /
            // 16 = 3 paragraphs, or 48 bytes.
            const auto paragraphs = static_cast<uint16_t>((count + 15) / 16);
            const DosResult<uint16_t> segment = memory_.allocate(paragraphs, psp);
            if (!segment) return failure_of(segment);
            table = {*segment, 0, count};
        }
        // The indexes move and are not duplicated, so the reference counts stay as they are. Slots
        // beyond the old table start closed.
        for (uint16_t i = 0; i < count; ++i)
            set_handle_slot(table, i, i < old.count ? handle_slot(old, i) : closed_slot);
        // Freed only after the copy, which still reads it, and only where the old pointer is the
        // start of a memory block. A table that a program placed elsewhere is left alone.
        if (!in_prefix && memory_.block(old.segment) && old.offset == 0)
            (void)memory_.free(old.segment);
        // The prefix is changed last, once the new table is filled, so a failed allocation above
        // leaves it pointing at the old one.
        memory_.set_word(psp, handle_count_offset, count);
        memory_.set_word(psp, handle_pointer_offset, table.offset);
        memory_.set_word(psp, handle_pointer_offset + 2, table.segment);
        return {};
    }();
    if (note.on()) note.add(" count=" + Trace::hex16(wanted));
    return done;
}

// The way from a handle to its entry for the services below. An index it returns lies within
// open_files_ and has at least one reference; all else, a closed slot included, is invalid_handle.
DosResult<uint8_t> Machine::file_index(uint16_t handle) {
    if (!has_process()) return dos_failure(dos_error::invalid_handle);
    const HandleTable table = handle_table(current_process().psp_segment);
    if (handle >= table.count) return dos_failure(dos_error::invalid_handle);
    const uint8_t index = handle_slot(table, handle);
    if (index >= open_files_.size() || open_files_[index].references == 0)
        return dos_failure(dos_error::invalid_handle);
    return index;
}

// NUL counts as redirected, since it has an entry of its own. A closed handle 1 does not.
bool Machine::output_redirected() {
    const DosResult<uint8_t> index = file_index(1);
    return index && *index != console_index;
}

// Gives false, with the byte untouched, when handle 0 is closed or is the console, so that the
// caller can turn to the keyboard. At the end of the file it still gives true, with the
// end-of-file mark as the byte.
bool Machine::redirected_input_byte(uint8_t& byte, CallNote& note) {
    const DosResult<uint8_t> index = file_index(0);
    if (!index || *index == console_index) return false;
    // At the end of the file, DOS's end-of-file mark, at every read.
    redirected_input_ended_ = read_handle(0, &byte, 1).value_or(0) != 1;
    // A read that failed counts as the end too, because value_or(0) makes it 0 bytes.
    if (redirected_input_ended_) byte = end_of_file;
    if (note.on()) note.add(" -> " + Trace::hex8(byte) + " redirected");
    return true;
}

// Takes the lowest closed slot, which is what programs rely on when they close a standard handle
// and open a file in its place. With no slot free, the reference count is left as it was.
DosResult<uint16_t> Machine::new_handle(uint8_t index) {
    const HandleTable table = handle_table(current_process().psp_segment);
    for (uint16_t handle = 0; handle < table.count; ++handle) {
        if (handle_slot(table, handle) != closed_slot) continue;
        set_handle_slot(table, handle, index);
        ++open_files_[index].references;
        return handle;
    }
    return dos_failure(dos_error::too_many_open_files);
}

// Puts a file just opened into open_files_ and gives it a handle. The result of the opening is
// passed in whole, so that its error reaches the program unchanged.
DosResult<uint16_t> Machine::take_file(DosResult<std::unique_ptr<DriveFile>> file, uint8_t access,
                                       uint16_t device, const char* path) {
    if (!file) return dos_failure(file.error());
    // An entry without references is free to be used again, so the search begins after the console
    // and stops at the first such one.
    size_t index = 1;
    while (index < open_files_.size() && open_files_[index].references != 0) ++index;
    // The file has not been stored yet and is closed on return, as its owner goes out of scope.
    if (index >= closed_slot) return dos_failure(dos_error::too_many_open_files);
    if (index == open_files_.size()) open_files_.emplace_back();
    // References start at 0 because new_handle adds the first one. If it finds no slot, the entry
    // stays at 0 and is free again.
    open_files_[index] = {std::move(*file), access, 0, device, drive_of(path), false};
    name_open_file(static_cast<uint8_t>(index), path);
    const DosResult<uint16_t> handle = new_handle(static_cast<uint8_t>(index));
    // Without this the file would stay open, with no handle to close it, until the entry is used
    // again.
    if (!handle) open_files_[index].file.reset();
    write_file_table(static_cast<uint8_t>(index));
    return handle;
}

// No value means that the path is not a device and has to be looked up on the drives. CON shares
// entry 0 and takes only a slot, so the access asked for plays no part; each opening of NUL gets
// an entry of its own.
std::optional<DosResult<uint16_t>> Machine::open_device(const char* path, uint8_t access) {
    const std::string device = device_name(path);
    if (device == "CON") return new_handle(console_index);
    if (device == "NUL")
        return take_file(std::make_unique<NulDevice>(), access, nul_information, "NUL");
    return std::nullopt;
}

DosResult<uint16_t> Machine::open_handle(const char* path, uint8_t mode, CallNote& note) {
    // Only the low three bits choose the access: mode 42h gives 2. The other bits show in the
    // trace alone.
    const auto access = static_cast<uint8_t>(mode & 0x07);
    // This stays the answer for an access beyond read_write, and then neither a device nor a drive
    // is tried.
    DosResult<uint16_t> handle = dos_failure(dos_error::invalid_access);
    if (access <= file_access::read_write) {
        std::optional<DosResult<uint16_t>> device = open_device(path, access);
        handle = device ? *device : take_file(drives_.open_file(path, access), access, 0, path);
    }
    if (note.on())
        note.add(' ' + Trace::quote(path) + " mode=" + Trace::hex8(mode) + handle_suffix(handle));
    return handle;
}

DosResult<uint16_t> Machine::create_handle(const char* path, uint8_t attributes, bool only_new,
                                           CallNote& note) {
    // Devices come first, so that creating NUL.TXT makes no file on a drive.
    std::optional<DosResult<uint16_t>> device = open_device(path, file_access::read_write);
    DosResult<uint16_t> handle =
        device ? *device
               : take_file(drives_.create_file(path, only_new), file_access::read_write, 0, path);
    if (note.on())
        note.add(' ' + Trace::quote(path) + " attributes=" + Trace::hex8(attributes) +
                 handle_suffix(handle));
    return handle;
}

DosResult<> Machine::close_handle(uint16_t handle, CallNote& note) {
    DosResult<> closed = file_index(handle).map([&](uint8_t index) {
        OpenFile& open = open_files_[index];
        // Other slots may share the entry. After handle 1 is duplicated as 5, closing 5 takes the
        // count from 2 to 1 and the file stays open for handle 1.
        if (--open.references == 0 && index != console_index) open.file.reset();
        set_handle_slot(handle_table(current_process().psp_segment), handle, closed_slot);
        write_file_table(index);
    });
    if (note.on()) note.add(' ' + handle_text(handle));
    return closed;
}

DosResult<uint16_t> Machine::read_console(uint8_t* buffer, uint16_t count) {
    uint16_t done = 0;
    if (config_.keys_redirected) {
        // A file: its bytes as they come, a line at a time, so that a key
        // file can answer several questions; nothing at its end. The screen
        // is shown as it stands when a key is read.
        show_before_key_read();
        uint8_t byte = 0;
        // The byte that ends the line is stored before the loop stops, so it is part of the count.
        // A result of 0 means that the keys are at their end, or that count was 0.
        while (done < count && keyboard_.read_byte(byte)) {
            buffer[done++] = byte;
            if (byte == '\r' || byte == '\n') break;
        }
        return done;
    }
    const std::string line = edited_line();
    // Never more than the buffer takes. DIR typed with a count of 128 gives 5 bytes, CR LF among
    // them.
    done = static_cast<uint16_t>(std::min<size_t>(line.size(), count));
    std::copy_n(line.begin(), done, buffer);
    return done;
}

// The keyboard: a line edited with backspace, shown as it is typed and given
// with CR LF once Enter is pressed.
std::string Machine::edited_line() {
    std::string line;
    while (true) {
        // Asked before the key is read, in a statement of its own: the order in which two
        // arguments of one call are evaluated is not fixed.
        const bool scan_code = keyboard_.scan_code_pending();
        const uint8_t byte = break_checked(scan_code, next_key_byte(CallNote::none()));
        if (byte == '\r') break;
        if (byte == backspace) {
            // On an empty line the key does nothing, so it can't rub out a prompt that stands
            // before the line.
            if (!line.empty()) {
                line.pop_back();
                // Back, a space over the character, and back again, since a backspace alone only
                // moves the cursor.
                for (uint8_t shown : {backspace, uint8_t{' '}, backspace}) screen_.teletype(shown);
            }
        } else if (byte == 0) {
            (void)next_key_byte(CallNote::none());  // an extended key's scan code: no text
        } else if (line.size() < 126) {
            // Beyond 126 characters a key is neither kept nor shown, though backspace and Enter
            // still work. With CR LF the line is thus at most 128 bytes.
            line += static_cast<char>(byte);
            screen_.teletype(byte);
        }
    }
    screen_.teletype('\r');
    screen_.teletype('\n');
    return line + "\r\n";
}

DosResult<uint16_t> Machine::read_handle(uint16_t handle, uint8_t* buffer, uint16_t count,
                                         CallNote& note) {
    const DosResult<uint8_t> index = file_index(handle);
    // Starts as the failure: the handle's own error if it names nothing, otherwise access_denied,
    // which stands when the file was opened only for writing.
    DosResult<uint16_t> done = dos_failure(index ? dos_error::access_denied : index.error());
    // Standard output and error read while the input is redirected: the
    // console's own keyboard (a pager's keypress). A CON opened by name
    // reads the PC's keys, so that COPY CON in a script piped to the
    // interpreter takes the script's lines.
    if (index && *index == console_index && config_.keys_redirected &&
        (handle == 1 || handle == 2)) {
        done = read_console_keyboard(buffer, count);
    } else if (index && *index == console_index) {
        done = read_console(buffer, count);
    } else if (index && open_files_[*index].access != file_access::write) {
        done = open_files_[*index].file->read(buffer, count);
    }
    if (note.on())
        note.add(' ' + handle_text(handle) + " count=" + Trace::hex16(count) +
                 (done ? " done=" + Trace::hex16(*done) : ""));
    return done;
}

DosResult<uint16_t> Machine::write_handle(uint16_t handle, const uint8_t* data, uint16_t count,
                                          CallNote& note) {
    const DosResult<uint8_t> index = file_index(handle);
    DosResult<uint16_t> done = dos_failure(index ? dos_error::access_denied : index.error());
    if (index && *index == console_index) {
        // The console takes each byte and has no short write, so done is the full count.
        for (uint16_t i = 0; i < count; ++i) screen_.teletype(data[i]);
        done = count;
    } else if (index && open_files_[*index].access != file_access::read) {
        done = open_files_[*index].file->write(data, count);
        // From here on device_information leaves out bit 6 for this file, for every handle that
        // shares the entry.
        open_files_[*index].written = true;
    }
    if (note.on()) {
        std::string text;
        // Quoted as a C string, so the trace shows the text only up to its first 0 byte.
        if (index && *index == console_index)
            text =
                ' ' + Trace::quote(std::string(reinterpret_cast<const char*>(data), count).c_str());
        note.add(' ' + handle_text(handle) + " count=" + Trace::hex16(count) + text +
                 (done ? " done=" + Trace::hex16(*done) : ""));
    }
    return done;
}

DosResult<uint32_t> Machine::seek_handle(uint16_t handle, uint8_t origin, int32_t offset,
                                         CallNote& note) {
    const DosResult<uint8_t> index = file_index(handle);
    // The 0 only fills the place: with a valid index one of the two branches below replaces it.
    DosResult<uint32_t> position = dos_failure(index ? 0 : index.error());
    if (index && *index == console_index) {
        // The console has no position, and its entry has no file to ask.
        position = uint32_t{0};
    } else if (index) {
        position = open_files_[*index].file->seek(origin, offset);
    }
    if (note.on())
        note.add(' ' + handle_text(handle) + " origin=" + std::to_string(origin) +
                 " offset=" + std::to_string(offset) +
                 (position ? " position=" + std::to_string(*position) : ""));
    return position;
}

DosResult<uint16_t> Machine::device_information(uint16_t handle, CallNote& note) {
    DosResult<uint16_t> information = file_index(handle).map([&](uint8_t index) -> uint16_t {
        const OpenFile& open = open_files_[index];
        if (index != console_index) {
            // Set for NUL, whose word is given as it stands. For a file on a drive it is 0, and
            // the word is built below: drive 2 gives 0042h before the first write and 0002h after
            // it.
            if (open.device != 0) return open.device;
            // A file: its drive, and bit 6 until it is written.
            return static_cast<uint16_t>(open.drive | (open.written ? 0 : file_not_written));
        }
        // Standard input read from a file is a file, whose end shows.
        if (handle == 0 && config_.keys_redirected) return redirected_input_information;
        // The program's raw mode shows as bit 5: 80D3h becomes 80F3h.
        return console_information | console_raw_;
    });
    if (note.on())
        note.add(' ' + handle_text(handle) +
                 (information ? " -> " + Trace::hex16(*information) : ""));
    return information;
}

// Both handles name one entry, so they share the file, its position and its written mark.
DosResult<uint16_t> Machine::duplicate_handle(uint16_t handle, CallNote& note) {
    DosResult<uint16_t> copy =
        file_index(handle).and_then([&](uint8_t index) { return new_handle(index); });
    if (note.on()) note.add(' ' + handle_text(handle) + (copy ? " -> " + Trace::hex16(*copy) : ""));
    return copy;
}

DosResult<> Machine::force_duplicate(uint16_t handle, uint16_t target, CallNote& note) {
    DosResult<> forced = file_index(handle).and_then([&](uint8_t index) -> DosResult<> {
        const HandleTable table = handle_table(current_process().psp_segment);
        // The target may be closed, but it has to be a slot of the table.
        if (target >= table.count) return dos_failure(dos_error::invalid_handle);
        // Closing the target first would close the source itself.
        if (target == handle) return {};
        // Even if both handles share an entry, the source's own reference keeps its file open
        // through this close.
        if (file_index(target)) (void)close_handle(target);
        set_handle_slot(table, target, index);
        ++open_files_[index].references;
        return {};
    });
    if (note.on()) note.add(' ' + handle_text(handle) + " target=" + Trace::hex16(target));
    return forced;
}

DosResult<std::pair<uint16_t, uint16_t>> Machine::handle_time(uint16_t handle, CallNote& note) {
    DosResult<std::pair<uint16_t, uint16_t>> stamp =
        file_index(handle).and_then([&](uint8_t index) -> DosResult<std::pair<uint16_t, uint16_t>> {
            // The console's entry has no file, so it must be answered before the call through the
            // pointer.
            if (index == console_index) return std::pair<uint16_t, uint16_t>{0, 0};
            return open_files_[index].file->time();
        });
    if (note.on()) note.add(' ' + handle_text(handle));
    return stamp;
}

DosResult<> Machine::set_handle_time(uint16_t handle, uint16_t time, uint16_t date,
                                     CallNote& note) {
    DosResult<> set = file_index(handle).and_then([&](uint8_t index) -> DosResult<> {
        // Setting the console's time succeeds and changes nothing.
        if (index == console_index) return {};
        return open_files_[index].file->set_time(time, date);
    });
    if (note.on())
        note.add(' ' + handle_text(handle) + " time=" + Trace::hex16(time) +
                 " date=" + Trace::hex16(date));
    return set;
}

DosResult<uint8_t> Machine::attributes_of(const char* path, CallNote& note) {
    const DosResult<uint8_t> attributes = drives_.get_attributes(path);
    if (note.on())
        note.add(' ' + Trace::quote(path) + (attributes ? " -> " + Trace::hex8(*attributes) : ""));
    return attributes;
}

DosResult<> Machine::set_attributes_at(const char* path, uint8_t attributes, CallNote& note) {
    // Noted before the call, as there is no result to show, while attributes_of waits for the
    // value.
    if (note.on()) note.add(' ' + Trace::quote(path) + " attributes=" + Trace::hex8(attributes));
    return drives_.set_attributes(path, attributes);
}

DosResult<std::string> Machine::true_name(const char* path, CallNote& note) {
    const DosResult<std::string> name = drives_.full_path(path);
    if (note.on())
        note.add(' ' + Trace::quote(path) + (name ? " -> " + Trace::quote(name->c_str()) : ""));
    return name;
}

DosResult<> Machine::make_directory_at(const char* path, CallNote& note) {
    if (note.on()) note.add(' ' + Trace::quote(path));
    return drives_.make_directory(path);
}

DosResult<> Machine::remove_directory_at(const char* path, CallNote& note) {
    if (note.on()) note.add(' ' + Trace::quote(path));
    return drives_.remove_directory(path);
}

// DosFiles

bool Machine::make_directory(const char* path) {
    // The pattern of the calls below: the inner method does the work and fills in the note, finish
    // then gets its result, and answer turns that into the bool. The inner call is an argument of
    // finish, so the note is complete by then.
    TracedCall call(trace_, "21.39 make_directory", Report::carry);
    return answer(call.finish(make_directory_at(path, call.note)));
}

bool Machine::create_file(const char* path, uint16_t& handle) {
    TracedCall call(trace_, "21.3C create_file", Report::carry);
    const DosResult<uint16_t> created = create_handle(path, 0, false, call.note);
    // On failure the caller's variable keeps its old value.
    if (created) handle = *created;
    return answer(call.finish(created));
}

bool Machine::open_file(const char* path, uint8_t mode, uint16_t& handle) {
    TracedCall call(trace_, "21.3D open_file", Report::carry);
    const DosResult<uint16_t> opened = open_handle(path, mode, call.note);
    if (opened) handle = *opened;
    return answer(call.finish(opened));
}

bool Machine::close_file(uint16_t handle) {
    TracedCall call(trace_, "21.3E close_file", Report::carry);
    return answer(call.finish(close_handle(handle, call.note)));
}

bool Machine::read_file(uint16_t handle, void* buffer, uint16_t count, uint16_t& done) {
    TracedCall call(trace_, "21.3F read_file", Report::carry);
    const DosResult<uint16_t> read =
        read_handle(handle, static_cast<uint8_t*>(buffer), count, call.note);
    // Unlike the handle of open_file, the count is set on failure too, to 0.
    done = read.value_or(0);
    return answer(call.finish(read));
}

bool Machine::write_file(uint16_t handle, const void* data, uint16_t count, uint16_t& done) {
    TracedCall call(trace_, "21.40 write_file", Report::carry);
    const DosResult<uint16_t> written =
        write_handle(handle, static_cast<const uint8_t*>(data), count, call.note);
    done = written.value_or(0);
    return answer(call.finish(written));
}

bool Machine::seek_file(uint16_t handle, uint8_t origin, int32_t offset, uint32_t& position) {
    TracedCall call(trace_, "21.42 seek_file", Report::carry);
    const DosResult<uint32_t> moved = seek_handle(handle, origin, offset, call.note);
    if (moved) position = *moved;
    return answer(call.finish(moved));
}

bool Machine::get_attributes(const char* path, uint8_t& attributes) {
    TracedCall call(trace_, "21.43 get_attributes", Report::carry);
    const DosResult<uint8_t> found = attributes_of(path, call.note);
    if (found) attributes = *found;
    return answer(call.finish(found));
}

bool Machine::set_file_time(uint16_t handle, uint16_t time, uint16_t date) {
    TracedCall call(trace_, "21.57 set_file_time", Report::carry);
    return answer(call.finish(set_handle_time(handle, time, date, call.note)));
}

bool Machine::full_path(const char* path, char* full) {
    TracedCall call(trace_, "21.60 full_path", Report::carry);
    const DosResult<std::string> name = call.finish(true_name(path, call.note));
    if (!name) return answer(name);
    // The caller's buffer must hold 128 bytes: a name of 127 characters still fits with its
    // closing 0, and a longer one fails without touching the buffer.
    if (name->size() >= 128) return answer(DosResult<>(dos_failure(dos_error::path_not_found)));
    name->copy(full, name->size());
    // The copy above adds no closing 0 of its own.
    full[name->size()] = 0;
    return true;
}

bool Machine::break_checking() {
    TracedCall call(trace_, "21.33 break_checking", Report::value);
    return break_state(call.note);
}

bool Machine::break_state(CallNote& note) {
    if (note.on()) note.add(" -> " + std::to_string(break_on_));
    return break_on_;
}

void Machine::set_break_checking(bool on) {
    TracedCall call(trace_, "21.33 set_break_checking", Report::value);
    set_break_state(on, call.note);
}

void Machine::set_break_state(bool on, CallNote& note) {
    if (note.on()) note.add(' ' + std::to_string(on));
    break_on_ = on;
    // Changes only together with break_on_ here, and always to its opposite.
    break_turned_off_ = !on;
}

void Machine::write_output(const char* text, uint16_t count) {
    // Goes through handle 1 of the current process, so the text follows a redirection.
    uint16_t done = 0;
    (void)write_file(1, text, count, done);
}

// As the DOS build reads it: the console with 08h, a redirected input with
// 3Fh, whose 0 bytes are its end.
bool Machine::read_input(uint8_t& byte) {
    // Both bits are needed. NUL is a device but not the console input, so it is read through
    // read_file and ends at once.
    constexpr uint16_t console = device_info_bit::device | device_info_bit::console_input;
    uint16_t information = 0;
    if (device_info(0, information) && (information & console) == console) {
        TracedCall call(trace_, "21.08 read_key", Report::value);
        byte = key_without_echo(call.note);
        return true;
    }
    uint16_t done = 0;
    // The end of a file is a successful read of 0 bytes, so success alone does not mean that there
    // is a byte.
    return read_file(0, &byte, 1, done) && done == 1;
}

bool Machine::device_info(uint16_t handle, uint16_t& info) {
    TracedCall call(trace_, "21.44 device_information", Report::carry);
    const DosResult<uint16_t> information = device_information(handle, call.note);
    if (information) info = *information;
    return answer(call.finish(information));
}

bool Machine::program_path(char* path, uint16_t size) {
    const uint16_t env = prefix(current_process().psp_segment).env_segment();
    const std::string strings = environment_strings(env);
    // A segment counts paragraphs, so 1234h begins at byte 12340h. Behind the strings DOS keeps a
    // word count and then the program's path.
    const uint8_t* after = memory_.base() + env * 16u + strings.size() + 1;
    // The word must be 1, low byte first; otherwise no path follows.
    if (after[0] != 1 || after[1] != 0) return false;
    const char* text = reinterpret_cast<const char*>(after + 2);
    const size_t length = strnlen(text, size);
    // A length equal to size means that no closing 0 was found within it. With a size of 64, a
    // path of 63 characters is the longest that fits.
    if (length == 0 || length >= size) return false;
    std::copy_n(text, length + 1, path);
    return true;
}

void Machine::command_tail(char* tail) {
    const ProgramPrefix own = prefix(current_process().psp_segment);
    // The count byte is the program's to change, so it is capped. The caller's buffer needs room
    // for longest_tail characters and the closing 0.
    const uint8_t count = std::min<uint8_t>(own.tail_count(), ProgramPrefix::longest_tail);
    for (uint8_t i = 0; i < count; ++i)
        tail[i] = static_cast<char>(far_get(far_add(own.tail_text(), i)));
    tail[count] = 0;
}

}  // namespace platform::emulated
