// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/emulated/kernel/fcb_files.hpp"

#include <algorithm>

#include "platform/emulated/kernel/drives.hpp"
#include "platform/emulated/kernel/fcb.hpp"
#include "platform/emulated/kernel/memory.hpp"
#include "platform/find_record.hpp"
#include "text/names.hpp"

namespace platform::emulated {

namespace {

// Serves file calls made through FCBs, where the caller's state lives in the FCB in guest memory
// and the host side keeps a list of open files in `open_`. Opening or creating writes an id into
// the FCB, and later transfers and closes find their entry by that id, so the FCB must have been
// opened first. Sequential, random and block transfers all go through `transfer` and differ in
// where the record number comes from and which fields move on afterwards. Searches store their
// state in the FCB itself, and erase and rename run a whole search before changing anything.
constexpr uint32_t largest_position = 0x7FFFFFFF;
// The id that ties an FCB to its entry in `open_` sits in these reserved bytes; a program that
// overwrites them loses its open file.
constexpr uint16_t id_field = fcb::field::reserved;
constexpr uint8_t hidden_or_system = attribute::hidden | attribute::system;

}  // namespace

// An FCB in guest memory, ordinary or extended: its fields by their offsets
// in the ordinary FCB.
class FcbFiles::Block {
  public:
    // The first byte decides the kind. An extended FCB has a header in front, so `offset_` steps
    // over it and the other methods can use ordinary field offsets for both kinds. An ordinary FCB
    // has attributes 0, which asks for no hidden or system files.
    Block(Memory& memory, GuestAddress at) : memory_(memory), segment_(at.segment) {
        extended_ = memory.byte(at.segment, at.offset) == fcb::extended_flag;
        attributes_ = extended_
                          ? memory.byte(at.segment,
                                        static_cast<uint16_t>(at.offset + fcb::extended_attributes))
                          : 0;
        offset_ = static_cast<uint16_t>(at.offset + (extended_ ? fcb::extended_header : 0));
    }
    bool extended() const { return extended_; }
    uint8_t attributes() const { return attributes_; }

    // The cast wraps the offset at 64 KiB, so a field running past the segment's end continues at
    // its start instead of in the next segment. The wider accessors are built on this one and on
    // `set_byte`, and so wrap the same way.
    uint8_t byte(uint16_t field) const {
        return memory_.byte(segment_, static_cast<uint16_t>(offset_ + field));
    }
    void set_byte(uint16_t field, uint8_t value) const {
        memory_.set_byte(segment_, static_cast<uint16_t>(offset_ + field), value);
    }
    // Words are low byte first, built from single bytes, so the result does not depend on the
    // host's byte order: bytes 34h, 12h give 1234h.
    uint16_t word(uint16_t field) const {
        return static_cast<uint16_t>(byte(field) | byte(static_cast<uint16_t>(field + 1)) << 8);
    }
    void set_word(uint16_t field, uint16_t value) const {
        set_byte(field, static_cast<uint8_t>(value));
        set_byte(static_cast<uint16_t>(field + 1), static_cast<uint8_t>(value >> 8));
    }
    uint32_t dword(uint16_t field) const {
        return word(field) | uint32_t{word(static_cast<uint16_t>(field + 2))} << 16;
    }
    void set_dword(uint16_t field, uint32_t value) const {
        set_word(field, static_cast<uint16_t>(value));
        set_word(static_cast<uint16_t>(field + 2), static_cast<uint16_t>(value >> 16));
    }
    FcbName name(uint16_t field) const {
        FcbName name;
        for (uint16_t i = 0; i < name.size(); ++i)
            name[i] = static_cast<char>(byte(static_cast<uint16_t>(field + i)));
        return name;
    }
    void set_name(uint16_t field, const FcbName& name) const {
        for (uint16_t i = 0; i < name.size(); ++i)
            set_byte(static_cast<uint16_t>(field + i), static_cast<uint8_t>(name[i]));
    }
    // A record size of 0 is taken as DOS's default, and so written.
    uint16_t record_size() const {
        // Although const, this may write to guest memory. It never gives 0, which the divisions by
        // the record size in `transfer` and `finish_read` rely on.
        const uint16_t size = word(fcb::field::record_size);
        if (size != 0) return size;
        set_word(fcb::field::record_size, fcb::default_record_size);
        return fcb::default_record_size;
    }
    // The random record: four bytes for records under 64 bytes, else three.
    uint32_t random_record() const {
        const uint32_t number = dword(fcb::field::random_record);
        return record_size() < 64 ? number : number & 0x00FFFFFF;
    }
    void set_random_record(uint32_t number) const {
        // For records of 64 bytes or more the field's fourth byte is left untouched, since it does
        // not belong to the number and `random_record` masks it off.
        if (record_size() < 64) {
            set_dword(fcb::field::random_record, number);
            return;
        }
        set_word(fcb::field::random_record, static_cast<uint16_t>(number));
        set_byte(fcb::field::random_record + 2, static_cast<uint8_t>(number >> 16));
    }
    // The position is kept as a block and a record within it; this joins the two into one number,
    // and `set_current_record` splits it again.
    uint32_t current_record() const {
        return fcb::record_number(word(fcb::field::current_block),
                                  byte(fcb::field::current_record));
    }
    void set_current_record(uint32_t number) const {
        const fcb::RecordPosition position = fcb::position_of(number);
        set_word(fcb::field::current_block, position.block);
        set_byte(fcb::field::current_record, position.record);
    }

  private:
    Memory& memory_;
    uint16_t segment_;
    uint16_t offset_;
    bool extended_;
    uint8_t attributes_;
};

// Turns the drive byte and the 11 name bytes into a path such as "C:NAME.EXT". `path` is set only
// on success, but `last_name_` is set even when the result is false, and callers that ignore the
// result call this for that effect.
bool FcbFiles::path_of(const Block& block, uint16_t name_field, bool wildcards, std::string& path) {
    uint8_t drive = block.byte(fcb::field::drive);
    // Drive 0 means the current drive; 1 and up are A: and up, so 3 becomes index 2, "C:".
    drive = drive == 0 ? drives_.current_drive() : static_cast<uint8_t>(drive - 1);
    const FcbName name = block.name(name_field);
    // The index is capped at 25 so that the prefix is a letter even for a drive byte out of range:
    // 40 gives "Z:". The drive is checked after this, so the name is recorded for a missing drive
    // too.
    last_name_ = std::string(1, static_cast<char>('A' + std::min<uint8_t>(drive, 25))) + ':' +
                 fcb_to_text(name);
    if (!drives_.has_drive(drive)) return false;
    // Each field is name bytes, then blanks only: a blank inside one, or a
    // byte no 8.3 name holds, names no file.
    const auto field_ok = [&](size_t first, size_t width) {
        bool blank = false;
        for (size_t i = first; i < first + width; ++i) {
            const char c = name[i];
            // Once a blank is seen, only blanks may follow: "AB      " passes, "AB C    " does
            // not. An all-blank field passes here, which allows a name without an extension; the
            // test of `name[0]` below refuses an empty name.
            if (c == ' ') {
                blank = true;
            } else if (blank || !(text::is_name_char(c) || (wildcards && c == '?'))) {
                return false;
            }
        }
        return true;
    };
    if (!field_ok(0, 8) || !field_ok(8, 3) || name[0] == ' ') return false;
    path = last_name_;
    return true;
}

// Gives the entry for the id in the FCB, or null when the id is 0 or unknown. The pointer goes
// into `open_`, so it must not be kept across an open or a close.
FcbFiles::OpenFcb* FcbFiles::find(const Block& block) {
    const uint32_t id = block.dword(id_field);
    const auto open = std::find_if(open_.begin(), open_.end(),
                                   [&](const OpenFcb& entry) { return entry.id == id; });
    return id == 0 || open == open_.end() ? nullptr : &*open;
}

DosResult<std::unique_ptr<DriveFile>> FcbFiles::open_file(const std::string& path, uint8_t asked,
                                                          bool make) {
    // A hidden or system file is there only for an extended FCB that asks
    // for it, as for a search; a directory never opens.
    const DosResult<uint8_t> attributes = drives_.get_attributes(path.c_str());
    if (attributes) {
        // The mask leaves the hidden and system bits the file has and the caller did not ask for:
        // a hidden file with `asked` 0 leaves the hidden bit, and access is denied. This holds for
        // creating over an existing file as well.
        if ((*attributes & attribute::directory) != 0 ||
            (*attributes & hidden_or_system & ~asked) != 0)
            return dos_failure(dos_error::access_denied);
    } else if (!make) {
        return failure_of(attributes);
    }
    DosResult<std::unique_ptr<DriveFile>> file =
        make ? drives_.create_file(path.c_str(), false)
             : drives_.open_file(path.c_str(), file_access::read_write);
    // A read-only file cannot be expected to open for writing, so it is tried again for reading
    // alone. `attributes` holds a value here, because a failed lookup without `make` has already
    // returned.
    if (!file && !make && (*attributes & attribute::read_only) != 0)
        file = drives_.open_file(path.c_str(), file_access::read);
    return file;
}

// Shared by open and create. The FCB is filled in only after every step that can fail, so a failed
// call leaves its fields as they were.
uint8_t FcbFiles::open_as(GuestAddress fcb_address, uint16_t owner, bool make) {
    const Block block(memory_, fcb_address);
    std::string path;
    if (!path_of(block, fcb::field::name, false, path) || open_.size() >= max_open)
        return fcb::failed;
    DosResult<std::unique_ptr<DriveFile>> file = open_file(path, block.attributes(), make);
    if (!file) return fcb::failed;
    // A file made through an extended FCB takes its attributes, as far as
    // the folder keeps them.
    constexpr uint8_t file_attributes =
        attribute::read_only | hidden_or_system | attribute::archive;
    if (make && (block.attributes() & file_attributes) != 0)
        (void)drives_.set_attributes(path.c_str(), block.attributes() & file_attributes);
    // Seeking to the end gives the size; the second seek goes back to the start. If either fails,
    // the file is closed as `file` goes out of scope and no entry is made.
    const DosResult<uint32_t> size = (*file)->seek(2, 0);
    const DosResult<std::pair<uint16_t, uint16_t>> stamp = (*file)->time();
    if (!size || !(*file)->seek(0, 0)) return fcb::failed;

    // An id of 0 means "not open" to `find` and `close`, so the counter skips it when it wraps.
    if (next_id_ == 0) next_id_ = 1;
    const uint32_t id = next_id_++;
    open_.push_back({id, owner, std::move(*file)});
    // The drive actually used replaces a 0 for the current drive, so a later change of the current
    // drive does not send this FCB elsewhere.
    block.set_byte(fcb::field::drive, static_cast<uint8_t>(last_name_[0] - 'A' + 1));
    block.set_word(fcb::field::current_block, 0);
    // The record size goes back to the default at every open, so a program wanting another size
    // must set it afterwards. The current record within the block and the random record are not
    // touched.
    block.set_word(fcb::field::record_size, fcb::default_record_size);
    block.set_dword(fcb::field::file_size, *size);
    block.set_word(fcb::field::time, stamp ? stamp->first : 0);
    block.set_word(fcb::field::date, stamp ? stamp->second : 0);
    block.set_dword(id_field, id);
    block.set_dword(id_field + 4, 0);
    return fcb::done;
}

uint8_t FcbFiles::open(GuestAddress fcb_address, uint16_t owner) {
    return open_as(fcb_address, owner, false);
}

uint8_t FcbFiles::create(GuestAddress fcb_address, uint16_t owner) {
    return open_as(fcb_address, owner, true);
}

uint8_t FcbFiles::close(GuestAddress fcb_address) {
    const Block block(memory_, fcb_address);
    std::string path;
    // Called only to set `last_name_`; the file to close is found by its id, whatever the name now
    // says.
    path_of(block, fcb::field::name, false, path);
    const uint32_t id = block.dword(id_field);
    const auto open = std::find_if(open_.begin(), open_.end(),
                                   [&](const OpenFcb& entry) { return entry.id == id; });
    if (id == 0 || open == open_.end()) return fcb::failed;
    open_.erase(open);
    return fcb::done;
}

// Erasing an entry destroys the `DriveFile` it owns. FCBs in guest memory are not changed; their
// ids just no longer match anything.
void FcbFiles::close_owned_by(uint16_t owner) {
    std::erase_if(open_, [&](const OpenFcb& entry) { return entry.owner == owner; });
}

namespace {

// `bytes` between the file and `data`, at most 64 KiB less a byte in one
// call of the file; gives how many moved.
uint32_t move_bytes(DriveFile& file, uint8_t* data, uint32_t bytes, bool write) {
    uint32_t done = 0;
    while (done < bytes) {
        // The file takes a 16-bit count, so a full 65536 bytes go as 65535 and then 1.
        const auto piece = static_cast<uint16_t>(std::min<uint32_t>(bytes - done, 0xFFFF));
        const DosResult<uint16_t> moved =
            write ? file.write(data + done, piece) : file.read(data + done, piece);
        if (!moved) break;
        done += *moved;
        // A short piece means the end of the file or a full disk, so no further piece is tried. An
        // error likewise ends the loop, and the bytes moved before it still count.
        if (*moved < piece) break;
    }
    return done;
}

}  // namespace

FcbBlockResult FcbFiles::transfer(const Block& block, GuestAddress area, uint32_t number,
                                  uint16_t count, bool write) {
    std::string path;
    path_of(block, fcb::field::name, false, path);
    OpenFcb* open = find(block);
    const uint16_t size = block.record_size();
    if (open == nullptr) return {fcb::end_of_file, 0};
    // Only whole records that fit before the transfer area's segment ends.
    const uint32_t room = 0x10000u - area.offset;
    const uint32_t bytes = uint32_t{size} * count;
    if (bytes > room) return {fcb::transfer_wraps, 0};
    // Computed in 64 bits, since a 32-bit record number times the record size can overflow. The
    // check against `largest_position` then makes the cast to a signed 32-bit seek offset
    // lossless.
    const uint64_t position = uint64_t{number} * size;
    if (position + bytes > largest_position) return {fcb::end_of_file, 0};
    if (!open->file->seek(0, static_cast<int32_t>(position))) return {fcb::end_of_file, 0};
    uint8_t* data = memory_.at(area.segment, area.offset);
    const uint32_t done = move_bytes(*open->file, data, bytes, write);
    if (write && bytes == 0) {
        // A block write of no records sets the file's size to the position.
        if (!open->file->write(data, 0)) return {fcb::end_of_file, 0};
        block.set_dword(fcb::field::file_size, static_cast<uint32_t>(position));
        return {fcb::done, 0};
    }
    if (!write) return finish_read(data, done, bytes, size);
    // The size in the FCB only grows here, and by the bytes really written, even if the last
    // record was cut short. The record count returned covers whole records only.
    const uint32_t end = static_cast<uint32_t>(position) + done;
    if (end > block.dword(fcb::field::file_size)) block.set_dword(fcb::field::file_size, end);
    return {done < bytes ? fcb::end_of_file : fcb::done, static_cast<uint16_t>(done / size)};
}

// Sorts a read into complete, ended on a record boundary, or ended inside a record. With records
// of 128 bytes, 384 asked and 300 read, two are whole and 44 bytes belong to a third; bytes 300 to
// 383 become zeros and three records are reported.
FcbBlockResult FcbFiles::finish_read(uint8_t* data, uint32_t done, uint32_t bytes, uint16_t size) {
    transfer_written_ = done;
    const auto records = static_cast<uint16_t>(done / size);
    if (done == bytes) return {fcb::done, records};
    if (done % size == 0) return {fcb::end_of_file, records};
    // The last record read in part: the rest of it zeros.
    const uint32_t partial_end = (done / size + 1) * size;
    std::fill(data + done, data + partial_end, uint8_t{0});
    transfer_written_ = partial_end;
    return {fcb::partial_record, static_cast<uint16_t>(records + 1)};
}

uint8_t FcbFiles::sequential(GuestAddress fcb_address, GuestAddress area, bool write) {
    const Block block(memory_, fcb_address);
    const uint32_t number = block.current_record();
    const FcbBlockResult result = transfer(block, area, number, 1, write);
    // The position moves on only if a record counted, which includes a partial one read but not
    // one written in part; a failed call can be repeated at the same record.
    if (result.records > 0) block.set_current_record(number + 1);
    return result.al;
}

uint8_t FcbFiles::read_sequential(GuestAddress fcb_address, GuestAddress area) {
    return sequential(fcb_address, area, false);
}

uint8_t FcbFiles::write_sequential(GuestAddress fcb_address, GuestAddress area) {
    return sequential(fcb_address, area, true);
}

uint8_t FcbFiles::random(GuestAddress fcb_address, GuestAddress area, bool write) {
    const Block block(memory_, fcb_address);
    const uint32_t number = block.random_record();
    // The current record is set to the random one and not moved past it, so a sequential call
    // after this starts with the same record. The random record itself stays as it was.
    block.set_current_record(number);
    return transfer(block, area, number, 1, write).al;
}

uint8_t FcbFiles::read_random(GuestAddress fcb_address, GuestAddress area) {
    return random(fcb_address, area, false);
}

uint8_t FcbFiles::write_random(GuestAddress fcb_address, GuestAddress area) {
    return random(fcb_address, area, true);
}

FcbBlockResult FcbFiles::block_transfer(GuestAddress fcb_address, GuestAddress area, uint16_t count,
                                        bool write) {
    const Block block(memory_, fcb_address);
    const uint32_t number = block.random_record();
    const FcbBlockResult result = transfer(block, area, number, count, write);
    // Both positions move past the records that counted: from 10, three whole records and a
    // partial one read leave them at 14.
    block.set_random_record(number + result.records);
    block.set_current_record(number + result.records);
    return result;
}

FcbBlockResult FcbFiles::read_block(GuestAddress fcb_address, GuestAddress area, uint16_t count) {
    // Zero records are refused for reading only; `write_block` passes them on, because there they
    // set the file's size.
    if (count == 0) return {fcb::end_of_file, 0};
    return block_transfer(fcb_address, area, count, false);
}

FcbBlockResult FcbFiles::write_block(GuestAddress fcb_address, GuestAddress area, uint16_t count) {
    return block_transfer(fcb_address, area, count, true);
}

uint8_t FcbFiles::file_size(GuestAddress fcb_address) {
    const Block block(memory_, fcb_address);
    std::string path;
    if (!path_of(block, fcb::field::name, false, path)) return fcb::failed;
    const DosResult<uint8_t> attributes = drives_.get_attributes(path.c_str());
    if (!attributes || (*attributes & attribute::directory) != 0 ||
        (*attributes & hidden_or_system & ~block.attributes()) != 0)
        return fcb::failed;
    DosResult<std::unique_ptr<DriveFile>> file = drives_.open_file(path.c_str(), file_access::read);
    if (!file) return fcb::failed;
    const DosResult<uint32_t> size = (*file)->seek(2, 0);
    if (!size) return fcb::failed;
    // Rounded up, so a partly filled last record counts: 300 bytes in records of 128 give (300 +
    // 127) / 128 = 3. The sum is 64-bit so that a size near 4 GiB does not overflow.
    const uint16_t record = block.word(fcb::field::record_size) == 0
                                ? fcb::default_record_size
                                : block.word(fcb::field::record_size);
    block.set_random_record(static_cast<uint32_t>((uint64_t{*size} + record - 1) / record));
    return fcb::done;
}

void FcbFiles::set_random_record(GuestAddress fcb_address) {
    const Block block(memory_, fcb_address);
    // Copies the sequential position into the random field, so that random or block calls can go
    // on from there.
    block.set_random_record(block.current_record());
}

// Searches ---------------------------------------------------------------

void FcbFiles::write_found(const Block& block, GuestAddress area, const uint8_t* record_bytes) {
    // The cast away from const is only to build the view; the record is just read here.
    const FindRecord record(FarPtr{const_cast<uint8_t*>(record_bytes), 0});
    FcbName found;
    std::string text;
    for (uint16_t i = 0; i < FindRecord::name_size; ++i) {
        const auto c = static_cast<char>(record_bytes[FindRecord::name_offset + i]);
        if (c == 0) break;
        text += c;
    }
    if (!parse_fcb_name(text, false, found)) found.fill(' ');
    uint8_t out[fcb::extended_header + 1 + fcb::directory_entry_size] = {};
    uint16_t at = 0;
    // The result takes the same form as the searching FCB: an extended one gets the header with
    // its flag and attributes first, then in both cases the drive byte and the directory entry.
    if (block.extended()) {
        out[0] = fcb::extended_flag;
        out[fcb::extended_attributes] = block.attributes();
        at = fcb::extended_header;
    }
    out[at] = record.drive();
    fcb::write_directory_entry(out + at + 1, found, record.attribute(), record.time(),
                               record.date(), record.size());
    const auto length = static_cast<uint16_t>(at + 1 + fcb::directory_entry_size);
    for (uint16_t i = 0; i < length; ++i)
        memory_.set_byte(area.segment, static_cast<uint16_t>(area.offset + i), out[i]);
    transfer_written_ = length;
    // The state that find next goes on from, in the searching FCB.
    block.set_dword(fcb::field::search_state, record.search_id());
    block.set_dword(fcb::field::search_state + 4, record.position());
}

uint8_t FcbFiles::find_first(GuestAddress fcb_address, GuestAddress area) {
    const Block block(memory_, fcb_address);
    std::string path;
    if (!path_of(block, fcb::field::name, true, path)) return fcb::failed;
    // A search needs no open file: this record is local, and `write_found` saves what must outlive
    // the call in the FCB.
    uint8_t record[FindRecord::length] = {};
    if (!drives_.find_first(path.c_str(), block.attributes(), FarPtr{record, 0}))
        return fcb::failed;
    write_found(block, area, record);
    return fcb::done;
}

uint8_t FcbFiles::find_next(GuestAddress fcb_address, GuestAddress area) {
    const Block block(memory_, fcb_address);
    std::string path;
    // Called for the drive letter in `last_name_`, used below. The result is ignored, as the
    // search goes on from the saved state.
    path_of(block, fcb::field::name, true, path);
    uint8_t record_bytes[FindRecord::length] = {};
    FindRecord record(FarPtr{record_bytes, 0});
    const FcbName pattern = block.name(fcb::field::name);
    // The record of the earlier search is gone, so it is rebuilt from the FCB: pattern,
    // attributes, id, position and drive. The program must therefore leave the name and the saved
    // state alone between calls.
    for (uint16_t i = 0; i < pattern.size(); ++i)
        record_bytes[1 + i] = static_cast<uint8_t>(dos_upper(pattern[i]));
    record.set_search_attributes(block.attributes());
    record.set_search_id(block.dword(fcb::field::search_state));
    record.set_position(block.dword(fcb::field::search_state + 4));
    record.set_drive(static_cast<uint8_t>(last_name_[0] - 'A' + 1));
    if (!drives_.find_next(FarPtr{record_bytes, 0})) return fcb::failed;
    write_found(block, area, record_bytes);
    return fcb::done;
}

// Collects every match first, so that deleting or renaming does not disturb a running search. It
// gives false only for a bad path; no match gives true with an empty list.
bool FcbFiles::matches(const Block& block, std::string& drive_prefix, std::vector<Found>& found) {
    std::string path;
    if (!path_of(block, fcb::field::name, true, path)) return false;
    drive_prefix = path.substr(0, 2);
    uint8_t record_bytes[FindRecord::length] = {};
    const FarPtr record_at{record_bytes, 0};
    const FindRecord record(record_at);
    DosResult<> next = drives_.find_first(path.c_str(), block.attributes(), record_at);
    while (next) {
        FcbName name;
        if (parse_fcb_name(reinterpret_cast<const char*>(record_bytes + FindRecord::name_offset),
                           false, name))
            found.push_back({name, record.attribute()});
        next = drives_.find_next(record_at);
    }
    return true;
}

uint8_t FcbFiles::erase(GuestAddress fcb_address) {
    const Block block(memory_, fcb_address);
    std::string drive;
    std::vector<Found> found;
    if (!matches(block, drive, found)) return fcb::failed;
    size_t deleted = 0;
    for (const Found& entry : found) {
        if ((entry.attributes & attribute::directory) != 0) continue;
        if (drives_.delete_file((drive + fcb_to_text(entry.name)).c_str())) ++deleted;
    }
    // One deleted file is enough for success, even if others matched and could not be deleted.
    return deleted > 0 ? fcb::done : fcb::failed;
}

uint8_t FcbFiles::rename(GuestAddress fcb_address) {
    const Block block(memory_, fcb_address);
    std::string drive;
    std::vector<Found> found;
    if (!matches(block, drive, found) || found.empty()) return fcb::failed;
    const FcbName target = block.name(fcb::field::new_name);
    uint8_t al = fcb::done;
    for (const Found& entry : found) {
        if ((entry.attributes & attribute::directory) != 0) continue;
        FcbName renamed = fcb::rename_target(entry.name, target);
        for (char& c : renamed) c = dos_upper(c);
        FcbName checked;
        const std::string new_text = fcb_to_text(renamed);
        // The new name must be an 8.3 name as it stands, blanks only at the
        // end of each field.
        if (!parse_fcb_name(new_text, false, checked) || checked != renamed ||
            !drives_.rename_file((drive + fcb_to_text(entry.name)).c_str(),
                                 (drive + new_text).c_str()))
            al = fcb::failed;
    }
    return al;
}

}  // namespace platform::emulated
