// SPDX-License-Identifier: GPL-2.0-or-later
// INT 21h 44h (IOCTL) for DOS programs on the CPU: the subfunction in AL
// decoded into the machine's IOCTL services, the result in the registers as
// DOS gives it.
#include "platform/emulated/kernel/dos_runner.hpp"
#include "platform/emulated/kernel/machine.hpp"

namespace platform::emulated {

namespace {

constexpr uint16_t media_id_request = 0x0866;  // CH=08h (disk), CL=66h (get media ID)
constexpr uint16_t remote_bit = 0x8000;

}  // namespace

bool DosRunner::ioctl_service(CpuRegisters& registers) {
    const uint8_t function = registers.al();
    const auto refuse = [&](uint16_t error) {
        Trace& trace = machine_.trace();
        if (trace.on())
            trace.line("21.44 ioctl function=" + Trace::hex8(function) +
                       " -> CF=1 AX=" + Trace::hex16(error));
        set_result(registers, error);
        return true;
    };
    // A request a host folder's drive or a device without IOCTL strings has
    // no answer to: "invalid function" for what is there.
    const auto refuse_handle = [&] {
        return refuse(machine_.handle_open(registers.bx()) ? dos_error::invalid_function
                                                           : dos_error::invalid_handle);
    };
    const auto refuse_drive = [&] {
        const DosResult<uint8_t> drive = machine_.ioctl_drive(registers.bl());
        return refuse(drive ? dos_error::invalid_function : drive.error());
    };
    switch (function) {
        case 0x00:
        case 0x0A: {
            const DosResult<uint16_t> information = machine_.device_information(registers.bx());
            if (!information) {
                set_result(registers, information.error());
                return true;
            }
            succeed(registers);
            // 0Ah: the same word, whose bit 15 says remote: nothing is.
            registers.set_dx(function == 0 ? *information
                                           : static_cast<uint16_t>(*information & ~remote_bit));
            if (function == 0) registers.set_ax(*information);
            return true;
        }
        case 0x01: {
            const DosResult<> set = machine_.set_device_information(registers.bx(), registers.dx());
            set_result(registers, set ? 0 : set.error());
            return true;
        }
        case 0x02:
        case 0x03:
        case 0x0C:
        case 0x10:
            return refuse_handle();
        case 0x04:
        case 0x05:
        case 0x11:
            return refuse_drive();
        case 0x06:
        case 0x07: {
            const DosResult<bool> ready =
                function == 0x06 ? machine_.input_ready(registers.bx())
                                 : machine_.output_ready(registers.bx()).map([] { return true; });
            if (!ready) {
                set_result(registers, ready.error());
                return true;
            }
            succeed(registers);
            registers.set_al(*ready ? 0xFF : 0x00);
            return true;
        }
        case 0x08:
        case 0x09:
        case 0x0E:
        case 0x0F: {
            const DosResult<uint8_t> drive = machine_.ioctl_drive(registers.bl());
            trace_ioctl(function, "drive=" + Trace::hex8(registers.bl()), drive);
            if (!drive) {
                set_result(registers, drive.error());
                return true;
            }
            succeed(registers);
            if (function == 0x08) registers.set_ax(1);  // fixed, not removable
            if (function == 0x09) registers.set_dx(0);  // local
            if (function >= 0x0E) registers.set_al(0);  // one letter per drive
            return true;
        }
        case 0x0B:
            trace_ioctl(function, "retries=" + Trace::hex16(registers.dx()), DosResult<>{});
            succeed(registers);  // sharing retries: nothing to retry here
            return true;
        case 0x0D:
            if (registers.cx() != media_id_request) return refuse_drive();
            return media_id(registers);
        default:
            return false;
    }
}

template <class T>
void DosRunner::trace_ioctl(uint8_t function, const std::string& arguments,
                            const DosResult<T>& result) {
    Trace& trace = machine_.trace();
    if (!trace.on()) return;
    trace.line("21.44 ioctl function=" + Trace::hex8(function) + ' ' + arguments +
               (result ? " -> CF=0" : " -> CF=1 AX=" + Trace::hex16(result.error())));
}

bool DosRunner::media_id(CpuRegisters& registers) {
    const DosResult<MediaId> id = machine_.media_id(registers.bl());
    if (!id) {
        set_result(registers, id.error());
        return true;
    }
    // Info level 0, the serial number, the label and the file system's
    // name, in the program's buffer (within its segment).
    uint8_t record[0x19] = {};
    for (int i = 0; i < 4; ++i) record[2 + i] = static_cast<uint8_t>(id->serial >> (8 * i));
    for (int i = 0; i < 11; ++i) record[6 + i] = static_cast<uint8_t>(id->label[i]);
    for (int i = 0; i < 8; ++i) record[0x11 + i] = static_cast<uint8_t>(id->file_system[i]);
    Memory& memory = machine_.memory();
    for (uint16_t i = 0; i < sizeof record; ++i)
        memory.set_byte(registers.ds, static_cast<uint16_t>(registers.dx() + i), record[i]);
    wrote_in_segment(registers.ds, registers.dx(), sizeof record);
    succeed(registers);
    return true;
}

}  // namespace platform::emulated
