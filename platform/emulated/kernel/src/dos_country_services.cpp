// SPDX-License-Identifier: GPL-2.0-or-later
// The country and system services of INT 21h for programs on the CPU:
// country information (38h, 65h, 66h), the switch character (37h), BREAK
// and the boot drive (33h), the InDOS flag (34h), and the calls that a
// single-user DOS without network (5Dh 0Ah, 5Eh, 5Fh) or long file names
// (71h) answers.
#include "platform/emulated/kernel/country.hpp"
#include "platform/emulated/kernel/dos_runner.hpp"
#include "platform/emulated/kernel/machine.hpp"

namespace platform::emulated {

namespace {

constexpr uint16_t current_country = 0xFFFF;
constexpr uint16_t current_code_page = 0xFFFF;
constexpr uint16_t no_such_country = 2;  // DOS's error without NLSFUNC
constexpr uint8_t switch_character = '/';
constexpr uint8_t boot_drive = 3;  // C:
// The longest string 65h 22h and A2h upper-case: a segment's worth.
constexpr uint32_t segment_bytes = 0x10000;

std::string function_text(uint8_t function, uint8_t subfunction) {
    return "21." + Trace::hex8(function).substr(0, 2) + Trace::hex8(subfunction).substr(0, 2);
}

}  // namespace

bool DosRunner::country_service(CpuRegisters& registers) {
    switch (registers.ah()) {
        case 0x33:
            break_service(registers);
            return true;
        case 0x34:
            registers.es = country::data_segment;
            registers.set_bx(country::place::in_dos_flag);
            trace_call("21.34 in_dos_flag -> " + Trace::hex16(registers.es) + ':' +
                       Trace::hex16(registers.bx()));
            return true;
        case 0x37:
            switch_character_service(registers);
            return true;
        case 0x38:
            country_information(registers);
            return true;
        case 0x5D:
            if (registers.al() != 0x0A) return false;
            set_extended_error(registers);
            return true;
        case 0x5E:
        case 0x5F:
            network_service(registers);
            return true;
        case 0x65:
            extended_country_information(registers);
            return true;
        case 0x66:
            code_page_service(registers);
            return true;
        case 0x71: {
            // DOS without long file names: AL cleared, carry set.
            const uint8_t subfunction = registers.al();
            registers.set_ax(0x7100);
            registers.eflags |= cpu_flag::carry;
            trace_call(function_text(0x71, subfunction) +
                       " long_file_name -> not supported CF=1 AX=7100h");
            return true;
        }
        default:
            return false;
    }
}

void DosRunner::trace_call(const std::string& line) {
    Trace& trace = machine_.trace();
    if (trace.on()) trace.line(line);
}

void DosRunner::break_service(CpuRegisters& registers) {
    const uint8_t subfunction = registers.al();
    std::string result;
    switch (subfunction) {
        case 0x00:
            registers.set_dl(machine_.break_checking() ? 1 : 0);
            result = "DL=" + Trace::hex8(registers.dl());
            break;
        case 0x01:
            machine_.set_break_checking(registers.dl() != 0);
            result = "done";
            break;
        case 0x02: {
            // Get and set at once: the old state comes back in DL.
            const bool was = machine_.break_checking();
            machine_.set_break_checking(registers.dl() != 0);
            registers.set_dl(was ? 1 : 0);
            result = "DL=" + Trace::hex8(registers.dl());
            break;
        }
        case 0x05:
            registers.set_dl(boot_drive);
            result = "DL=" + Trace::hex8(boot_drive);
            break;
        case 0x06:
            // The true version, 5.00, revision 0, not in the high memory area.
            registers.set_bx(0x0005);
            registers.set_dx(0);
            result = "BX=0005h DX=0000h";
            break;
        default:
            registers.set_al(0xFF);
            result = "AL=FFh";
            break;
    }
    trace_call(function_text(0x33, subfunction) + " break_flag -> " + result);
}

void DosRunner::switch_character_service(CpuRegisters& registers) {
    const uint8_t subfunction = registers.al();
    std::string result = "AL=00h";
    switch (subfunction) {
        case 0x00:
            registers.set_al(0);
            registers.set_dl(switch_character);
            result += " DL=" + Trace::hex8(switch_character);
            break;
        case 0x01:
            // Taken, and kept to '/', as DOS 5 and later do.
            registers.set_al(0);
            break;
        case 0x02:
            // Devices are there in every directory.
            registers.set_al(0);
            registers.set_dl(0xFF);
            result += " DL=FFh";
            break;
        case 0x03:
            registers.set_al(0);
            break;
        default:
            registers.set_al(0xFF);
            result = "AL=FFh";
            break;
    }
    trace_call(function_text(0x37, subfunction) + " switch_character -> " + result);
}

void DosRunner::country_information(CpuRegisters& registers) {
    const uint8_t selector = registers.al();
    const uint16_t wanted = selector == 0xFF ? registers.bx() : selector;
    const bool known = wanted == 0 || wanted == country::united_states;
    const bool set = registers.dx() == 0xFFFF;
    std::string line =
        "21.38 country_information country=" + Trace::hex16(wanted) + (set ? " set" : "") + " -> ";
    if (!known) {
        set_result(registers, no_such_country);
        trace_call(line + "CF=1 AX=0002h");
        return;
    }
    if (!set) {
        uint8_t record[country::info_size];
        country::write_info(record);
        Memory& memory = machine_.memory();
        for (uint16_t i = 0; i < country::info_size; ++i)
            memory.set_byte(registers.ds, static_cast<uint16_t>(registers.dx() + i), record[i]);
        wrote_in_segment(registers.ds, registers.dx(), country::info_size);
    }
    succeed(registers);
    registers.set_ax(country::united_states);
    registers.set_bx(country::united_states);
    trace_call(line + "CF=0 BX=0001h");
}

void DosRunner::extended_country_information(CpuRegisters& registers) {
    const uint8_t id = registers.al();
    const std::string name = function_text(0x65, id) + " extended_country_information";
    const auto fail = [&](uint16_t error) {
        set_result(registers, error);
        trace_call(name + " -> CF=1 AX=" + Trace::hex16(error));
    };
    Memory& memory = machine_.memory();
    if (id >= 0x20) {
        capitalise(registers);
        return;
    }
    const uint16_t table = country::table_offset(id);
    if (id != 0x01 && table == 0) return fail(dos_error::invalid_function);
    if ((registers.dx() != current_country && registers.dx() != country::united_states) ||
        (registers.bx() != current_code_page && registers.bx() != country::code_page))
        return fail(no_such_country);
    const uint16_t room = registers.cx();
    if (room < country::table_pointer_size) return fail(dos_error::invalid_function);
    uint8_t out[country::extended_size];
    uint16_t size = country::table_pointer_size;
    out[0] = id;
    if (id == 0x01) {
        const uint16_t length = country::extended_size - 3;
        const uint16_t header[] = {length, country::united_states, country::code_page};
        for (size_t i = 0; i < 3; ++i) {
            out[1 + 2 * i] = static_cast<uint8_t>(header[i]);
            out[2 + 2 * i] = static_cast<uint8_t>(header[i] >> 8);
        }
        country::write_info(out + country::extended_header);
        size = room < country::extended_size ? room : country::extended_size;
    } else {
        out[1] = static_cast<uint8_t>(table);
        out[2] = static_cast<uint8_t>(table >> 8);
        out[3] = static_cast<uint8_t>(country::data_segment);
        out[4] = static_cast<uint8_t>(country::data_segment >> 8);
    }
    for (uint16_t i = 0; i < size; ++i)
        memory.set_byte(registers.es, static_cast<uint16_t>(registers.di() + i), out[i]);
    wrote_in_segment(registers.es, registers.di(), size);
    succeed(registers);
    registers.set_cx(size);
    trace_call(name + " -> CF=0 CX=" + Trace::hex16(size));
}

// 65h 20h-23h, and A0h-A2h for file names, whose table is the same.
void DosRunner::capitalise(CpuRegisters& registers) {
    const uint8_t id = registers.al();
    const std::string name = function_text(0x65, id) + " capitalise";
    Memory& memory = machine_.memory();
    switch (id & 0x7F) {
        case 0x20:
            registers.set_dl(country::upper(registers.dl()));
            succeed(registers);
            trace_call(name + " -> DL=" + Trace::hex8(registers.dl()));
            return;
        case 0x21:
        case 0x22: {
            // A count of bytes, or up to the NUL, within the segment.
            const bool counted = (id & 0x7F) == 0x21;
            const uint32_t limit = counted ? registers.cx() : segment_bytes;
            uint32_t done = 0;
            for (; done < limit; ++done) {
                const auto offset = static_cast<uint16_t>(registers.dx() + done);
                const uint8_t c = memory.byte(registers.ds, offset);
                if (!counted && c == 0) break;
                memory.set_byte(registers.ds, offset, country::upper(c));
            }
            wrote_in_segment(registers.ds, registers.dx(), done);
            succeed(registers);
            trace_call(name + " count=" + Trace::hex16(static_cast<uint16_t>(done)) + " -> CF=0");
            return;
        }
        case 0x23:
            if (id == 0x23) {
                registers.set_ax(country::yes_no(registers.dl()));
                succeed(registers);
                trace_call(name + " " + Trace::quote_byte(registers.dl()) +
                           " -> AX=" + Trace::hex16(registers.ax()));
                return;
            }
            break;
        default:
            break;
    }
    set_result(registers, dos_error::invalid_function);
    trace_call(name + " -> CF=1 AX=0001h");
}

void DosRunner::code_page_service(CpuRegisters& registers) {
    const uint8_t subfunction = registers.al();
    const std::string name = function_text(0x66, subfunction) + " code_page";
    if (subfunction == 0x01) {
        succeed(registers);
        registers.set_bx(country::code_page);
        registers.set_dx(country::code_page);
        trace_call(name + " -> CF=0 BX=01B5h DX=01B5h");
        return;
    }
    if (subfunction == 0x02 && registers.bx() == country::code_page) {
        succeed(registers);
        trace_call(name + " set=01B5h -> CF=0");
        return;
    }
    // Code page 437 is the only one there is; anything else is an
    // unknown call or a code page DOS has no file for.
    const uint16_t error = subfunction == 0x02 ? no_such_country : dos_error::invalid_function;
    set_result(registers, error);
    trace_call(name + " -> CF=1 AX=" + Trace::hex16(error));
}

void DosRunner::set_extended_error(CpuRegisters& registers) {
    // The parameter list: AX, BX, CX, DX, SI, DI, DS, ES ... as 59h gives
    // them back: the error, class and action in BX, locus in CH.
    Memory& memory = machine_.memory();
    const auto word_at = [&](uint16_t index) {
        return memory.word(registers.ds, static_cast<uint16_t>(registers.dx() + 2 * index));
    };
    extended_error_ = {word_at(0), word_at(1), static_cast<uint8_t>(word_at(2) >> 8)};
    last_error_ = extended_error_.error;
    extended_error_given_ = true;
    trace_call("21.5D0A set_extended_error error=" + Trace::hex16(extended_error_.error) +
               " -> done");
}

void DosRunner::network_service(CpuRegisters& registers) {
    const uint8_t function = registers.ah();
    const uint8_t subfunction = registers.al();
    const std::string name = function_text(function, subfunction) + " network";
    if (function == 0x5E && subfunction == 0x00) {
        // No machine name was ever set: CH says so.
        succeed(registers);
        registers.set_cx(0);
        trace_call(name + " machine_name -> CF=0 CH=00h");
        return;
    }
    // Everything else needs a network: DOS answers as for an unknown call.
    set_result(registers, dos_error::invalid_function);
    trace_call(name + " -> not served CF=1 AX=0001h");
}

void DosRunner::multiplex_service(CpuRegisters& registers) {
    // AL = 00h asks whether a handler is there: AL stays 00h, "not
    // installed". Every other call is left as it came, as with no handler.
    const std::string call =
        "2F." + Trace::hex8(registers.ah()).substr(0, 2) + Trace::hex8(registers.al()).substr(0, 2);
    trace_call(call + (registers.al() == 0 ? " installation_check -> not installed"
                                           : " multiplex -> not served"));
}

}  // namespace platform::emulated
