// SPDX-License-Identifier: GPL-2.0-or-later
// The FCB services of INT 21h for programs on the CPU: the FCB at DS:DX and
// the transfer area handed to the machine's FCB files, AL (and CX for the
// block transfers) put back as DOS gives them; parse file name (29h).
#include "platform/emulated/kernel/dos_runner.hpp"
#include "platform/emulated/kernel/fcb.hpp"
#include "platform/emulated/kernel/machine.hpp"

namespace platform::emulated {

namespace {

// A name of the FCB service of each function, for the trace.
const char* fcb_service_name(uint8_t function) {
    switch (function) {
        case 0x0F:
            return "fcb_open";
        case 0x10:
            return "fcb_close";
        case 0x11:
            return "fcb_find_first";
        case 0x12:
            return "fcb_find_next";
        case 0x13:
            return "fcb_delete";
        case 0x14:
            return "fcb_read_sequential";
        case 0x15:
            return "fcb_write_sequential";
        case 0x16:
            return "fcb_create";
        case 0x17:
            return "fcb_rename";
        case 0x21:
            return "fcb_read_random";
        case 0x22:
            return "fcb_write_random";
        case 0x23:
            return "fcb_file_size";
        case 0x24:
            return "fcb_set_random_record";
        case 0x27:
            return "fcb_read_block";
        case 0x28:
            return "fcb_write_block";
        default:
            return nullptr;
    }
}

// The longest text parse file name reads: leading blanks, a drive and a
// name with its extension fit many times over.
constexpr uint16_t parse_text_limit = 128;

}  // namespace

// Serves INT 21h by AH and returns false, with the registers untouched, when AH is neither 29h nor
// a function with a name in fcb_service_name. That table is therefore the gate: a new FCB function
// needs an entry there as well as a case in the switch, or it is turned away before the switch is
// reached.
bool DosRunner::fcb_service(CpuRegisters& registers) {
    const uint8_t function = registers.ah();
    // 29h takes text at DS:SI and an FCB at ES:DI, so it must branch off before DS:DX is read as
    // the FCB's address.
    if (function == 0x29) {
        parse_file_name(registers);
        return true;
    }
    const char* service = fcb_service_name(function);
    if (service == nullptr) return false;
    FcbFiles& files = machine_.fcb_files();
    const GuestAddress block{registers.ds, registers.dx()};
    GuestAddress area{};
    machine_.memory().contains(machine_.current_process().transfer_address, area.segment,
                               area.offset);
    const uint16_t owner = machine_.current_process().psp_segment;
    // Kept before the block transfers replace CX, so that the trace can show the records asked for
    // beside the records moved.
    const uint16_t count = registers.cx();
    // Starts as the caller's AL, because 24h gives no result: its case leaves this alone and the
    // set_al below puts the same value back.
    uint8_t al = registers.al();
    std::string extra;
    switch (function) {
        case 0x0F:
            al = files.open(block, owner);
            break;
        case 0x10:
            al = files.close(block);
            break;
        case 0x11:
            al = files.find_first(block, area);
            break;
        case 0x12:
            al = files.find_next(block, area);
            break;
        case 0x13:
            al = files.erase(block);
            break;
        case 0x14:
            al = files.read_sequential(block, area);
            break;
        case 0x15:
            al = files.write_sequential(block, area);
            break;
        case 0x16:
            al = files.create(block, owner);
            break;
        case 0x17:
            al = files.rename(block);
            break;
        case 0x21:
            al = files.read_random(block, area);
            break;
        case 0x22:
            al = files.write_random(block, area);
            break;
        case 0x23:
            al = files.file_size(block);
            break;
        case 0x24:
            files.set_random_record(block);
            break;
        case 0x27:
        // The block transfers answer in two registers. CX becomes the number of records moved:
        // with 10 asked for and 3 moved, the program finds CX = 3 and the reason in AL.
        case 0x28: {
            const FcbBlockResult result = function == 0x27 ? files.read_block(block, area, count)
                                                           : files.write_block(block, area, count);
            al = result.al;
            registers.set_cx(result.records);
            extra = " CX=" + Trace::hex16(result.records);
            break;
        }
        default:
            break;
    }
    registers.set_al(al);
    // Reported for every function served, with a fixed length from the FCB's start, whether or not
    // this call changed the block.
    wrote_in_segment(block.segment, block.offset, FcbFiles::written_span);
    // The length comes from what the service itself put into the transfer area, not from CX or a
    // record size; a call that put nothing there reports nothing.
    const uint32_t written = files.take_transfer_written();
    if (written != 0) wrote_in_segment(area.segment, area.offset, written);
    Trace& trace = machine_.trace();
    if (trace.on()) {
        // Only the two digits of the function are kept from hex8, so a block read starts with
        // "21.27 fcb_read_block".
        std::string line = "21." + Trace::hex8(function).substr(0, 2) + ' ' + service + ' ' +
                           Trace::quote(files.last_name().c_str());
        if (function == 0x27 || function == 0x28) line += " records=" + Trace::hex16(count);
        line += function == 0x24 ? std::string(" -> done") : " -> AL=" + Trace::hex8(al) + extra;
        trace.line(line);
    }
    return true;
}

// Works on copies: the text and the start of the FCB are read out of the program's memory, parsed
// there, and the FCB bytes, AL and SI are put back afterwards.
void DosRunner::parse_file_name(CpuRegisters& registers) {
    Memory& memory = machine_.memory();
    uint8_t text[parse_text_limit];
    // Offsets are cut to 16 bits, so text near the end of the segment goes on at its start: with
    // SI = FFF0h, byte 16 comes from offset 0.
    for (uint16_t i = 0; i < parse_text_limit; ++i)
        text[i] = memory.byte(registers.ds, static_cast<uint16_t>(registers.si() + i));
    // The drive byte, 8 bytes of name and 3 of extension. They are read first because the options
    // can tell the parser to leave a field as it is, and all 12 are written back.
    uint8_t block[12];
    for (uint16_t i = 0; i < sizeof block; ++i)
        block[i] = memory.byte(registers.es, static_cast<uint16_t>(registers.di() + i));
    // One bit for each drive, bit 0 for A: with A and C present the mask is 5.
    uint32_t drives = 0;
    for (uint8_t drive = 0; drive < 26; ++drive) {
        if (machine_.drives().has_drive(drive)) drives |= 1u << drive;
    }
    // Read before set_al puts the result over it; the trace needs the options too.
    const uint8_t options = registers.al();
    const fcb::ParseResult result = fcb::parse_file_name(text, sizeof text, options, block, drives);
    for (uint16_t i = 0; i < sizeof block; ++i)
        memory.set_byte(registers.es, static_cast<uint16_t>(registers.di() + i), block[i]);
    wrote_in_segment(registers.es, registers.di(), sizeof block);
    registers.set_al(result.al);
    // Only SI moves past the parsed text. The upper half of ESI is kept, and the sum wraps within
    // 16 bits: SI = FFFEh with 5 bytes used gives 0003h.
    registers.esi =
        (registers.esi & 0xFFFF0000u) | static_cast<uint16_t>(registers.si() + result.used);
    Trace& trace = machine_.trace();
    if (trace.on()) {
        const std::string taken(reinterpret_cast<const char*>(text), result.used);
        trace.line("21.29 parse_file_name " + Trace::quote(taken.c_str()) +
                   " options=" + Trace::hex8(options) + " -> AL=" + Trace::hex8(result.al));
    }
}

}  // namespace platform::emulated
