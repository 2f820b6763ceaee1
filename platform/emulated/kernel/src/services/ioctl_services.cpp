// SPDX-License-Identifier: GPL-2.0-or-later
// INT 21h 44h, IOCTL, as far as drives on host folders and the console have
// it: AL the sub-function.
#include "platform/emulated/kernel/machine.hpp"
#include "service.hpp"

namespace platform::emulated {

namespace {

constexpr uint16_t media_id_request = 0x0866;  // CH=08h (disk), CL=66h (get media ID)
constexpr uint16_t remote_bit = 0x8000;

DosResult<> device_information(ServiceCall& call) {
    const DosResult<uint16_t> information =
        call.machine.device_information(call.in.bx(), call.note);
    if (!information) return failure_of(information);
    call.out.set_dx(*information);
    call.out.set_ax(*information);
    return served();
}

DosResult<> set_device_information(ServiceCall& call) {
    return call.machine.set_device_information(call.in.bx(), call.in.dx(), call.note);
}

// The information word, whose bit 15 says remote: nothing is.
DosResult<> handle_remote(ServiceCall& call) {
    const DosResult<uint16_t> information =
        call.machine.device_information(call.in.bx(), call.note);
    if (!information) return failure_of(information);
    call.out.set_dx(static_cast<uint16_t>(*information & ~remote_bit));
    return served();
}

DosResult<> input_status(ServiceCall& call) {
    const DosResult<bool> ready = call.machine.input_ready(call.in.bx(), call.note);
    if (!ready) return failure_of(ready);
    call.out.set_al(*ready ? 0xFF : 0x00);
    return served();
}

DosResult<> output_status(ServiceCall& call) {
    const DosResult<> ready = call.machine.output_ready(call.in.bx(), call.note);
    if (ready) call.out.set_al(0xFF);
    return ready;
}

// A request that a host folder's drive or a device without IOCTL strings
// has no answer to: "invalid function" for what is there.
DosResult<> refuse_handle(ServiceCall& call) {
    call.note.add(" function=" + Trace::hex8(call.in.al()));
    return dos_failure(call.machine.handle_open(call.in.bx()) ? dos_error::invalid_function
                                                              : dos_error::invalid_handle);
}

DosResult<> refuse_drive(ServiceCall& call) {
    call.note.add(" function=" + Trace::hex8(call.in.al()));
    const DosResult<uint8_t> drive = call.machine.ioctl_drive(call.in.bl());
    return dos_failure(drive ? dos_error::invalid_function : drive.error());
}

DosResult<> drive_there(ServiceCall& call) {
    if (call.note.on())
        call.note.add(" function=" + Trace::hex8(call.in.al()) +
                      " drive=" + Trace::hex8(call.in.bl()));
    const DosResult<uint8_t> drive = call.machine.ioctl_drive(call.in.bl());
    return drive ? served() : failure_of(drive);
}

DosResult<> removable(ServiceCall& call) {
    const DosResult<> there = drive_there(call);
    if (there) call.out.set_ax(1);  // fixed, not removable
    return there;
}

DosResult<> remote(ServiceCall& call) {
    const DosResult<> there = drive_there(call);
    if (there) call.out.set_dx(0);  // local
    return there;
}

// One letter per drive.
DosResult<> logical_drive(ServiceCall& call) {
    const DosResult<> there = drive_there(call);
    if (there) call.out.set_al(0);
    return there;
}

// Sharing retries: nothing to retry here.
DosResult<> sharing_retry(ServiceCall& call) {
    if (call.note.on())
        call.note.add(" function=" + Trace::hex8(call.in.al()) +
                      " retries=" + Trace::hex16(call.in.dx()));
    return served();
}

// Info level 0, the serial number, the label and the file system's name, in
// the buffer at DS:DX (within its segment).
DosResult<> media_id(ServiceCall& call) {
    const DosResult<MediaId> id = call.machine.media_id(call.in.bl(), call.note);
    if (!id) return failure_of(id);
    uint8_t record[0x19] = {};
    for (int i = 0; i < 4; ++i) record[2 + i] = static_cast<uint8_t>(id->serial >> (8 * i));
    for (int i = 0; i < 11; ++i) record[6 + i] = static_cast<uint8_t>(id->label[i]);
    for (int i = 0; i < 8; ++i) record[0x11 + i] = static_cast<uint8_t>(id->file_system[i]);
    for (uint16_t i = 0; i < sizeof record; ++i)
        call.memory().set_byte(call.in.ds, static_cast<uint16_t>(call.in.dx() + i), record[i]);
    call.forget_code_in_segment(call.in.ds, call.in.dx(), sizeof record);
    return served();
}

// Of the generic requests only get media ID is there.
DosResult<> generic_request(ServiceCall& call) {
    if (call.in.cx() != media_id_request) return refuse_drive(call);
    call.line.rename("media_id");
    return media_id(call);
}

constexpr Service services[] = {
    {0x00, "device_information", device_information},
    {0x01, "set_device_information", set_device_information},
    {0x02, "ioctl", refuse_handle},
    {0x03, "ioctl", refuse_handle},
    {0x04, "ioctl", refuse_drive},
    {0x05, "ioctl", refuse_drive},
    {0x06, "input_status", input_status},
    {0x07, "output_status", output_status},
    {0x08, "ioctl", removable},
    {0x09, "ioctl", remote},
    {0x0A, "handle_remote", handle_remote},
    {0x0B, "ioctl", sharing_retry},
    {0x0C, "ioctl", refuse_handle},
    {0x0D, "ioctl", generic_request},
    {0x0E, "ioctl", logical_drive},
    {0x0F, "ioctl", logical_drive},
    {0x10, "ioctl", refuse_handle},
    {0x11, "ioctl", refuse_drive},
};

}  // namespace

Services ioctl_services() {
    return services;
}

}  // namespace platform::emulated
