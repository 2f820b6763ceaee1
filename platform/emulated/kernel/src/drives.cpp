// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/emulated/kernel/drives.hpp"

#include <algorithm>

namespace platform::emulated {

namespace {

// Turns DOS paths into a drive, a directory and a name, and passes the work to the folder mounted
// as that drive. The path calls begin with resolve, which refuses a drive that is not there, so
// the code behind it uses the folder pointer without a test. find_first takes a listing once and
// keeps it in searches_; the caller's record holds only the search's id and the next position,
// from which find_next goes on. Deleting and renaming look back at these searches, and at the one
// that ended last, to learn which host spelling the program was shown.
constexpr uint8_t selectable = attribute::hidden | attribute::system | attribute::directory;

// Ordinary files always; hidden, system files and directories only when the
// mask names them; never a volume label.
bool selected(uint8_t entry_attributes, uint8_t mask) {
    if ((entry_attributes & attribute::volume_label) != 0) return false;
    // Read-only and archive are outside `selectable` and so never exclude a file. A hidden system
    // file, 0x06, under a mask of 0x02 leaves 0x04 and is refused.
    return (entry_attributes & selectable & ~mask) == 0;
}

// A subdirectory's own entry in its parent, for the date and time of its
// "." and ".."; DOS writes both with the time the directory was made.
FolderEntry own_entry(DriveFolder& folder, const DosDirectory& directory) {
    // The directory must not be empty, as the root has no last component to take off; find_first
    // asks for the dots only below the root.
    const DosDirectory parent(directory.begin(), directory.end() - 1);
    // If the lookup fails, a default entry stands in, so the search still shows the dots.
    return folder.find(parent, directory.back()).value_or(FolderEntry{});
}

// "." and ".." of a subdirectory, which come before every name, when the
// search takes them.
void add_directory_entries(Listing& listing, const FcbName& pattern, uint8_t mask,
                           DriveFolder& folder, const DosDirectory& directory) {
    if (!selected(attribute::directory, mask)) return;
    std::vector<ListedEntry> dots;
    for (std::string_view name : {".", ".."}) {
        FcbName form;
        if (!parse_fcb_name(name, false, form) || !fcb_matches(pattern, form)) continue;
        ListedEntry entry{};
        std::copy(name.begin(), name.end(), entry.name);
        entry.attributes = attribute::directory;
        dots.push_back(entry);
    }
    // Returns before the folder is asked for the directory's own entry, which a pattern that takes
    // neither dot does not need.
    if (dots.empty()) return;
    const FolderEntry own = own_entry(folder, directory);
    for (ListedEntry& entry : dots) {
        entry.time = own.time;
        entry.date = own.date;
    }
    listing.entries.insert(listing.entries.begin(), dots.begin(), dots.end());
}

}  // namespace

std::string directory_text(const DosDirectory& directory) {
    // No backslash in front or behind, and the root is empty text: GAMES and SAVE give GAMES\SAVE.
    // The limit max_directory_text is compared with this form, without the drive letter.
    std::string text;
    for (const std::string& component : directory) {
        if (!text.empty()) text += '\\';
        text += component;
    }
    return text;
}

Drives::Drives(const std::vector<DriveMount>& mounts) : builtin_(std::make_shared<MemoryDrive>()) {
    // Set before the mounts, so a mount with the same letter takes its place. Of two mounts with
    // one letter the later wins; one with no folder or a letter outside A to Z is skipped.
    drives_[builtin_drive].folder = builtin_;
    for (const DriveMount& mount : mounts) {
        const char letter = dos_upper(mount.letter);
        if (letter < 'A' || letter > 'Z' || mount.folder == nullptr) continue;
        drives_[letter - 'A'].folder = mount.folder;
    }
}

void Drives::select_drive(uint8_t drive) {
    // An unknown drive changes nothing and is not reported.
    if (has_drive(drive)) current_drive_ = drive;
}

void Drives::add_builtin_file(const std::string& name, uint32_t size) {
    builtin_->add_file(name, size);
}

DosResult<DosPath> Drives::resolve(const char* path) const {
    // The drive has to be known first, because a relative path starts from that drive's own
    // current directory, not from that of the current drive.
    const uint8_t drive = path_drive(path, current_drive_);
    if (!has_drive(drive)) return dos_failure(dos_error::path_not_found);
    return resolve_dos_path(path, current_drive_, drives_[drive].current);
}

DosResult<std::string> Drives::file_name(const DosPath& path) {
    std::string name;
    // Callers that create or remove directories, or create files, turn this error into path not
    // found; the others pass it on as it is.
    if (!canonical_dos_name(path.name, name)) return dos_failure(dos_error::file_not_found);
    return name;
}

DosResult<> Drives::find_first(const char* pattern, uint8_t attributes, FarPtr dta) {
    const DosResult<DosPath> resolved = resolve(pattern);
    if (!resolved) return failure_of(resolved);
    const DosPath& path = *resolved;
    FcbName fcb;
    if (path.name.empty() || !parse_fcb_name(path.name, true, fcb))
        return dos_failure(dos_error::file_not_found);
    // The volume label alone, as DOS 3 and later search for it: a host
    // folder has none, so nothing is found (never an ordinary file).
    if (attributes == attribute::volume_label) return dos_failure(dos_error::no_more_files);
    // Read afresh for every search: what the host changed since shows. The
    // folder gives the matches in name order.
    DosResult<Listing> matching = drives_[path.drive].folder->list_matching(path.directory, fcb);
    if (!matching) return failure_of(matching);
    Listing& listing = *matching;
    std::erase_if(listing.entries, [&](const ListedEntry& entry) {
        return !selected(entry.attributes, attributes);
    });
    // The root has no "." and "..". They come in after the attribute filter, as
    // add_directory_entries tests the mask itself, and before the search opens, since positions
    // count them.
    if (!path.directory.empty())
        add_directory_entries(listing, fcb, attributes, *drives_[path.drive].folder,
                              path.directory);
    if (listing.entries.empty()) return dos_failure(dos_error::no_more_files);
    Search& search = open_search(path.drive, path.directory, std::move(listing));
    // Stored counting from 1, so C is 3. write_record leaves the drive alone, and later finds in
    // the same record keep it.
    FindRecord(dta).set_drive(static_cast<uint8_t>(path.drive + 1));
    write_record(dta, fcb, attributes, search, 0);
    return {};
}

DosResult<> Drives::find_next(FarPtr dta) {
    const FindRecord record(dta);
    const uint32_t id = record.search_id();
    // The record lies in the program's memory and carries the state. A program that puts back an
    // older copy goes on from that copy's position, as long as the search is still open.
    const auto search = std::find_if(searches_.begin(), searches_.end(),
                                     [&](const Search& s) { return s.id == id; });
    // open_search never hands out id 0, so a zeroed record belongs to no search.
    if (id == 0 || search == searches_.end()) return dos_failure(dos_error::no_more_files);
    const uint32_t position = record.position();
    // With three entries the third find stores position 3, and the call after it ends the search
    // here. The test also keeps a position changed by the program from reading beyond the listing.
    if (position >= search->listing.entries.size()) {
        end_search(search);
        return dos_failure(dos_error::no_more_files);
    }
    FcbName fcb;
    // Only carried over for write_record, which puts it back; the matching was done when the
    // search began.
    for (uint16_t i = 0; i < fcb.size(); ++i)
        fcb[i] = static_cast<char>(far_get(far_add(record.pattern(), i)));
    write_record(dta, fcb, record.search_attributes(), *search, position);
    return {};
}

Drives::Search& Drives::open_search(uint8_t drive, const DosDirectory& directory, Listing listing) {
    // Programs need not finish a search, so when the table is full the one used longest ago makes
    // room. A later find next on it gets no more files.
    if (searches_.size() >= max_open_searches) {
        searches_.erase(std::min_element(
            searches_.begin(), searches_.end(),
            [](const Search& a, const Search& b) { return a.last_use < b.last_use; }));
    }
    // Skips 0 when the counter wraps, as find_next takes 0 for no search.
    if (next_search_id_ == 0) next_search_id_ = 1;
    searches_.push_back({next_search_id_++, 0, drive, directory, std::move(listing), 0});
    // The reference holds only until searches_ changes again.
    return searches_.back();
}

// Writes entry `position` of `search` and the state that continues after it.
// The search stays open after its last entry, so that the file just found
// can still be told apart from its case twins; the next find next ends it.
void Drives::write_record(FarPtr dta, const FcbName& pattern, uint8_t attributes, Search& search,
                          uint32_t position) {
    // `position` must lie inside the listing: find_first has ruled out an empty one, and find_next
    // has compared the position with the size.
    const ListedEntry& entry = search.listing.entries[position];
    FindRecord record(dta);
    for (uint16_t i = 0; i < pattern.size(); ++i)
        far_set(far_add(record.pattern(), i), static_cast<uint8_t>(pattern[i]));
    record.set_search_attributes(attributes);
    record.set_search_id(search.id);
    record.set_position(position + 1);
    record.set_attribute(entry.attributes);
    record.set_time(entry.time);
    record.set_date(entry.date);
    record.set_size(entry.size);
    for (uint16_t i = 0; i < FindRecord::name_size; ++i) {
        const char c = i < ListedEntry::name_size ? entry.name[i] : '\0';
        far_set(far_add(record.name(), i), static_cast<uint8_t>(c));
    }
    last_found_ = entry.dos_name();
    // Counts from 1, so 0 means that no entry was shown yet; the entry last shown is at shown - 1.
    search.shown = position + 1;
    // A rising number, not a time: it picks the search to drop when the table is full and the
    // latest one in spelling_found.
    search.last_use = ++use_clock_;
}

void Drives::end_search(std::vector<Search>::iterator search) {
    // Keeps the last entry shown, so that a program which deletes a file after its search has run
    // out still gets the spelling it saw. This must come before the erase, which destroys the
    // listing; the iterator is dead afterwards.
    if (search->shown > 0) {
        const ListedEntry& last = search->listing.entries[search->shown - 1];
        ended_ = {search->drive, std::move(search->directory), std::string(last.dos_name()),
                  search->listing.host_name(last)};
    }
    searches_.erase(search);
}

std::string Drives::spelling_found(uint8_t drive, const DosDirectory& directory,
                                   const std::string& name) const {
    // Looks for the search that most recently showed this very name in this directory. Open
    // searches go first, then the one remembered in ended_; empty text says that no search singled
    // out a spelling.
    const Search* latest = nullptr;
    for (const Search& search : searches_) {
        if (search.drive != drive || search.shown == 0) continue;
        if (search.listing.entries[search.shown - 1].dos_name() != name) continue;
        if (search.directory != directory) continue;
        if (latest == nullptr || search.last_use > latest->last_use) latest = &search;
    }
    if (latest != nullptr)
        return latest->listing.host_name(latest->listing.entries[latest->shown - 1]);
    if (ended_.drive == drive && ended_.name == name && ended_.directory == directory)
        return ended_.host_name;
    return {};
}

DosResult<> Drives::delete_file(const char* path) {
    const DosResult<DosPath> resolved = resolve(path);
    if (!resolved) return failure_of(resolved);
    const DosResult<std::string> name = file_name(*resolved);
    if (!name) return failure_of(name);
    return drives_[resolved->drive].folder->remove(
        resolved->directory, *name, spelling_found(resolved->drive, resolved->directory, *name));
}

DosResult<> Drives::rename_file(const char* old_path, const char* new_path) {
    const DosResult<DosPath> from = resolve(old_path);
    if (!from) return failure_of(from);
    const DosResult<std::string> name = file_name(*from);
    if (!name) return failure_of(name);
    // Compared before the new path is resolved, so another drive gives not same device even if
    // that drive does not exist. Past this point both directories belong to one folder.
    if (path_drive(new_path, current_drive_) != from->drive)
        return dos_failure(dos_error::not_same_device);
    const DosResult<DosPath> to = resolve(new_path);
    if (!to) return failure_of(to);
    const DosResult<std::string> new_name = file_name(*to);
    if (!new_name) return failure_of(new_name);
    if (names_device(*new_name)) return dos_failure(dos_error::access_denied);
    // The current directory of the drive, or one it lies in, keeps its name.
    const DosDirectory& current = drives_[from->drive].current;
    DosDirectory named = from->directory;
    named.push_back(*name);
    // True when `named` is the start of the current path or all of it. In GAMES\SAVE, renaming
    // GAMES is refused, while GAMES\OLD may be renamed. The size test keeps std::equal inside
    // `current`.
    if (named.size() <= current.size() && std::equal(named.begin(), named.end(), current.begin()))
        return dos_failure(dos_error::access_denied);
    return drives_[from->drive].folder->rename(from->directory, *name,
                                               spelling_found(from->drive, from->directory, *name),
                                               to->directory, *new_name);
}

DosResult<> Drives::change_directory(const char* path) {
    DosResult<DosPath> resolved_path = resolve(path);
    if (!resolved_path) return failure_of(resolved_path);
    DosPath& resolved = *resolved_path;
    // From here the directory holds the whole target, its last component included.
    if (const DosResult<> folded = fold_into_directory(resolved); !folded) return folded;
    // DOS keeps no current directory that get current directory could not
    // give back in its 64 bytes.
    if (directory_text(resolved.directory).size() >= max_directory_text)
        return dos_failure(dos_error::path_not_found);
    // The root has no entry in a parent, so there is nothing to look up.
    if (!resolved.directory.empty()) {
        DosDirectory parent = resolved.directory;
        const std::string last = parent.back();
        parent.pop_back();
        const DosResult<FolderEntry> entry = drives_[resolved.drive].folder->find(parent, last);
        if (!entry || (entry->attributes & attribute::directory) == 0)
            return dos_failure(dos_error::path_not_found);
    }
    // Written only after every check, so a failed call leaves the old directory. Only the named
    // drive's directory changes; the current drive stays selected.
    drives_[resolved.drive].current = resolved.directory;
    return {};
}

DosResult<std::string> Drives::current_directory(uint8_t drive) const {
    // 0 stands for the current drive and 1 for A, unlike the index into drives_, where A is 0.
    const uint8_t index = drive == 0 ? current_drive_ : static_cast<uint8_t>(drive - 1);
    if (!has_drive(index)) return dos_failure(dos_error::invalid_drive);
    return directory_text(drives_[index].current);
}

DosResult<DiskSpace> Drives::free_space(uint8_t drive) {
    const uint8_t index = drive == 0 ? current_drive_ : static_cast<uint8_t>(drive - 1);
    if (!has_drive(index)) return dos_failure(dos_error::invalid_drive);
    const std::optional<DiskSpace> space = drives_[index].folder->free_space();
    // A folder that cannot tell its space is answered like a drive that does not exist.
    if (!space) return dos_failure(dos_error::invalid_drive);
    return *space;
}

ExecTarget Drives::resolve_program(const char* path) {
    ExecTarget target;
    const DosResult<DosPath> resolved_path = resolve(path);
    // and_then calls file_name only if the path resolved, so name_found carries the first error of
    // either step.
    const DosResult<std::string> name_found =
        resolved_path.and_then([](const DosPath& p) { return file_name(p); });
    if (!name_found) {
        target.error = name_found.error();
        return target;
    }
    const DosPath& resolved = *resolved_path;
    const std::string& name = *name_found;
    DriveFolder& folder = *drives_[resolved.drive].folder;
    // Compares the folder itself, not the drive letter. The name is returned without a look at
    // whether such a file was added; only the root can hold one.
    if (&folder == builtin_.get()) {
        if (!resolved.directory.empty()) {
            target.error = dos_error::path_not_found;
            return target;
        }
        target.kind = ExecTarget::Kind::builtin;
        target.builtin_name = name;
        return target;
    }
    DosResult<HostProgram> program = folder.open_program(resolved.directory, name);
    if (!program) {
        target.error = program.error();
        return target;
    }
    target.program = std::move(*program);
    target.host_path = folder.host_path(resolved.directory, name);
    target.dos_name = name;
    // Set last, once the program is open; the failing paths above return with `error` set and the
    // kind untouched.
    target.kind = ExecTarget::Kind::host_file;
    return target;
}

std::unique_ptr<HostHandle> Drives::open_current_directory() const {
    const Drive& drive = drives_[current_drive_];
    // The current drive may have no folder, and a folder may have no host directory to open, so
    // callers must expect null.
    if (drive.folder == nullptr) return nullptr;
    return drive.folder->open_working_directory(drive.current);
}

std::string Drives::current_host_directory() const {
    const Drive& drive = drives_[current_drive_];
    if (drive.folder == nullptr) return {};
    // The empty name asks for the path of the directory itself.
    return drive.folder->host_path(drive.current, "");
}

}  // namespace platform::emulated
