// SPDX-License-Identifier: GPL-2.0-or-later
// INT 21h, drives, directories and searches: the current drive and
// directory, free space, making, removing, deleting and renaming, the
// attributes, the disk transfer area and the searches that fill it, full
// paths.
#include <cstring>

#include "platform/emulated/kernel/machine.hpp"
#include "service.hpp"

namespace platform::emulated {

namespace {

// Each handler takes its arguments from call.in, asks the machine to do the work and puts its
// answer into call.out. The table at the end ties the handlers to their AH numbers, and the
// dispatcher turns a failed result into the carry and an error code in AX. The current process's
// transfer address is state shared between calls: one service sets it, and the searches use it to
// find where their record lies. Handlers that write to program memory also call
// forget_code_in_segment for the bytes they touched.
constexpr uint8_t last_drive = 26;
// What 4Eh and 4Fh write into the disk transfer area.
constexpr uint32_t find_record_size = 0x2B;
// Counts the terminating zero, so the longest path that fits has 127 characters.
constexpr size_t full_path_room = 128;

DosResult<> select_drive(ServiceCall& call) {
    if (call.note.on()) call.note.add(' ' + Trace::hex8(call.in.dl()));
    call.machine.drives().select_drive(call.in.dl());
    // AL is 26 whatever drive DL named; the outcome of the selection is not reported.
    call.out.set_al(last_drive);
    return served();
}

DosResult<> current_drive(ServiceCall& call) {
    call.out.set_al(call.machine.drive_in_use(call.note));
    return served();
}

DosResult<> set_transfer_address(ServiceCall& call) {
    const FarPtr area = call.memory().far(call.in.ds, call.in.dx());
    if (call.note.on()) call.note.add(' ' + call.machine.describe(area));
    call.machine.current_process().transfer_address = area;
    return served();
}

DosResult<> get_transfer_address(ServiceCall& call) {
    const FarPtr area = call.machine.current_process().transfer_address;
    if (call.note.on()) call.note.add(" -> " + call.machine.describe(area));
    uint16_t segment = 0;
    uint16_t offset = 0;
    // Turns the stored far pointer back into a segment and an offset. Both start at zero, so they
    // have a defined value even if contains() does not set them.
    call.memory().contains(area, segment, offset);
    call.out.es = segment;
    call.out.set_bx(offset);
    return served();
}

// An unknown drive answers AX=FFFFh, without the carry.
DosResult<> get_free_space(ServiceCall& call) {
    const DosResult<DiskSpace> space = call.machine.free_space(call.in.dl(), call.note);
    if (!space) {
        call.note.add(" -> AX=FFFFh");
        call.out.set_ax(0xFFFF);
        // Served, not failed: a failure would make the dispatcher set the carry and put an error
        // code over the FFFFh in AX.
        return served();
    }
    call.out.set_ax(space->sectors_per_cluster);
    call.out.set_bx(space->free_clusters);
    call.out.set_cx(space->bytes_per_sector);
    call.out.set_dx(space->total_clusters);
    return served();
}

DosResult<> make_directory(ServiceCall& call) {
    return call.machine.make_directory_at(call.path().c_str(), call.note);
}

DosResult<> remove_directory(ServiceCall& call) {
    return call.machine.remove_directory_at(call.path().c_str(), call.note);
}

DosResult<> change_directory(ServiceCall& call) {
    return call.machine.change_directory_at(call.path().c_str(), call.note);
}

DosResult<> delete_file(ServiceCall& call) {
    return call.machine.delete_at(call.path().c_str(), call.note);
}

// As far as the host folder keeps them: read-only as the owner's write bit,
// hidden, system and archive beside the file.
DosResult<> set_attributes(ServiceCall& call) {
    return call.machine.set_attributes_at(call.path().c_str(), call.in.cl(), call.note);
}

DosResult<> get_attributes(ServiceCall& call) {
    const DosResult<uint8_t> attributes =
        call.machine.attributes_of(call.path().c_str(), call.note);
    if (!attributes) return failure_of(attributes);
    // The byte is widened to the whole register, so attributes 21h give CX=0021h and AX=0021h.
    call.out.set_cx(*attributes);
    call.out.set_ax(*attributes);
    return served();
}

// Chosen by AL. Any other AL has no row here, so the dispatcher falls back to the handler of row
// 43h, invalid_function.
constexpr Service attribute_services[] = {
    {0x00, "get_attributes", get_attributes},
    {0x01, "set_attributes", set_attributes},
};

// The directory of drive DL (0: the current one) at DS:SI, without the
// drive and the first backslash.
DosResult<> get_current_directory(ServiceCall& call) {
    const DosResult<std::string> directory =
        call.machine.current_directory(call.in.dl(), call.note);
    if (!directory) return failure_of(directory);
    // One more than the text, so the loop copies the terminating zero too; the root, an empty
    // string, still writes one byte. The cast to 16 bits makes the offset wrap inside the segment:
    // with SI=FFFFh the second byte goes to offset 0.
    const size_t length = directory->size() + 1;
    for (size_t i = 0; i < length; ++i)
        call.memory().set_byte(call.in.ds, static_cast<uint16_t>(call.in.si() + i),
                               static_cast<uint8_t>(directory->c_str()[i]));
    call.forget_code_in_segment(call.in.ds, call.in.si(), static_cast<uint32_t>(length));
    call.out.set_ax(0x0100);
    return served();
}

// The record the search wrote into the disk transfer area.
DosResult<> searched(ServiceCall& call, const DosResult<>& found) {
    uint16_t segment = 0;
    uint16_t offset = 0;
    if (call.memory().contains(call.machine.current_process().transfer_address, segment, offset))
        call.forget_code_in_segment(segment, offset, find_record_size);
    if (found) call.out.set_ax(0);
    return found;
}

DosResult<> find_first(ServiceCall& call) {
    return searched(call, call.machine.search_first(call.path().c_str(), call.in.cl(), call.note));
}

DosResult<> find_next(ServiceCall& call) {
    return searched(call, call.machine.search_next(call.note));
}

DosResult<> rename_file(ServiceCall& call) {
    // The new name comes from ES:DI, the old one from call.path().
    const std::string to = call.string_at(call.in.es, call.in.di());
    return call.machine.rename_at(call.path().c_str(), to.c_str(), call.note);
}

// The full path of DS:SI into the 128 bytes at ES:DI.
DosResult<> full_path(ServiceCall& call) {
    const DosResult<std::string> name =
        call.machine.true_name(call.string_at(call.in.ds, call.in.si()).c_str(), call.note);
    if (!name) return failure_of(name);
    // Checked before the first write, so a path that is too long leaves the caller's buffer
    // untouched. 127 characters and the zero fill the 128 bytes exactly; 128 characters fail.
    if (name->size() >= full_path_room) return dos_failure(dos_error::path_not_found);
    for (size_t i = 0; i <= name->size(); ++i)
        call.memory().set_byte(call.in.es, static_cast<uint16_t>(call.in.di() + i),
                               static_cast<uint8_t>(name->c_str()[i]));
    call.forget_code_in_segment(call.in.es, call.in.di(), full_path_room);
    return served();
}

// Rows must stay in ascending order of number, since find_service looks them up with a binary
// search. Rows marked Report::value leave the carry as it was on success; the others clear it.
constexpr Service services[] = {
    {0x0E, "select_drive", select_drive, Report::value},
    {0x19, "current_drive", current_drive, Report::value},
    {0x1A, "set_transfer_address", set_transfer_address, Report::value},
    {0x2F, "get_transfer_address", get_transfer_address, Report::value},
    {0x36, "get_free_space", get_free_space, Report::value},
    {0x39, "make_directory", make_directory},
    {0x3A, "remove_directory", remove_directory},
    {0x3B, "change_directory", change_directory},
    {0x41, "delete_file", delete_file},
    {0x43, "attributes", invalid_function, Report::carry, attribute_services},
    {0x47, "get_current_directory", get_current_directory},
    {0x4E, "find_first", find_first},
    {0x4F, "find_next", find_next},
    {0x56, "rename_file", rename_file},
    {0x60, "full_path", full_path},
};

}  // namespace

Services dos_directory_services() {
    return services;
}

}  // namespace platform::emulated
