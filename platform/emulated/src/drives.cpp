/*
 * Carries out DOS calls that name files, directories or drives. A path goes through resolve, which
 * picks the drive and applies its current directory, then mostly through file_name, and the
 * drive's DriveFolder does the work. find_first stores the sorted matches as a search and writes
 * the first into the caller's record along with the search's id and next position; find_next goes
 * on from that record, so the program must hand it back intact. Failures leave a DOS error code,
 * in `error` or in the ExecTarget.
 */
#include "platform/emulated/drives.hpp"

#include <algorithm>

namespace platform::emulated {

namespace {

// The search state in the first 21 bytes of a find record.
namespace state {
// The fields follow each other without gaps: the pattern fills bytes 1 to 11, the id 13 to 16 and
// the position 17 to 20. find_next reads what write_record put here, so both depend on the same
// offsets.
constexpr uint16_t drive = 0;  // drive number, 1 = A
constexpr uint16_t pattern = 1;
constexpr uint16_t attributes = 12;
constexpr uint16_t search_id = 13;
constexpr uint16_t position = 17;
}  // namespace state

constexpr uint8_t selectable = attribute::hidden | attribute::system | attribute::directory;
// Eight characters, a dot, three more and the closing zero.
constexpr size_t record_name_size = 13;

// Ordinary files always; hidden, system files and directories only when the
// mask names them; never a volume label.
bool selected(const FolderEntry& entry, uint8_t mask) {
    if ((entry.attributes & attribute::volume_label) != 0) return false;
    // Each special attribute of the entry must be in the mask: a hidden directory is left out when
    // the mask names directories alone. Read-only and the like are not in `selectable` and exclude
    // nothing.
    return (entry.attributes & selectable & ~mask) == 0;
}

void put_word(FarPtr p, uint16_t offset, uint16_t value) {
    far_set(far_add(p, offset), static_cast<uint8_t>(value));
    far_set(far_add(p, static_cast<uint16_t>(offset + 1)), static_cast<uint8_t>(value >> 8));
}

void put_dword(FarPtr p, uint16_t offset, uint32_t value) {
    put_word(p, offset, static_cast<uint16_t>(value));
    put_word(p, static_cast<uint16_t>(offset + 2), static_cast<uint16_t>(value >> 16));
}

uint32_t get_dword(FarPtr p, uint16_t offset) {
    uint32_t value = 0;
    // Runs i from 3 down to 0, so the highest byte goes in first: 78 56 34 12 in memory gives
    // 0x12345678.
    for (uint16_t i = 4; i-- > 0;)
        value = value << 8 | far_get(far_add(p, static_cast<uint16_t>(offset + i)));
    return value;
}

// "." and ".." first, as a directory lists them, then by name.
bool listed_before(const FolderEntry& a, const FolderEntry& b) {
    const bool a_dot = a.name[0] == '.';
    const bool b_dot = b.name[0] == '.';
    if (a_dot != b_dot) return a_dot;
    return a.name < b.name;
}

// "." and ".." of a subdirectory, with the directory's own date and time
// for both, as DOS writes them when it makes the directory.
void add_dot_entries(DriveFolder& folder, const DosDirectory& directory,
                     std::vector<FolderEntry>& listed) {
    FolderEntry own;
    uint16_t error = 0;
    // The directory must have at least one component, as both this and back() need a last one;
    // find_first calls here only below the root.
    const DosDirectory parent(directory.begin(), directory.end() - 1);
    // If the directory cannot be looked up, the dot entries are still listed, with zero date and
    // time.
    if (!folder.find(parent, directory.back(), own, error)) own = {};
    for (const char* name : {".", ".."})
        listed.push_back({name, attribute::directory, own.time, own.date, 0});
}

}  // namespace

// The built-in drive is placed first, so a mount on its letter takes that letter over; among
// mounts of one letter the last wins. Mounts without a folder or with a letter outside A to Z are
// skipped.
Drives::Drives(const std::vector<DriveMount>& mounts) : builtin_(std::make_shared<MemoryDrive>()) {
    drives_[builtin_drive].folder = builtin_;
    for (const DriveMount& mount : mounts) {
        const char letter = dos_upper(mount.letter);
        if (letter < 'A' || letter > 'Z' || mount.folder == nullptr) continue;
        drives_[letter - 'A'].folder = mount.folder;
    }
}

// A drive that does not exist leaves the current one as it is, and no error is given.
void Drives::select_drive(uint8_t drive) {
    if (has_drive(drive)) current_drive_ = drive;
}

void Drives::add_builtin_file(const std::string& name, uint32_t size) {
    builtin_->add_file(name, size);
}

bool Drives::resolve(const char* path, DosPath& resolved, uint16_t& error) const {
    const uint8_t drive = path_drive(path, current_drive_);
    // Tested before the drive's current directory is used below.
    if (!has_drive(drive)) {
        error = dos_error::path_not_found;
        return false;
    }
    return resolve_dos_path(path, current_drive_, drives_[drive].current, resolved, error);
}

bool Drives::file_name(const DosPath& path, std::string& name, uint16_t& error) {
    // A name with no canonical form cannot belong to a file, so it is reported as not found.
    if (canonical_dos_name(path.name, name)) return true;
    error = dos_error::file_not_found;
    return false;
}

bool Drives::find_first(const char* pattern, uint8_t attributes, FarPtr dta, uint16_t& error) {
    DosPath path;
    if (!resolve(pattern, path, error)) return false;
    FcbName fcb;
    if (path.name.empty() || !parse_fcb_name(path.name, true, fcb)) {
        error = dos_error::file_not_found;
        return false;
    }
    // Read afresh for every search: what the host changed since shows.
    std::vector<FolderEntry> listed;
    if (!drives_[path.drive].folder->list_matching(path.directory, fcb, listed, error))
        return false;
    // The dot entries join before the loop below, so the mask and the pattern apply to them as
    // well; without the directory bit in the mask they drop out.
    if (!path.directory.empty())
        add_dot_entries(*drives_[path.drive].folder, path.directory, listed);
    std::vector<FolderEntry> matches;
    for (FolderEntry& entry : listed) {
        FcbName name;
        if (selected(entry, attributes) && parse_fcb_name(entry.name, false, name) &&
            fcb_matches(fcb, name))
            matches.push_back(std::move(entry));
    }
    if (matches.empty()) {
        error = dos_error::no_more_files;
        return false;
    }
    std::sort(matches.begin(), matches.end(), listed_before);
    // write_record erases the search when the first match is also the last, so `search` must not
    // be used after that call.
    const Search& search = open_search(std::move(matches));
    // Written here only: find_next leaves this byte as it finds it.
    far_set(far_add(dta, state::drive), static_cast<uint8_t>(path.drive + 1));
    write_record(dta, fcb, attributes, search, 0);
    return true;
}

bool Drives::find_next(FarPtr dta, uint16_t& error) {
    // Set in advance, as each way to fail below means the same to the program.
    error = dos_error::no_more_files;
    const uint32_t id = get_dword(dta, state::search_id);
    const auto search = std::find_if(searches_.begin(), searches_.end(),
                                     [&](const Search& s) { return s.id == id; });
    // open_search gives out no id 0, so a zeroed record is turned down. An unknown id belongs to a
    // search that has ended or was pushed out by newer ones.
    if (id == 0 || search == searches_.end()) return false;
    const uint32_t position = get_dword(dta, state::position);
    // The position comes from the program's memory and may hold anything, so it is checked before
    // it serves as an index.
    if (position >= search->entries.size()) {
        searches_.erase(search);
        return false;
    }
    FcbName fcb;
    // Read only for write_record to put back; the matching was done in find_first.
    for (uint16_t i = 0; i < fcb.size(); ++i)
        fcb[i] =
            static_cast<char>(far_get(far_add(dta, static_cast<uint16_t>(state::pattern + i))));
    write_record(dta, fcb, far_get(far_add(dta, state::attributes)), *search, position);
    return true;
}

Drives::Search& Drives::open_search(std::vector<FolderEntry> entries) {
    // Programs may drop a search half way without telling, so the list is bounded: the one least
    // recently used goes, and its next find_next reports no more files.
    if (searches_.size() >= max_open_searches) {
        searches_.erase(std::min_element(
            searches_.begin(), searches_.end(),
            [](const Search& a, const Search& b) { return a.last_use < b.last_use; }));
    }
    // Zero stands for no search in find_next, so the counter passes over it.
    if (next_search_id_ == 0) next_search_id_ = 1;
    searches_.push_back({next_search_id_++, 0, std::move(entries)});
    return searches_.back();
}

// Writes entry `position` of `search` and the state that continues after it.
void Drives::write_record(FarPtr dta, const FcbName& pattern, uint8_t attributes,
                          const Search& search, uint32_t position) {
    const FolderEntry& entry = search.entries[position];
    for (uint16_t i = 0; i < pattern.size(); ++i)
        far_set(far_add(dta, static_cast<uint16_t>(state::pattern + i)),
                static_cast<uint8_t>(pattern[i]));
    far_set(far_add(dta, state::attributes), attributes);
    put_dword(dta, state::search_id, search.id);
    // The record holds the entry to give next, not the one just written.
    put_dword(dta, state::position, position + 1);
    far_set(far_add(dta, find_record::attribute), entry.attributes);
    put_word(dta, find_record::time, entry.time);
    put_word(dta, find_record::date, entry.date);
    put_dword(dta, find_record::size, entry.size);
    for (uint16_t i = 0; i < record_name_size; ++i) {
        // The rest of the field is zeroed, so a short name leaves nothing of a longer one before
        // it.
        const char c = i < entry.name.size() ? entry.name[i] : '\0';
        far_set(far_add(dta, static_cast<uint16_t>(find_record::name + i)),
                static_cast<uint8_t>(c));
    }
    last_found_ = entry.name;

    // `search` and `entry` refer into searches_, so all that is needed from them is taken before
    // the erase. With three entries, position 2 is the last, as 2 + 1 >= 3.
    const uint32_t id = search.id;
    const bool last = position + 1 >= search.entries.size();
    for (auto it = searches_.begin(); it != searches_.end(); ++it) {
        if (it->id != id) continue;
        if (last) {
            searches_.erase(it);  // the next find next reports no more files
        } else {
            it->last_use = ++use_clock_;
        }
        // After an erase `it` is no longer valid, so the loop must not go round again.
        break;
    }
}

bool Drives::delete_file(const char* path, uint16_t& error) {
    DosPath resolved;
    std::string name;
    if (!resolve(path, resolved, error) || !file_name(resolved, name, error)) return false;
    return drives_[resolved.drive].folder->remove(resolved.directory, name, error);
}

bool Drives::rename_file(const char* old_path, const char* new_path, uint16_t& error) {
    DosPath from;
    std::string name;
    if (!resolve(old_path, from, error) || !file_name(from, name, error)) return false;
    // Compared before the new path is resolved, so another drive gives this error even if it does
    // not exist. A new path without a letter means the current drive, not the drive of the old
    // path.
    if (path_drive(new_path, current_drive_) != from.drive) {
        error = dos_error::not_same_device;
        return false;
    }
    DosPath to;
    std::string new_name;
    if (!resolve(new_path, to, error) || !file_name(to, new_name, error)) return false;
    return drives_[from.drive].folder->rename(from.directory, name, to.directory, new_name, error);
}

bool Drives::change_directory(const char* path, uint16_t& error) {
    DosPath resolved;
    if (!resolve(path, resolved, error) || !fold_into_directory(resolved, error)) return false;
    // The root has no entry in a parent and is accepted without a lookup. Otherwise the last
    // component is sought in the rest: for A\B\C, find looks for C in A\B.
    if (!resolved.directory.empty()) {
        DosDirectory parent = resolved.directory;
        const std::string last = parent.back();
        parent.pop_back();
        FolderEntry entry;
        uint16_t ignored = 0;
        if (!drives_[resolved.drive].folder->find(parent, last, entry, ignored) ||
            (entry.attributes & attribute::directory) == 0) {
            error = dos_error::path_not_found;
            return false;
        }
    }
    // Only this drive's directory changes; the current drive stays, even if the path names
    // another.
    drives_[resolved.drive].current = resolved.directory;
    return true;
}

bool Drives::current_directory(uint8_t drive, std::string& directory, uint16_t& error) const {
    // Drive 0 means the current one, 1 is A. The result has no drive letter and no leading
    // backslash: components A and B give A\B, and the root gives an empty string.
    const uint8_t index = drive == 0 ? current_drive_ : static_cast<uint8_t>(drive - 1);
    if (!has_drive(index)) {
        error = dos_error::invalid_drive;
        return false;
    }
    directory.clear();
    for (const std::string& component : drives_[index].current) {
        if (!directory.empty()) directory += '\\';
        directory += component;
    }
    return true;
}

bool Drives::free_space(uint8_t drive, DiskSpace& space, uint16_t& error) {
    const uint8_t index = drive == 0 ? current_drive_ : static_cast<uint8_t>(drive - 1);
    // A folder that cannot tell its space is reported like a missing drive.
    if (!has_drive(index) || !drives_[index].folder->free_space(space)) {
        error = dos_error::invalid_drive;
        return false;
    }
    return true;
}

// The kind is set only once all checks have passed; on an early return it keeps its initial value
// and `error` says why.
ExecTarget Drives::resolve_program(const char* path) {
    ExecTarget target;
    DosPath resolved;
    std::string name;
    if (!resolve(path, resolved, target.error) || !file_name(resolved, name, target.error))
        return target;
    DriveFolder& folder = *drives_[resolved.drive].folder;
    // Compared by folder, not by letter, since a mount may have taken the built-in drive's place.
    // The name is passed on without being looked up among the drive's files.
    if (&folder == builtin_.get()) {
        if (!resolved.directory.empty()) {
            target.error = dos_error::path_not_found;
            return target;
        }
        target.kind = ExecTarget::Kind::builtin;
        target.builtin_name = name;
        return target;
    }
    FolderEntry entry;
    if (!folder.find(resolved.directory, name, entry, target.error)) return target;
    if ((entry.attributes & attribute::directory) != 0) {
        target.error = dos_error::access_denied;
        return target;
    }
    target.host_path = folder.host_path(resolved.directory, name);
    // The folder has the entry but no host file behind it, so there is nothing to run.
    if (target.host_path.empty()) {
        target.error = dos_error::file_not_found;
        return target;
    }
    target.kind = ExecTarget::Kind::host_file;
    return target;
}

std::string Drives::current_host_directory() const {
    const Drive& drive = drives_[current_drive_];
    if (drive.folder == nullptr) return {};
    // The empty name asks for the directory itself.
    return drive.folder->host_path(drive.current, "");
}

}  // namespace platform::emulated
