// SPDX-License-Identifier: GPL-2.0-or-later
// INT 21h, country and system information: BREAK and the boot drive (33h),
// the InDOS flag (34h), the switch character (37h), country information
// (38h, 65h, 66h), and the calls that a single-user DOS without network (5Dh
// 0Ah, 5Eh, 5Fh) or long file names (71h) answers.
#include "platform/emulated/kernel/country.hpp"
#include "platform/emulated/kernel/machine.hpp"
#include "service.hpp"

namespace platform::emulated {

namespace {

constexpr uint16_t current_country = 0xFFFF;
constexpr uint16_t current_code_page = 0xFFFF;
constexpr uint16_t no_such_country = 2;  // DOS's error without NLSFUNC
constexpr uint8_t switch_character = '/';
constexpr uint8_t boot_drive_c = 3;
constexpr uint16_t dos_version = 0x0005;
// The longest string 65h 22h and A2h upper-case: a segment's worth.
constexpr uint32_t segment_bytes = 0x10000;
constexpr uint16_t no_long_names = 0x7100;

DosResult<> answer_dl(ServiceCall& call, uint8_t dl) {
    call.out.set_dl(dl);
    if (call.note.on()) call.note.add(" -> DL=" + Trace::hex8(dl));
    return served();
}

DosResult<> break_state(ServiceCall& call) {
    return answer_dl(call, call.machine.break_state() ? 1 : 0);
}

DosResult<> set_break(ServiceCall& call) {
    call.machine.set_break_state(call.in.dl() != 0);
    call.note.add(" -> done");
    return served();
}

// Get and set at once: the old state comes back in DL.
DosResult<> exchange_break(ServiceCall& call) {
    const bool was = call.machine.break_state();
    call.machine.set_break_state(call.in.dl() != 0);
    return answer_dl(call, was ? 1 : 0);
}

DosResult<> boot_drive(ServiceCall& call) {
    return answer_dl(call, boot_drive_c);
}

// The true version, 5.00, revision 0, not in the high memory area.
DosResult<> true_version(ServiceCall& call) {
    call.out.set_bx(dos_version);
    call.out.set_dx(0);
    call.note.add(" -> BX=0005h DX=0000h");
    return served();
}

// What DOS answers to a number that 33h and 37h do not have.
DosResult<> other_number(ServiceCall& call) {
    call.out.set_al(0xFF);
    call.note.add(" -> AL=FFh");
    return served();
}

constexpr Service break_services[] = {
    {0x00, "break_flag", break_state, Report::value},
    {0x01, "break_flag", set_break, Report::value},
    {0x02, "break_flag", exchange_break, Report::value},
    {0x05, "break_flag", boot_drive, Report::value},
    {0x06, "break_flag", true_version, Report::value},
};

DosResult<> in_dos_flag(ServiceCall& call) {
    call.out.es = country::data_segment;
    call.out.set_bx(country::place::in_dos_flag);
    if (call.note.on())
        call.note.add(" -> " + Trace::hex16(call.out.es) + ':' + Trace::hex16(call.out.bx()));
    return served();
}

DosResult<> get_switch_character(ServiceCall& call) {
    call.out.set_al(0);
    call.out.set_dl(switch_character);
    call.note.add(" -> AL=00h DL=" + Trace::hex8(switch_character));
    return served();
}

// Taken, and kept to '/', as DOS 5 and later do; 03h likewise.
DosResult<> set_switch_character(ServiceCall& call) {
    call.out.set_al(0);
    call.note.add(" -> AL=00h");
    return served();
}

// Devices are there in every directory.
DosResult<> device_availability(ServiceCall& call) {
    call.out.set_al(0);
    call.out.set_dl(0xFF);
    call.note.add(" -> AL=00h DL=FFh");
    return served();
}

constexpr Service switch_services[] = {
    {0x00, "switch_character", get_switch_character, Report::value},
    {0x01, "switch_character", set_switch_character, Report::value},
    {0x02, "switch_character", device_availability, Report::value},
    {0x03, "switch_character", set_switch_character, Report::value},
};

void put_bytes(ServiceCall& call, uint16_t segment, uint16_t offset, const uint8_t* bytes,
               uint16_t count) {
    for (uint16_t i = 0; i < count; ++i)
        call.memory().set_byte(segment, static_cast<uint16_t>(offset + i), bytes[i]);
    call.forget_code_in_segment(segment, offset, count);
}

// The country AL (FFh: BX) into DS:DX, or set as the current one (DX=FFFFh).
DosResult<> country_information(ServiceCall& call) {
    const uint16_t wanted = call.in.al() == 0xFF ? call.in.bx() : call.in.al();
    const bool set = call.in.dx() == 0xFFFF;
    if (call.note.on()) call.note.add(" country=" + Trace::hex16(wanted) + (set ? " set" : ""));
    if (wanted != 0 && wanted != country::united_states) return dos_failure(no_such_country);
    if (!set) {
        uint8_t record[country::info_size];
        country::write_info(record);
        put_bytes(call, call.in.ds, call.in.dx(), record, country::info_size);
    }
    call.out.set_ax(country::united_states);
    call.out.set_bx(country::united_states);
    call.note.add_after_carry(" BX=0001h");
    return served();
}

// 65h 01h: the whole record, as much of it as CX holds.
uint16_t extended_record(uint8_t* out, uint16_t room) {
    const uint16_t length = country::extended_size - 3;
    const uint16_t header[] = {length, country::united_states, country::code_page};
    for (size_t i = 0; i < 3; ++i) {
        out[1 + 2 * i] = static_cast<uint8_t>(header[i]);
        out[2 + 2 * i] = static_cast<uint8_t>(header[i] >> 8);
    }
    country::write_info(out + country::extended_header);
    return room < country::extended_size ? room : country::extended_size;
}

// 65h 02h-07h: a pointer to the table.
uint16_t table_pointer(uint8_t* out, uint16_t table) {
    out[1] = static_cast<uint8_t>(table);
    out[2] = static_cast<uint8_t>(table >> 8);
    out[3] = static_cast<uint8_t>(country::data_segment);
    out[4] = static_cast<uint8_t>(country::data_segment >> 8);
    return country::table_pointer_size;
}

// The information AL for country DX and code page BX into ES:DI, CX bytes
// at most.
DosResult<> extended_country_information(ServiceCall& call) {
    const uint8_t id = call.in.al();
    const uint16_t table = country::table_offset(id);
    if (id != 0x01 && table == 0) return dos_failure(dos_error::invalid_function);
    if ((call.in.dx() != current_country && call.in.dx() != country::united_states) ||
        (call.in.bx() != current_code_page && call.in.bx() != country::code_page))
        return dos_failure(no_such_country);
    if (call.in.cx() < country::table_pointer_size) return dos_failure(dos_error::invalid_function);
    uint8_t out[country::extended_size];
    out[0] = id;
    const uint16_t size =
        id == 0x01 ? extended_record(out, call.in.cx()) : table_pointer(out, table);
    put_bytes(call, call.in.es, call.in.di(), out, size);
    call.out.set_cx(size);
    if (call.note.on()) call.note.add_after_carry(" CX=" + Trace::hex16(size));
    return served();
}

DosResult<> capitalise_character(ServiceCall& call) {
    call.out.set_dl(country::upper(call.in.dl()));
    if (call.note.on()) call.note.add(" -> DL=" + Trace::hex8(call.out.dl()));
    return served();
}

// A count of bytes (21h), or up to the NUL (22h), within the segment.
DosResult<> capitalise_string(ServiceCall& call) {
    const bool counted = (call.in.al() & 0x7F) == 0x21;
    const uint32_t limit = counted ? call.in.cx() : segment_bytes;
    uint32_t done = 0;
    for (; done < limit; ++done) {
        const auto offset = static_cast<uint16_t>(call.in.dx() + done);
        const uint8_t c = call.memory().byte(call.in.ds, offset);
        if (!counted && c == 0) break;
        call.memory().set_byte(call.in.ds, offset, country::upper(c));
    }
    call.forget_code_in_segment(call.in.ds, call.in.dx(), done);
    if (call.note.on()) call.note.add(" count=" + Trace::hex16(static_cast<uint16_t>(done)));
    return served();
}

DosResult<> yes_or_no(ServiceCall& call) {
    call.out.set_ax(country::yes_no(call.in.dl()));
    if (call.note.on())
        call.note.add(' ' + Trace::quote_byte(call.in.dl()) +
                      " -> AX=" + Trace::hex16(call.out.ax()));
    return served();
}

// 20h-23h, and A0h-A2h for file names, whose table is the same.
constexpr Service country_services[] = {
    {0x01, "extended_country_information", extended_country_information},
    {0x02, "extended_country_information", extended_country_information},
    {0x04, "extended_country_information", extended_country_information},
    {0x05, "extended_country_information", extended_country_information},
    {0x06, "extended_country_information", extended_country_information},
    {0x07, "extended_country_information", extended_country_information},
    {0x20, "capitalise", capitalise_character, Report::carry_quiet},
    {0x21, "capitalise", capitalise_string},
    {0x22, "capitalise", capitalise_string},
    {0x23, "capitalise", yes_or_no, Report::carry_quiet},
    {0xA0, "capitalise", capitalise_character, Report::carry_quiet},
    {0xA1, "capitalise", capitalise_string},
    {0xA2, "capitalise", capitalise_string},
};

// 65h for any other AL: table ids, then the capitalisation ids.
DosResult<> other_country_information(ServiceCall& call) {
    if (call.in.al() >= 0x20) call.line.rename("capitalise");
    return extended_country_information(call);
}

DosResult<> get_code_page(ServiceCall& call) {
    call.out.set_bx(country::code_page);
    call.out.set_dx(country::code_page);
    call.note.add_after_carry(" BX=01B5h DX=01B5h");
    return served();
}

// Code page 437 is the only one there is: any other is one DOS has no file
// for.
DosResult<> set_code_page(ServiceCall& call) {
    if (call.in.bx() != country::code_page) return dos_failure(no_such_country);
    call.note.add(" set=01B5h");
    return served();
}

constexpr Service code_page_services[] = {
    {0x01, "code_page", get_code_page},
    {0x02, "code_page", set_code_page},
};

// The parameter list at DS:DX: AX, BX, CX ... as 59h gives them back: the
// error, class and action in BX, the locus in CH.
DosResult<> set_extended_error(ServiceCall& call) {
    const auto word_at = [&](uint16_t index) {
        return call.memory().word(call.in.ds, static_cast<uint16_t>(call.in.dx() + 2 * index));
    };
    const Machine::ExtendedError error{word_at(0), word_at(1),
                                       static_cast<uint8_t>(word_at(2) >> 8)};
    call.machine.set_extended_error(error);
    if (call.note.on()) call.note.add(" error=" + Trace::hex16(error.error) + " -> done");
    return served();
}

constexpr Service server_services[] = {
    {0x0A, "set_extended_error", set_extended_error, Report::value},
};

// No machine name was ever set: CH says so.
DosResult<> machine_name(ServiceCall& call) {
    call.out.set_cx(0);
    call.note.add(" machine_name");
    call.note.add_after_carry(" CH=00h");
    return served();
}

constexpr Service network_services[] = {
    {0x00, "network", machine_name},
};

// DOS without long file names: AL cleared, the carry set.
DosResult<> long_file_name(ServiceCall&) {
    return dos_failure(no_long_names);
}

constexpr Service services[] = {
    {0x33, "break_flag", other_number, Report::value, break_services, true},
    {0x34, "in_dos_flag", in_dos_flag, Report::value},
    {0x37, "switch_character", other_number, Report::value, switch_services, true},
    {0x38, "country_information", country_information},
    {0x5D, "server", invalid_function, Report::carry, server_services, true},
    // Everything else of these needs a network.
    {0x5E, "network", invalid_function, Report::carry, network_services, true},
    {0x5F, "network", invalid_function, Report::carry, {}, true},
    {0x65, "extended_country_information", other_country_information, Report::carry,
     country_services, true},
    {0x66, "code_page", invalid_function, Report::carry, code_page_services, true},
    {0x71, "long_file_name", long_file_name, Report::value, {}, true},
};

}  // namespace

Services dos_country_services() {
    return services;
}

}  // namespace platform::emulated
