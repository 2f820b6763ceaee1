// SPDX-License-Identifier: GPL-2.0-or-later
// INT 21h, files and handles: create, open, close, read, write, seek, IOCTL
// (44h, its sub-functions in ioctl_services.cpp), duplicates and file times.
#include "platform/emulated/kernel/machine.hpp"
#include "service.hpp"

namespace platform::emulated {

namespace {

// 6Ch's actions (DL): what to do when the file is there, and when it is not.
constexpr uint8_t open_if_there = 0x01;
constexpr uint8_t replace_if_there = 0x02;
constexpr uint8_t create_if_not_there = 0x10;
// What 6Ch did (CX).
constexpr uint16_t opened = 1;
constexpr uint16_t created = 2;
constexpr uint16_t replaced = 3;

DosResult<> disk_reset(ServiceCall&) {
    return served();
}

DosResult<> create_file(ServiceCall& call) {
    return call.ax(call.machine.create_handle(call.path().c_str(), call.in.cl(), false, call.note));
}

DosResult<> create_new_file(ServiceCall& call) {
    return call.ax(call.machine.create_handle(call.path().c_str(), call.in.cl(), true, call.note));
}

DosResult<> open_file(ServiceCall& call) {
    return call.ax(call.machine.open_handle(call.path().c_str(), call.in.al(), call.note));
}

DosResult<> close_file(ServiceCall& call) {
    return call.machine.close_handle(call.in.bx(), call.note);
}

// Past 1 MiB the buffer goes on at the start of memory.
DosResult<> read_file(ServiceCall& call) {
    uint8_t* buffer = call.bytes(call.in.ds, call.in.dx());
    const DosResult<uint16_t> done =
        call.machine.read_handle(call.in.bx(), buffer, call.in.cx(), call.note);
    call.forget_code(call.in.ds, call.in.dx(), call.in.cx());
    return call.ax(done);
}

DosResult<> write_file(ServiceCall& call) {
    const uint8_t* data = call.bytes(call.in.ds, call.in.dx());
    return call.ax(call.machine.write_handle(call.in.bx(), data, call.in.cx(), call.note));
}

// CX:DX from the origin in AL; the new position in DX:AX.
DosResult<> seek_file(ServiceCall& call) {
    const auto offset = static_cast<int32_t>(uint32_t{call.in.cx()} << 16 | call.in.dx());
    const DosResult<uint32_t> position =
        call.machine.seek_handle(call.in.bx(), call.in.al(), offset, call.note);
    if (!position) return failure_of(position);
    call.out.set_ax(static_cast<uint16_t>(*position));
    call.out.set_dx(static_cast<uint16_t>(*position >> 16));
    return served();
}

DosResult<> duplicate_handle(ServiceCall& call) {
    return call.ax(call.machine.duplicate_handle(call.in.bx(), call.note));
}

DosResult<> force_duplicate(ServiceCall& call) {
    return call.machine.force_duplicate(call.in.bx(), call.in.cx(), call.note);
}

DosResult<> file_time(ServiceCall& call) {
    const auto stamp = call.machine.handle_time(call.in.bx(), call.note);
    if (!stamp) return failure_of(stamp);
    call.out.set_cx(stamp->first);
    call.out.set_dx(stamp->second);
    return served();
}

DosResult<> set_file_time(ServiceCall& call) {
    return call.machine.set_handle_time(call.in.bx(), call.in.cx(), call.in.dx(), call.note);
}

constexpr Service file_times[] = {
    {0x00, "file_time", file_time},
    {0x01, "set_file_time", set_file_time},
};

// BX handles (20 to 255) for the process.
DosResult<> set_handle_count(ServiceCall& call) {
    return call.machine.set_handle_count(call.in.bx(), call.note);
}

// Commits: there is nothing to flush.
DosResult<> nothing_to_do(ServiceCall&) {
    return served();
}

// The handle, and in CX what was done, for the actions in DL on the file
// at DS:SI (opened with BL's mode, created with CL's attributes).
DosResult<uint16_t> open_as_asked(ServiceCall& call, const std::string& name, uint16_t& done) {
    Machine& machine = call.machine;
    const uint8_t action = call.in.dl();
    const bool exists = machine.attributes_of(name.c_str()).has_value();
    if (exists && (action & 0x0F) == open_if_there) {
        done = opened;
        return machine.open_handle(name.c_str(), call.in.bl(), call.note);
    }
    if (exists && (action & 0x0F) == replace_if_there) {
        done = replaced;
        return machine.create_handle(name.c_str(), call.in.cl(), false, call.note);
    }
    if (!exists && (action & 0xF0) == create_if_not_there) {
        done = created;
        return machine.create_handle(name.c_str(), call.in.cl(), true, call.note);
    }
    return dos_failure(exists ? dos_error::file_exists : dos_error::file_not_found);
}

DosResult<> extended_open(ServiceCall& call) {
    uint16_t done = 0;
    const DosResult<uint16_t> handle =
        open_as_asked(call, call.string_at(call.in.ds, call.in.si()), done);
    if (handle) call.out.set_cx(done);
    return call.ax(handle);
}

const Service services[] = {
    {0x0D, "disk_reset", disk_reset, Report::value},
    {0x3C, "create_file", create_file},
    {0x3D, "open_file", open_file},
    {0x3E, "close_file", close_file},
    {0x3F, "read_file", read_file},
    {0x40, "write_file", write_file},
    {0x42, "seek_file", seek_file},
    {0x44, "ioctl", invalid_function, Report::carry, ioctl_services()},
    {0x45, "duplicate_handle", duplicate_handle},
    {0x46, "force_duplicate", force_duplicate},
    {0x57, "file_times", invalid_function, Report::carry, file_times},
    {0x5B, "create_new_file", create_new_file},
    {0x67, "set_handle_count", set_handle_count},
    {0x68, "commit_file", nothing_to_do},
    {0x6A, "commit_file", nothing_to_do},
    {0x6C, "extended_open", extended_open},
};

}  // namespace

Services dos_file_services() {
    return services;
}

}  // namespace platform::emulated
