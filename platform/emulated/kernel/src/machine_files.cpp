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

constexpr uint16_t handle_table_offset = 0x18;
constexpr uint16_t handle_count_offset = 0x32;
constexpr uint16_t handle_pointer_offset = 0x34;
constexpr uint16_t handle_slots = 20;
// The most handles a table may have: every open file of the machine has an
// index below FFh (a closed slot), so more handles could name nothing more.
constexpr uint16_t max_handles = 0xFF;
constexpr uint8_t closed_slot = 0xFF;
constexpr uint8_t console_index = 0;
constexpr uint8_t standard_handles = 3;  // input, output, error
using text::control::backspace;
using text::control::end_of_file;

// 44h 00h: a character device that is standard input and output, or a file.
constexpr uint16_t console_information = 0x80D3;
constexpr uint16_t redirected_input_information = 0x0000;

constexpr uint16_t nul_information = 0x8084;
constexpr uint16_t file_not_written = 0x0040;

// NUL: nothing to read, everything written taken.
class NulDevice final : public DriveFile {
  public:
    DosResult<uint16_t> read(uint8_t*, uint16_t) override { return uint16_t{0}; }
    DosResult<uint16_t> write(const uint8_t*, uint16_t count) override { return count; }
    DosResult<uint32_t> seek(uint8_t, int32_t) override { return uint32_t{0}; }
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

void Machine::write_handle_table(uint16_t psp, uint16_t parent) {
    if (open_files_.empty()) open_files_.push_back({nullptr, file_access::read_write, 0});
    uint8_t table[handle_slots];
    std::fill(std::begin(table), std::end(table), closed_slot);
    if (parent != 0) {
        // A child inherits the first 20 handles, as DOS copies them.
        const HandleTable inherited = handle_table(parent);
        for (uint16_t i = 0; i < handle_slots; ++i)
            table[i] = i < inherited.count ? handle_slot(inherited, i) : closed_slot;
    } else {
        std::fill(table, table + standard_handles, console_index);
    }
    for (uint16_t i = 0; i < handle_slots; ++i) {
        if (table[i] >= open_files_.size() ||
            (table[i] != console_index && !open_files_[table[i]].file))
            table[i] = closed_slot;
        if (table[i] != closed_slot) ++open_files_[table[i]].references;
        memory_.set_byte(psp, static_cast<uint16_t>(handle_table_offset + i), table[i]);
    }
    memory_.set_word(psp, handle_count_offset, handle_slots);
    memory_.set_word(psp, handle_pointer_offset, handle_table_offset);
    memory_.set_word(psp, handle_pointer_offset + 2, psp);
}

Machine::HandleTable Machine::handle_table(uint16_t psp) const {
    // Where the prefix says: its own 20 slots at 18h, or a larger table that
    // set handle count (67h) made. Whatever a program wrote there, the slots
    // are bytes of the machine's memory.
    const auto count = std::min<uint16_t>(memory_.word(psp, handle_count_offset), max_handles);
    return {memory_.word(psp, handle_pointer_offset + 2), memory_.word(psp, handle_pointer_offset),
            count};
}

uint8_t Machine::handle_slot(const HandleTable& table, uint16_t handle) const {
    return memory_.byte(table.segment, static_cast<uint16_t>(table.offset + handle));
}

void Machine::set_handle_slot(const HandleTable& table, uint16_t handle, uint8_t index) {
    memory_.set_byte(table.segment, static_cast<uint16_t>(table.offset + handle), index);
}

void Machine::close_handle_table(uint16_t psp) {
    const HandleTable table = handle_table(psp);
    for (uint16_t i = 0; i < table.count; ++i) {
        const uint8_t index = handle_slot(table, i);
        if (index >= open_files_.size()) continue;
        OpenFile& open = open_files_[index];
        if (open.references > 0 && --open.references == 0 && index != console_index)
            open.file.reset();
        set_handle_slot(table, i, closed_slot);
    }
}

DosResult<> Machine::set_handle_count(uint16_t wanted) {
    DosResult<> done = [&]() -> DosResult<> {
        const uint16_t psp = current_process().psp_segment;
        const HandleTable old = handle_table(psp);
        const auto count = std::max<uint16_t>(std::min(wanted, max_handles), handle_slots);
        // Handles open beyond the new count would be lost.
        for (uint16_t i = count; i < old.count; ++i) {
            if (handle_slot(old, i) != closed_slot)
                return dos_failure(dos_error::too_many_open_files);
        }
        const bool in_prefix = old.segment == psp && old.offset == handle_table_offset;
        if (count == old.count) return {};
        HandleTable table{psp, handle_table_offset, count};
        if (count > handle_slots) {
            const auto paragraphs = static_cast<uint16_t>((count + 15) / 16);
            const DosResult<uint16_t> segment = memory_.allocate(paragraphs, psp);
            if (!segment) return failure_of(segment);
            table = {*segment, 0, count};
        }
        for (uint16_t i = 0; i < count; ++i)
            set_handle_slot(table, i, i < old.count ? handle_slot(old, i) : closed_slot);
        if (!in_prefix && memory_.block(old.segment) && old.offset == 0)
            (void)memory_.free(old.segment);
        memory_.set_word(psp, handle_count_offset, count);
        memory_.set_word(psp, handle_pointer_offset, table.offset);
        memory_.set_word(psp, handle_pointer_offset + 2, table.segment);
        return {};
    }();
    if (trace_.on()) file_result("21.67 set_handle_count", "count=" + Trace::hex16(wanted), done);
    return done;
}

DosResult<uint8_t> Machine::file_index(uint16_t handle) {
    if (!has_process()) return dos_failure(dos_error::invalid_handle);
    const HandleTable table = handle_table(current_process().psp_segment);
    if (handle >= table.count) return dos_failure(dos_error::invalid_handle);
    const uint8_t index = handle_slot(table, handle);
    if (index >= open_files_.size() || open_files_[index].references == 0)
        return dos_failure(dos_error::invalid_handle);
    return index;
}

bool Machine::output_redirected() {
    const DosResult<uint8_t> index = file_index(1);
    return index && *index != console_index;
}

bool Machine::redirected_input_byte(uint8_t& byte) {
    const DosResult<uint8_t> index = file_index(0);
    if (!index || *index == console_index) return false;
    // At the end of the file, DOS's end-of-file mark, at every read.
    redirected_input_ended_ = read_handle(0, &byte, 1).value_or(0) != 1;
    if (redirected_input_ended_) byte = end_of_file;
    return true;
}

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

DosResult<uint16_t> Machine::take_file(DosResult<std::unique_ptr<DriveFile>> file, uint8_t access,
                                       uint16_t device, const char* path) {
    if (!file) return dos_failure(file.error());
    size_t index = 1;
    while (index < open_files_.size() && open_files_[index].references != 0) ++index;
    if (index >= closed_slot) return dos_failure(dos_error::too_many_open_files);
    if (index == open_files_.size()) open_files_.emplace_back();
    open_files_[index] = {std::move(*file), access, 0, device, drive_of(path), false};
    name_open_file(static_cast<uint8_t>(index), path);
    const DosResult<uint16_t> handle = new_handle(static_cast<uint8_t>(index));
    if (!handle) open_files_[index].file.reset();
    write_file_table(static_cast<uint8_t>(index));
    return handle;
}

std::optional<DosResult<uint16_t>> Machine::open_device(const char* path, uint8_t access) {
    const std::string device = device_name(path);
    if (device == "CON") return new_handle(console_index);
    if (device == "NUL")
        return take_file(std::make_unique<NulDevice>(), access, nul_information, "NUL");
    return std::nullopt;
}

DosResult<uint16_t> Machine::open_handle(const char* path, uint8_t mode) {
    const auto access = static_cast<uint8_t>(mode & 0x07);
    DosResult<uint16_t> handle = dos_failure(dos_error::invalid_access);
    if (access <= file_access::read_write) {
        std::optional<DosResult<uint16_t>> device = open_device(path, access);
        handle = device ? *device : take_file(drives_.open_file(path, access), access, 0, path);
    }
    if (trace_.on())
        file_result("21.3D open_file",
                    Trace::quote(path) + " mode=" + Trace::hex8(mode) + handle_suffix(handle),
                    handle);
    return handle;
}

DosResult<uint16_t> Machine::create_handle(const char* path, uint8_t attributes, bool only_new) {
    std::optional<DosResult<uint16_t>> device = open_device(path, file_access::read_write);
    DosResult<uint16_t> handle =
        device ? *device
               : take_file(drives_.create_file(path, only_new), file_access::read_write, 0, path);
    if (trace_.on())
        file_result(
            only_new ? "21.5B create_new_file" : "21.3C create_file",
            Trace::quote(path) + " attributes=" + Trace::hex8(attributes) + handle_suffix(handle),
            handle);
    return handle;
}

DosResult<> Machine::close_handle(uint16_t handle) {
    DosResult<> closed = file_index(handle).map([&](uint8_t index) {
        OpenFile& open = open_files_[index];
        if (--open.references == 0 && index != console_index) open.file.reset();
        set_handle_slot(handle_table(current_process().psp_segment), handle, closed_slot);
        write_file_table(index);
    });
    if (trace_.on()) file_result("21.3E close_file", handle_text(handle), closed);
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
        while (done < count && keyboard_.read_byte(byte)) {
            buffer[done++] = byte;
            if (byte == '\r' || byte == '\n') break;
        }
        return done;
    }
    // The keyboard: a line edited with backspace, shown as it is typed and
    // given with CR LF once Enter is pressed.
    std::string line;
    while (true) {
        const uint8_t byte = read_key();
        if (byte == '\r') break;
        if (byte == backspace) {
            if (!line.empty()) {
                line.pop_back();
                for (uint8_t shown : {backspace, uint8_t{' '}, backspace}) screen_.teletype(shown);
            }
            continue;
        }
        if (byte == 0) {
            (void)read_key();  // an extended key's scan code: no text
            continue;
        }
        if (line.size() < 126) {
            line += static_cast<char>(byte);
            screen_.teletype(byte);
        }
    }
    screen_.teletype('\r');
    screen_.teletype('\n');
    line += "\r\n";
    done = static_cast<uint16_t>(std::min<size_t>(line.size(), count));
    std::copy_n(line.begin(), done, buffer);
    return done;
}

DosResult<uint16_t> Machine::read_handle(uint16_t handle, uint8_t* buffer, uint16_t count) {
    const DosResult<uint8_t> index = file_index(handle);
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
    if (trace_.on())
        file_result("21.3F read_file",
                    handle_text(handle) + " count=" + Trace::hex16(count) +
                        (done ? " done=" + Trace::hex16(*done) : ""),
                    done);
    return done;
}

DosResult<uint16_t> Machine::write_handle(uint16_t handle, const uint8_t* data, uint16_t count) {
    const DosResult<uint8_t> index = file_index(handle);
    DosResult<uint16_t> done = dos_failure(index ? dos_error::access_denied : index.error());
    if (index && *index == console_index) {
        for (uint16_t i = 0; i < count; ++i) screen_.teletype(data[i]);
        done = count;
    } else if (index && open_files_[*index].access != file_access::read) {
        done = open_files_[*index].file->write(data, count);
        open_files_[*index].written = true;
    }
    if (trace_.on()) {
        std::string text;
        if (index && *index == console_index)
            text =
                ' ' + Trace::quote(std::string(reinterpret_cast<const char*>(data), count).c_str());
        file_result("21.40 write_file",
                    handle_text(handle) + " count=" + Trace::hex16(count) + text +
                        (done ? " done=" + Trace::hex16(*done) : ""),
                    done);
    }
    return done;
}

DosResult<uint32_t> Machine::seek_handle(uint16_t handle, uint8_t origin, int32_t offset) {
    const DosResult<uint8_t> index = file_index(handle);
    DosResult<uint32_t> position = dos_failure(index ? 0 : index.error());
    if (index && *index == console_index) {
        position = uint32_t{0};
    } else if (index) {
        position = open_files_[*index].file->seek(origin, offset);
    }
    if (trace_.on())
        file_result("21.42 seek_file",
                    handle_text(handle) + " origin=" + std::to_string(origin) +
                        " offset=" + std::to_string(offset) +
                        (position ? " position=" + std::to_string(*position) : ""),
                    position);
    return position;
}

DosResult<uint16_t> Machine::device_information(uint16_t handle) {
    DosResult<uint16_t> information = file_index(handle).map([&](uint8_t index) -> uint16_t {
        const OpenFile& open = open_files_[index];
        if (index != console_index) {
            if (open.device != 0) return open.device;
            // A file: its drive, and bit 6 until it is written.
            return static_cast<uint16_t>(open.drive | (open.written ? 0 : file_not_written));
        }
        // Standard input read from a file is a file, whose end shows.
        if (handle == 0 && config_.keys_redirected) return redirected_input_information;
        return console_information | console_raw_;
    });
    if (trace_.on())
        file_result("21.44 device_information",
                    handle_text(handle) + (information ? " -> " + Trace::hex16(*information) : ""),
                    information);
    return information;
}

DosResult<uint16_t> Machine::duplicate_handle(uint16_t handle) {
    DosResult<uint16_t> copy =
        file_index(handle).and_then([&](uint8_t index) { return new_handle(index); });
    if (trace_.on())
        file_result("21.45 duplicate_handle",
                    handle_text(handle) + (copy ? " -> " + Trace::hex16(*copy) : ""), copy);
    return copy;
}

DosResult<> Machine::force_duplicate(uint16_t handle, uint16_t target) {
    DosResult<> forced = file_index(handle).and_then([&](uint8_t index) -> DosResult<> {
        const HandleTable table = handle_table(current_process().psp_segment);
        if (target >= table.count) return dos_failure(dos_error::invalid_handle);
        // Closing the target first would close the source itself.
        if (target == handle) return {};
        if (file_index(target)) (void)close_handle(target);
        set_handle_slot(table, target, index);
        ++open_files_[index].references;
        return {};
    });
    if (trace_.on())
        file_result("21.46 force_duplicate",
                    handle_text(handle) + " target=" + Trace::hex16(target), forced);
    return forced;
}

DosResult<std::pair<uint16_t, uint16_t>> Machine::handle_time(uint16_t handle) {
    DosResult<std::pair<uint16_t, uint16_t>> stamp =
        file_index(handle).and_then([&](uint8_t index) -> DosResult<std::pair<uint16_t, uint16_t>> {
            if (index == console_index) return std::pair<uint16_t, uint16_t>{0, 0};
            return open_files_[index].file->time();
        });
    if (trace_.on()) file_result("21.57 file_time", handle_text(handle), stamp);
    return stamp;
}

DosResult<> Machine::set_handle_time(uint16_t handle, uint16_t time, uint16_t date) {
    DosResult<> set = file_index(handle).and_then([&](uint8_t index) -> DosResult<> {
        if (index == console_index) return {};
        return open_files_[index].file->set_time(time, date);
    });
    if (trace_.on())
        file_result(
            "21.57 set_file_time",
            handle_text(handle) + " time=" + Trace::hex16(time) + " date=" + Trace::hex16(date),
            set);
    return set;
}

DosResult<> Machine::make_directory_at(const char* path) {
    const DosResult<> made = drives_.make_directory(path);
    if (trace_.on()) file_result("21.39 make_directory", Trace::quote(path), made);
    return made;
}

DosResult<> Machine::remove_directory_at(const char* path) {
    const DosResult<> removed = drives_.remove_directory(path);
    if (trace_.on()) file_result("21.3A remove_directory", Trace::quote(path), removed);
    return removed;
}

DosResult<uint8_t> Machine::attributes_of(const char* path) {
    const DosResult<uint8_t> attributes = drives_.get_attributes(path);
    if (trace_.on())
        file_result("21.43 get_attributes",
                    Trace::quote(path) + (attributes ? " -> " + Trace::hex8(*attributes) : ""),
                    attributes);
    return attributes;
}

DosResult<> Machine::set_attributes_at(const char* path, uint8_t attributes) {
    const DosResult<> set = drives_.set_attributes(path, attributes);
    if (trace_.on())
        file_result("21.43 set_attributes",
                    Trace::quote(path) + " attributes=" + Trace::hex8(attributes), set);
    return set;
}

DosResult<std::string> Machine::true_name(const char* path) {
    const DosResult<std::string> name = drives_.full_path(path);
    if (trace_.on())
        file_result("21.60 full_path",
                    Trace::quote(path) + (name ? " -> " + Trace::quote(name->c_str()) : ""), name);
    return name;
}

uint8_t Machine::read_input_byte(const char* service) {
    uint8_t byte = 0;
    if (take_key_byte(service, byte)) return byte;
    if (end_of_input_given_) throw OutOfInput{};
    end_of_input_given_ = true;
    return end_of_file;
}

// DosFiles

bool Machine::make_directory(const char* path) {
    return make_directory_at(path).has_value();
}

bool Machine::create_file(const char* path, uint16_t& handle) {
    const DosResult<uint16_t> created = create_handle(path, 0, false);
    if (created) handle = *created;
    return created.has_value();
}

bool Machine::open_file(const char* path, uint8_t mode, uint16_t& handle) {
    const DosResult<uint16_t> opened = open_handle(path, mode);
    if (opened) handle = *opened;
    return opened.has_value();
}

bool Machine::close_file(uint16_t handle) {
    return close_handle(handle).has_value();
}

bool Machine::read_file(uint16_t handle, void* buffer, uint16_t count, uint16_t& done) {
    const DosResult<uint16_t> read = read_handle(handle, static_cast<uint8_t*>(buffer), count);
    done = read.value_or(0);
    return read.has_value();
}

bool Machine::write_file(uint16_t handle, const void* data, uint16_t count, uint16_t& done) {
    const DosResult<uint16_t> written =
        write_handle(handle, static_cast<const uint8_t*>(data), count);
    done = written.value_or(0);
    return written.has_value();
}

bool Machine::seek_file(uint16_t handle, uint8_t origin, int32_t offset, uint32_t& position) {
    const DosResult<uint32_t> moved = seek_handle(handle, origin, offset);
    if (moved) position = *moved;
    return moved.has_value();
}

bool Machine::get_attributes(const char* path, uint8_t& attributes) {
    const DosResult<uint8_t> found = attributes_of(path);
    if (found) attributes = *found;
    return found.has_value();
}

bool Machine::set_file_time(uint16_t handle, uint16_t time, uint16_t date) {
    return set_handle_time(handle, time, date).has_value();
}

bool Machine::full_path(const char* path, char* full) {
    const DosResult<std::string> name = true_name(path);
    if (!name || name->size() >= 128) return false;
    name->copy(full, name->size());
    full[name->size()] = 0;
    return true;
}

bool Machine::break_checking() {
    if (trace_.on()) trace_.line("21.33 break_checking -> " + std::to_string(break_on_));
    return break_on_;
}

void Machine::set_break_checking(bool on) {
    if (trace_.on()) trace_.line("21.33 set_break_checking " + std::to_string(on));
    break_on_ = on;
    break_turned_off_ = !on;
}

void Machine::write_output(const char* text, uint16_t count) {
    (void)write_handle(1, reinterpret_cast<const uint8_t*>(text), count);
}

uint8_t Machine::read_key_or_end() {
    if (uint8_t byte = 0; redirected_input_byte(byte)) return byte;
    const bool scan_code = keyboard_.scan_code_pending();
    const uint8_t byte = read_input_byte("21.08 read_key");
    if (byte == ctrl_c_key && !scan_code) {
        for (uint8_t shown : {'^', 'C', '\r', '\n'}) screen_.teletype(shown);
        throw ProgramEnd{0, termination::ctrl_c};
    }
    return byte;
}

// As the DOS build reads it: the console with 08h, a redirected input with
// 3Fh, whose 0 bytes are its end.
bool Machine::read_input(uint8_t& byte) {
    constexpr uint16_t console = device_info_bit::device | device_info_bit::console_input;
    const DosResult<uint16_t> information = device_information(0);
    if (information && (*information & console) == console) {
        byte = read_key_or_end();
        return true;
    }
    const DosResult<uint16_t> done = read_handle(0, &byte, 1);
    return done && *done == 1;
}

bool Machine::device_info(uint16_t handle, uint16_t& info) {
    const DosResult<uint16_t> information = device_information(handle);
    if (information) info = *information;
    return information.has_value();
}

bool Machine::program_path(char* path, uint16_t size) {
    const uint16_t env = prefix(current_process().psp_segment).env_segment();
    const std::string strings = environment_strings(env);
    const uint8_t* after = memory_.base() + env * 16u + strings.size() + 1;
    if (after[0] != 1 || after[1] != 0) return false;
    const char* text = reinterpret_cast<const char*>(after + 2);
    const size_t length = strnlen(text, size);
    if (length == 0 || length >= size) return false;
    std::copy_n(text, length + 1, path);
    return true;
}

void Machine::command_tail(char* tail) {
    const ProgramPrefix own = prefix(current_process().psp_segment);
    const uint8_t count = std::min<uint8_t>(own.tail_count(), ProgramPrefix::longest_tail);
    for (uint8_t i = 0; i < count; ++i)
        tail[i] = static_cast<char>(far_get(far_add(own.tail_text(), i)));
    tail[count] = 0;
}

}  // namespace platform::emulated
