// SPDX-License-Identifier: GPL-2.0-or-later
// INT 21h, file control blocks: the FCB at DS:DX and the disk transfer area
// handed to the machine's FCB files, AL (and CX for the block transfers) put
// back as DOS gives them; parse file name (29h). None reports through the
// carry.
#include "platform/emulated/kernel/fcb.hpp"
#include "platform/emulated/kernel/machine.hpp"
#include "service.hpp"

namespace platform::emulated {

namespace {

// The longest text parse file name reads: leading blanks, a drive and a
// name with its extension fit many times over.
constexpr uint16_t parse_text_limit = 128;

// What an FCB service works on: the block, the transfer area, the process.
struct FcbCall {
    FcbFiles& files;
    GuestAddress block;
    GuestAddress area;
    uint16_t owner;
};

FcbCall fcb_call(ServiceCall& call) {
    Machine& machine = call.machine;
    GuestAddress area{};
    machine.memory().contains(machine.current_process().transfer_address, area.segment,
                              area.offset);
    return {machine.fcb_files(),
            {call.in.ds, call.in.dx()},
            area,
            machine.current_process().psp_segment};
}

// AL into the registers, the FCB and what the transfer area took written,
// and the line: the file's name, then `result`.
DosResult<> answer(ServiceCall& call, const FcbCall& fcb, uint8_t al, const std::string& result) {
    call.out.set_al(al);
    call.forget_code_in_segment(fcb.block.segment, fcb.block.offset, FcbFiles::written_span);
    const uint32_t written = fcb.files.take_transfer_written();
    if (written != 0) call.forget_code_in_segment(fcb.area.segment, fcb.area.offset, written);
    if (call.note.on()) call.note.add(' ' + Trace::quote(fcb.files.last_name().c_str()) + result);
    return served();
}

DosResult<> answer_al(ServiceCall& call, const FcbCall& fcb, uint8_t al) {
    return answer(call, fcb, al, call.note.on() ? " -> AL=" + Trace::hex8(al) : std::string());
}

DosResult<> fcb_open(ServiceCall& call) {
    const FcbCall fcb = fcb_call(call);
    return answer_al(call, fcb, fcb.files.open(fcb.block, fcb.owner));
}

DosResult<> fcb_close(ServiceCall& call) {
    const FcbCall fcb = fcb_call(call);
    return answer_al(call, fcb, fcb.files.close(fcb.block));
}

DosResult<> fcb_find_first(ServiceCall& call) {
    const FcbCall fcb = fcb_call(call);
    return answer_al(call, fcb, fcb.files.find_first(fcb.block, fcb.area));
}

DosResult<> fcb_find_next(ServiceCall& call) {
    const FcbCall fcb = fcb_call(call);
    return answer_al(call, fcb, fcb.files.find_next(fcb.block, fcb.area));
}

DosResult<> fcb_delete(ServiceCall& call) {
    const FcbCall fcb = fcb_call(call);
    return answer_al(call, fcb, fcb.files.erase(fcb.block));
}

DosResult<> fcb_read_sequential(ServiceCall& call) {
    const FcbCall fcb = fcb_call(call);
    return answer_al(call, fcb, fcb.files.read_sequential(fcb.block, fcb.area));
}

DosResult<> fcb_write_sequential(ServiceCall& call) {
    const FcbCall fcb = fcb_call(call);
    return answer_al(call, fcb, fcb.files.write_sequential(fcb.block, fcb.area));
}

DosResult<> fcb_create(ServiceCall& call) {
    const FcbCall fcb = fcb_call(call);
    return answer_al(call, fcb, fcb.files.create(fcb.block, fcb.owner));
}

DosResult<> fcb_rename(ServiceCall& call) {
    const FcbCall fcb = fcb_call(call);
    return answer_al(call, fcb, fcb.files.rename(fcb.block));
}

DosResult<> fcb_read_random(ServiceCall& call) {
    const FcbCall fcb = fcb_call(call);
    return answer_al(call, fcb, fcb.files.read_random(fcb.block, fcb.area));
}

DosResult<> fcb_write_random(ServiceCall& call) {
    const FcbCall fcb = fcb_call(call);
    return answer_al(call, fcb, fcb.files.write_random(fcb.block, fcb.area));
}

DosResult<> fcb_file_size(ServiceCall& call) {
    const FcbCall fcb = fcb_call(call);
    return answer_al(call, fcb, fcb.files.file_size(fcb.block));
}

// AL stays as it came.
DosResult<> fcb_set_random_record(ServiceCall& call) {
    const FcbCall fcb = fcb_call(call);
    fcb.files.set_random_record(fcb.block);
    return answer(call, fcb, call.in.al(), " -> done");
}

// CX records at most; CX the records done.
DosResult<> block_transfer(ServiceCall& call, const FcbCall& fcb, const FcbBlockResult& result) {
    call.out.set_cx(result.records);
    return answer(call, fcb, result.al,
                  call.note.on() ? " records=" + Trace::hex16(call.in.cx()) +
                                       " -> AL=" + Trace::hex8(result.al) +
                                       " CX=" + Trace::hex16(result.records)
                                 : std::string());
}

DosResult<> fcb_read_block(ServiceCall& call) {
    const FcbCall fcb = fcb_call(call);
    return block_transfer(call, fcb, fcb.files.read_block(fcb.block, fcb.area, call.in.cx()));
}

DosResult<> fcb_write_block(ServiceCall& call) {
    const FcbCall fcb = fcb_call(call);
    return block_transfer(call, fcb, fcb.files.write_block(fcb.block, fcb.area, call.in.cx()));
}

// The drives there are, as a mask: bit 0 for A:.
uint32_t drive_mask(Machine& machine) {
    uint32_t drives = 0;
    for (uint8_t drive = 0; drive < 26; ++drive) {
        if (machine.drives().has_drive(drive)) drives |= 1u << drive;
    }
    return drives;
}

// The text at DS:SI into the FCB at ES:DI, as AL's options say; SI past
// what was taken.
DosResult<> parse_file_name(ServiceCall& call) {
    Memory& memory = call.memory();
    uint8_t text[parse_text_limit];
    for (uint16_t i = 0; i < parse_text_limit; ++i)
        text[i] = memory.byte(call.in.ds, static_cast<uint16_t>(call.in.si() + i));
    uint8_t block[12];
    for (uint16_t i = 0; i < sizeof block; ++i)
        block[i] = memory.byte(call.in.es, static_cast<uint16_t>(call.in.di() + i));
    const fcb::ParseResult result =
        fcb::parse_file_name(text, sizeof text, call.in.al(), block, drive_mask(call.machine));
    for (uint16_t i = 0; i < sizeof block; ++i)
        memory.set_byte(call.in.es, static_cast<uint16_t>(call.in.di() + i), block[i]);
    call.forget_code_in_segment(call.in.es, call.in.di(), sizeof block);
    call.out.set_al(result.al);
    call.out.esi = (call.in.esi & 0xFFFF0000u) | static_cast<uint16_t>(call.in.si() + result.used);
    if (call.note.on())
        call.note.add(
            ' ' + Trace::quote(std::string(reinterpret_cast<char*>(text), result.used).c_str()) +
            " options=" + Trace::hex8(call.in.al()) + " -> AL=" + Trace::hex8(result.al));
    return served();
}

constexpr Service services[] = {
    {0x0F, "fcb_open", fcb_open, Report::value},
    {0x10, "fcb_close", fcb_close, Report::value},
    {0x11, "fcb_find_first", fcb_find_first, Report::value},
    {0x12, "fcb_find_next", fcb_find_next, Report::value},
    {0x13, "fcb_delete", fcb_delete, Report::value},
    {0x14, "fcb_read_sequential", fcb_read_sequential, Report::value},
    {0x15, "fcb_write_sequential", fcb_write_sequential, Report::value},
    {0x16, "fcb_create", fcb_create, Report::value},
    {0x17, "fcb_rename", fcb_rename, Report::value},
    {0x21, "fcb_read_random", fcb_read_random, Report::value},
    {0x22, "fcb_write_random", fcb_write_random, Report::value},
    {0x23, "fcb_file_size", fcb_file_size, Report::value},
    {0x24, "fcb_set_random_record", fcb_set_random_record, Report::value},
    {0x27, "fcb_read_block", fcb_read_block, Report::value},
    {0x28, "fcb_write_block", fcb_write_block, Report::value},
    {0x29, "parse_file_name", parse_file_name, Report::value},
};

}  // namespace

Services dos_fcb_services() {
    return services;
}

}  // namespace platform::emulated
