// SPDX-License-Identifier: GPL-2.0-or-later
// The services that programs on the CPU call, as tables: each row a number,
// the name the trace gives the call, and the function that serves it. One
// dispatcher (dispatch.cpp) finds the row for an interrupt from its number,
// AH and AL, runs the function, writes its result into the registers and
// traces the call's one line. Adding a service is adding a row and its
// function.
//
// Where each service's row and function are:
//   INT 21h  console_services.cpp    01h, 02h, 06h-0Ch
//            file_services.cpp       handles: 0Dh, 3Ch-40h, 42h, 44h-46h, 57h, 5Bh, 67h,
//                                    68h, 6Ah, 6Ch (44h's sub-functions: ioctl_services.cpp)
//            directory_services.cpp  drives, directories and searches: 0Eh, 19h, 1Ah,
//                                    2Fh, 36h, 39h-3Bh, 41h, 43h, 47h, 4Eh, 4Fh, 56h, 60h
//            process_services.cpp    memory and processes: 00h, 25h, 31h, 35h, 48h-4Dh,
//                                    50h-52h, 58h, 62h
//            system_services.cpp     the system: 2Ah-2Dh, 30h, 54h, 59h
//            country_services.cpp    country and system information: 33h, 34h, 37h, 38h,
//                                    5Dh-5Fh, 65h, 66h, 71h
//            fcb_services.cpp        file control blocks: 0Fh-17h, 21h-24h, 27h-29h
//   INT 10h  video_services.cpp
//   INT 16h  keyboard_services.cpp
//   INT 1Ah  clock_services.cpp
//   the other interrupts (INT 2Fh among them) and the CPU's exceptions:
//            interrupt_services.cpp
#pragma once

#include <cstdint>
#include <ctime>
#include <span>
#include <string>

#include "platform/emulated/cpu/cpu.hpp"
#include "platform/emulated/kernel/dos_result.hpp"
#include "platform/emulated/kernel/trace.hpp"

namespace platform::emulated {

class DosRunner;
class Machine;
class Memory;

// One call: the registers as the program made it, those it gets back, and
// the call's line in the trace.
class ServiceCall {
  public:
    ServiceCall(DosRunner& its_runner, Machine& its_machine, uint8_t number,
                CpuRegisters& registers, TracedCall& its_line)
        : runner(its_runner),
          machine(its_machine),
          interrupt(number),
          in(registers),
          out(registers),
          line(its_line),
          note(its_line.note) {}

    DosRunner& runner;
    Machine& machine;
    const uint8_t interrupt;
    const CpuRegisters in;
    CpuRegisters& out;
    TracedCall& line;
    CallNote& note;

    Memory& memory() const;
    // The NUL-terminated string at `segment`:`offset` (at most 128 bytes).
    std::string string_at(uint16_t segment, uint16_t offset) const;
    // The path at DS:DX.
    std::string path() const { return string_at(in.ds, in.dx()); }
    // Guest memory from `segment`:`offset` on, as the CPU reaches it.
    uint8_t* bytes(uint16_t segment, uint16_t offset) const;
    // The service wrote `count` bytes of guest memory from `segment`:`offset`
    // on: straight on past the segment's end, or wrapping within it.
    void forget_code(uint16_t segment, uint16_t offset, uint32_t count) const;
    void forget_code_in_segment(uint16_t segment, uint16_t offset, uint32_t count) const;

    // A value for AX, or the failure.
    template <class T>
    DosResult<> ax(const DosResult<T>& result) {
        if (!result) return failure_of(result);
        out.set_ax(static_cast<uint16_t>(*result));
        return {};
    }
};

using Handler = DosResult<> (*)(ServiceCall& call);

struct Service;
using Services = std::span<const Service>;

struct Service {
    uint8_t number;    // the interrupt, AH or AL
    const char* name;  // as the trace names the call
    // With `sub`: the answer to a number that `sub` does not hold.
    Handler handler;
    Report report = Report::carry;
    Services sub = {};  // keyed by the next register: AH, then AL
    // An INT 21h function whose calls the trace numbers with AL too
    // ("21.3300 break_flag"), each in the function's name unless a row of
    // `sub` names it.
    bool number_with_al = false;
};

// The row of `number` in `services`; nullptr when there is none.
const Service* find_service(Services services, uint8_t number);

// The families of INT 21h, and the other interrupts' tables.
Services dos_console_services();
Services dos_file_services();
Services dos_directory_services();
Services dos_process_services();
Services dos_system_services();
Services dos_fcb_services();
Services dos_country_services();
// The sub-functions of 44h, IOCTL.
Services ioctl_services();
Services video_services();
Services keyboard_services();
Services clock_services();
// Every interrupt: INT 21h and the BIOS with their tables, the others and
// the CPU's exceptions each a service of its own.
Services interrupt_services();

// The host's local time, which the date, time and clock services give.
struct tm local_time();

inline DosResult<> served() {
    return {};
}

// What a BIOS answers to a function it does not have, and a PC to an
// interrupt no driver took: nothing.
inline DosResult<> no_answer(ServiceCall&) {
    return {};
}

// A number a function does not have, as DOS answers it.
inline DosResult<> invalid_function(ServiceCall&) {
    return dos_failure(dos_error::invalid_function);
}

}  // namespace platform::emulated
