// SPDX-License-Identifier: GPL-2.0-or-later
// INT 21h for DOS programs on the CPU: the registers decoded into calls on
// the machine's services, their results put back as DOS gives them.
#include <algorithm>
#include <cstring>
#include <ctime>

#include "platform/emulated/kernel/dos_runner.hpp"
#include "platform/emulated/kernel/dos_tables.hpp"
#include "platform/emulated/kernel/machine.hpp"

namespace platform::emulated {

namespace {

// Functions 0Dh to 6Ch take drives as numbers; this one is the count that 0Eh returns in AL,
// standing for the letters A to Z whichever drive was chosen.
constexpr uint8_t last_drive = 26;
// Bounds the string loop of function 09h, so that a text without its "$" still ends. It must stay
// below 10000h: the loop's counter has 16 bits and would wrap to 0 before reaching a larger limit.
constexpr uint16_t max_transfer = 0xFFFF;

// localtime_r fills the caller's own struct, so the result does not depend on the static buffer
// that localtime shares.
struct tm local_now() {
    const time_t now = std::time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    return local;
}

}  // namespace

// Offers the call to each group in turn; the first to return true has served it and the rest are
// skipped. A group returns false for a function it does not know, and some do so for an unknown
// subfunction, such as 43h with AL=2. A case must therefore leave the registers alone before it
// returns false, since later groups still decode AH and AL.
void DosRunner::dos_service(CpuRegisters& registers) {
    if (fcb_service(registers) || country_service(registers) || dos_console_service(registers) ||
        dos_files_service(registers) || dos_process_service(registers))
        return;
    // As DOS: an unknown function fails with "invalid function".
    Trace& trace = machine_.trace();
    // The test comes first so that the text is built only when the trace is on. Only the first two
    // characters of the hex text are kept, to match the "21.xx" form of the other trace lines.
    if (trace.on())
        trace.line("21." + Trace::hex8(registers.ah()).substr(0, 2) + " unknown -> CF=1 AX=0001h");
    set_result(registers, dos_error::invalid_function);
}

// Serves the character functions 01h to 0Ch. Keys and output go through the machine, except that
// 0Ah reads a whole line from handle 0. The carry flag plays no part in these results: they are
// told in AL, in the zero flag for 06h, or in the caller's buffer.
bool DosRunner::dos_console_service(CpuRegisters& registers) {
    const uint8_t function = registers.ah();
    // A break already typed is taken before the function itself runs, so it comes ahead of any
    // wait for a key. The range leaves out 00h, which ends the program, and everything above 0Ch.
    if (break_typed_ && function >= 0x01 && function <= 0x0C) take_break(registers, true);
    switch (function) {
        case 0x01: {
            const uint8_t byte = machine_.read_key_or_end();
            machine_.display_char(byte);
            registers.set_al(byte);
            return true;
        }
        case 0x02:
            machine_.display_char(registers.dl());
            registers.set_al(registers.dl());
            return true;
        case 0x06:
            // DL=FFh asks for input, so the character FFh itself cannot be written through this
            // function.
            if (registers.dl() == 0xFF) {
                // Input at once or none: ZF set and AL 0 when no key is there.
                if (!machine_.key_ready(nullptr)) {
                    if (machine_.trace().on()) machine_.trace().line("21.06 direct_input -> none");
                    registers.set_al(0);
                    registers.eflags |= cpu_flag::zero;
                    return true;
                }
                // The label makes the trace name function 06h for this read.
                registers.set_al(machine_.read_key_direct_as("21.06 direct_input"));
                // The zero flag, not AL, tells the program that a key was there: a byte of 0 can
                // be a real key, as the first half of an extended one. A flag left set from before
                // the call would hide it, so it is cleared here.
                registers.eflags &= ~cpu_flag::zero;
            } else if (machine_.trace().on()) {
                // With the trace on, traced_output takes the place of display_char; calling both
                // would show the character twice.
                machine_.traced_output("21.06", "direct_output", registers.dl());
                registers.set_al(registers.dl());
            } else {
                machine_.display_char(registers.dl());
                registers.set_al(registers.dl());
            }
            return true;
        case 0x07:
            registers.set_al(machine_.read_key_direct());
            return true;
        // As 01h, but without the echo.
        case 0x08:
            registers.set_al(machine_.read_key_or_end());
            return true;
        case 0x09: {
            // Up to the "$", within the segment.
            for (uint16_t i = 0; i < max_transfer; ++i) {
                // The sum is cut to 16 bits, so the text wraps inside DS: with DX=FFF0h, the byte
                // at i=10h comes from offset 0000h and not from the next segment.
                const uint8_t byte =
                    machine_.memory().byte(registers.ds, static_cast<uint16_t>(registers.dx() + i));
                if (byte == '$') break;
                machine_.display_char(byte);
            }
            registers.set_al('$');
            return true;
        }
        // The buffer at DS:DX holds its capacity in byte 0, the length returned in byte 1 and the
        // text from byte 2. The capacity counts the closing carriage return, the returned length
        // does not.
        case 0x0A: {
            const uint16_t buffer = registers.dx();
            Memory& memory = machine_.memory();
            const uint8_t room = memory.byte(registers.ds, buffer);
            // A capacity of 0 has no room even for the carriage return, and room - 1 further down
            // would be negative. Nothing is read or written.
            if (room == 0) return true;
            // The capacity is one byte, at most 255, so a read of that size fits.
            uint8_t line[256];
            // A failed read counts as no bytes and gives an empty line.
            const uint16_t got = machine_.read_handle(0, line, room).value_or(0);
            uint16_t length = 0;
            while (length < got && line[length] != '\r' && line[length] != '\n') ++length;
            // Redirected keys beyond the buffer are refused up to the line's
            // end, as DOS refuses them at the keyboard.
            if (length == got && got == room && machine_.keys_redirected()) {
                uint8_t rest = 0;
                // Takes one byte at a time so that nothing of the next line is lost. The loop also
                // ends when input runs out or the read fails.
                while (machine_.read_handle(0, &rest, 1).value_or(0) == 1 && rest != '\r' &&
                       rest != '\n') {
                }
            }
            // Keeps one place for the carriage return. With a capacity of 5 and "hello" read, the
            // length goes from 5 to 4, "hell" lands at offsets 2 to 5 and the return at 6, the
            // last byte of the 7-byte buffer.
            length = std::min<uint16_t>(length, static_cast<uint16_t>(room - 1));
            memory.set_byte(registers.ds, static_cast<uint16_t>(buffer + 1),
                            static_cast<uint8_t>(length));
            for (uint16_t i = 0; i < length; ++i)
                memory.set_byte(registers.ds, static_cast<uint16_t>(buffer + 2 + i), line[i]);
            memory.set_byte(registers.ds, static_cast<uint16_t>(buffer + 2 + length), '\r');
            // The range spans the two header bytes and the full capacity, whatever the line's
            // length. It is widened to 32 bits because a capacity of 255 gives 257, more than a
            // byte holds.
            wrote_in_segment(registers.ds, buffer, uint32_t{room} + 2);
            return true;
        }
        case 0x0B:
            registers.set_al(machine_.key_ready("21.0B input_status") ? 0xFF : 0x00);
            return true;
        case 0x0C: {
            // AL names the input function to run next. Any value outside the list ends the call
            // here with success, and since 0Ch is not in it the recursion goes one level deep at
            // most.
            const uint8_t then = registers.al();
            if (then != 0x01 && then != 0x06 && then != 0x07 && then != 0x08 && then != 0x0A)
                return true;
            registers.set_ah(then);
            const bool served = dos_console_service(registers);
            // The inner call was decoded from AH, so the caller's own function number is put back
            // afterwards.
            registers.set_ah(0x0C);
            return served;
        }
        default:
            return false;
    }
}

// Serves drives, directories, files and handles. Most cases pass the machine's result to one of
// the helpers below; those returning only true or false need last_error() read straight after the
// failed call, before another call can replace it.
bool DosRunner::dos_files_service(CpuRegisters& registers) {
    Memory& memory = machine_.memory();
    const uint8_t function = registers.ah();
    // Reads the name at DS:DX only when called, so functions that use DX for something else never
    // treat it as a string address.
    const auto path = [&]() { return guest_string(registers.ds, registers.dx()); };
    // For results that carry a value in AX: a new handle, or the byte count of a read or write.
    const auto handle_result = [&](const DosResult<uint16_t>& handle) {
        if (handle) {
            succeed(registers);
            registers.set_ax(*handle);
        } else {
            set_result(registers, handle.error());
        }
    };
    // For calls without a value. An error code of 0 stands for success in set_result.
    const auto plain = [&](const DosResult<>& result) {
        set_result(registers, result ? 0 : result.error());
    };
    switch (function) {
        case 0x0D:
            return true;
        case 0x0E:
            machine_.select_drive(registers.dl());
            registers.set_al(last_drive);
            return true;
        case 0x19:
            registers.set_al(machine_.current_drive());
            return true;
        case 0x1A:
            machine_.set_transfer_address(memory.far(registers.ds, registers.dx()));
            return true;
        case 0x2F: {
            uint16_t segment = 0;
            uint16_t offset = 0;
            // The machine keeps the address as a host pointer, as set by 1Ah, so it has to be
            // turned back into a segment and offset for the program.
            memory.contains(machine_.get_transfer_address(), segment, offset);
            registers.es = segment;
            registers.set_bx(offset);
            return true;
        }
        case 0x36: {
            DiskSpace space{};
            // This function reports a bad drive by AX=FFFFh and not by the carry flag. On success
            // the free bytes are AX * BX * CX: 8 sectors per cluster, 1000 free clusters and 512
            // bytes per sector make 4,096,000.
            if (!machine_.get_free_space(registers.dl(), space)) {
                registers.set_ax(0xFFFF);
                return true;
            }
            registers.set_ax(space.sectors_per_cluster);
            registers.set_bx(space.free_clusters);
            registers.set_cx(space.bytes_per_sector);
            registers.set_dx(space.total_clusters);
            return true;
        }
        case 0x39:
            plain(machine_.make_directory_at(path().c_str()));
            return true;
        case 0x3A:
            plain(machine_.remove_directory_at(path().c_str()));
            return true;
        case 0x3B:
            set_result(registers,
                       machine_.change_directory(path().c_str()) ? 0 : machine_.last_error());
            return true;
        case 0x3C:
        case 0x5B:
            // 5Bh differs from 3Ch in the last argument: it must create a new file and fails if
            // the name exists, where 3Ch empties the old file.
            handle_result(machine_.create_handle(path().c_str(), registers.cl(), function == 0x5B));
            return true;
        case 0x3D:
            handle_result(machine_.open_handle(path().c_str(), registers.al()));
            return true;
        case 0x3E:
            plain(machine_.close_handle(registers.bx()));
            return true;
        case 0x3F:
        case 0x40: {
            // Past 1 MiB the buffer goes on at the start of memory.
            const uint16_t count = registers.cx();
            // The transfer goes straight between the handle and guest memory, without a copy
            // through the byte accessors.
            uint8_t* buffer = linear(registers.ds, registers.dx());
            handle_result(function == 0x3F ? machine_.read_handle(registers.bx(), buffer, count)
                                           : machine_.write_handle(registers.bx(), buffer, count));
            // A read fills memory behind the accessors' back, so the range has to be reported. The
            // requested count is used even after a short read, which covers every byte that may
            // have changed.
            if (function == 0x3F) wrote(registers.ds, registers.dx(), count);
            return true;
        }
        case 0x41:
            set_result(registers, machine_.delete_file(path().c_str()) ? 0 : machine_.last_error());
            return true;
        case 0x42: {
            // CX:DX is a signed distance. CX=FFFFh with DX=FFF0h gives FFFFFFF0h, which is -16. CX
            // is widened before the shift so that its top bit does not overflow a signed int.
            const auto offset =
                static_cast<int32_t>(uint32_t{registers.cx()} << 16 | registers.dx());
            const DosResult<uint32_t> position =
                machine_.seek_handle(registers.bx(), registers.al(), offset);
            if (!position) {
                set_result(registers, position.error());
                return true;
            }
            succeed(registers);
            // The new position goes back in DX:AX: 00012345h becomes DX=0001h and AX=2345h.
            registers.set_ax(static_cast<uint16_t>(*position));
            registers.set_dx(static_cast<uint16_t>(*position >> 16));
            return true;
        }
        case 0x43: {
            if (registers.al() == 1) {
                plain(machine_.set_attributes_at(path().c_str(), registers.cl()));
                return true;
            }
            if (registers.al() != 0) return false;
            const DosResult<uint8_t> attributes = machine_.attributes_of(path().c_str());
            if (!attributes) {
                set_result(registers, attributes.error());
                return true;
            }
            succeed(registers);
            registers.set_cx(*attributes);
            registers.set_ax(*attributes);
            return true;
        }
        case 0x44:
            return ioctl_service(registers);
        case 0x45:
            handle_result(machine_.duplicate_handle(registers.bx()));
            return true;
        case 0x46:
            plain(machine_.force_duplicate(registers.bx(), registers.cx()));
            return true;
        case 0x47: {
            char directory[max_directory_text];
            if (!machine_.get_current_directory(registers.dl(), directory)) {
                set_result(registers, machine_.last_error());
                return true;
            }
            // The closing zero is counted, so it is copied and reported with the text.
            const size_t length = std::strlen(directory) + 1;
            for (size_t i = 0; i < length; ++i)
                memory.set_byte(registers.ds, static_cast<uint16_t>(registers.si() + i),
                                static_cast<uint8_t>(directory[i]));
            wrote_in_segment(registers.ds, registers.si(), static_cast<uint32_t>(length));
            succeed(registers);
            registers.set_ax(0x0100);
            return true;
        }
        case 0x4E:
        case 0x4F: {
            const bool found = function == 0x4E
                                   ? machine_.find_first(path().c_str(), registers.cl())
                                   : machine_.find_next();
            uint16_t segment = 0;
            uint16_t offset = 0;
            // The search result lies at the transfer address, not in registers. Its 2Bh bytes are
            // reported after a failed search too; if the address is not in guest memory there is
            // nothing to report.
            if (memory.contains(machine_.current_process().transfer_address, segment, offset))
                wrote_in_segment(segment, offset, 0x2B);
            set_result(registers, found ? 0 : machine_.last_error());
            if (found) registers.set_ax(0);
            return true;
        }
        case 0x56: {
            // The new name is at ES:DI, the old one at DS:DX.
            const std::string to = guest_string(registers.es, registers.di());
            set_result(registers, machine_.rename_file(path().c_str(), to.c_str())
                                      ? 0
                                      : machine_.last_error());
            return true;
        }
        case 0x57:
            if (registers.al() == 0) {
                const auto stamp = machine_.handle_time(registers.bx());
                if (!stamp) {
                    set_result(registers, stamp.error());
                    return true;
                }
                succeed(registers);
                // CX carries the time and DX the date, the same order in which subfunction 1
                // passes them back.
                registers.set_cx(stamp->first);
                registers.set_dx(stamp->second);
                return true;
            }
            if (registers.al() == 1) {
                plain(machine_.set_handle_time(registers.bx(), registers.cx(), registers.dx()));
                return true;
            }
            return false;
        case 0x60: {
            const DosResult<std::string> name =
                machine_.true_name(guest_string(registers.ds, registers.si()).c_str());
            // The caller's buffer takes 128 bytes with the closing zero, so 127 characters are the
            // longest name that fits. A longer one fails before anything is written.
            if (!name || name->size() >= 128) {
                set_result(registers, name ? dos_error::path_not_found : name.error());
                return true;
            }
            for (size_t i = 0; i <= name->size(); ++i)
                memory.set_byte(registers.es, static_cast<uint16_t>(registers.di() + i),
                                static_cast<uint8_t>(name->c_str()[i]));
            wrote_in_segment(registers.es, registers.di(), 128);
            succeed(registers);
            return true;
        }
        case 0x67:
            plain(machine_.set_handle_count(registers.bx()));
            return true;
        case 0x68:
        case 0x6A:
            succeed(registers);
            return true;
        // DL holds two choices: the low half says what to do if the file exists (1 open, 2
        // replace), the high half whether to create it if missing (1 create). DL=12h thus replaces
        // an existing file and gives CX=3, or creates a missing one and gives CX=2.
        case 0x6C: {
            const std::string name = guest_string(registers.ds, registers.si());
            const uint8_t action = registers.dl();
            const bool exists = machine_.attributes_of(name.c_str()).has_value();
            // This error stands when the file is missing and DL does not ask for creation, as with
            // DL=01h.
            DosResult<uint16_t> handle = dos_failure(dos_error::file_not_found);
            uint16_t done = 0;
            if (exists && (action & 0x0F) == 1) {
                handle = machine_.open_handle(name.c_str(), registers.bl());
                done = 1;
            } else if (exists && (action & 0x0F) == 2) {
                handle = machine_.create_handle(name.c_str(), registers.cl(), false);
                done = 3;
            } else if (!exists && (action & 0xF0) == 0x10) {
                // The last argument demands a new file, so one that appears after the check above
                // is not emptied.
                handle = machine_.create_handle(name.c_str(), registers.cl(), true);
                done = 2;
            } else if (exists) {
                // The file exists but the low half of DL allows neither opening nor replacing, as
                // with DL=10h.
                handle = dos_failure(dos_error::file_exists);
            }
            handle_result(handle);
            // CX tells what was done (1 opened, 2 created, 3 replaced) and keeps the caller's
            // value on failure.
            if (handle) registers.set_cx(done);
            return true;
        }
        default:
            return false;
    }
}

// Serves program start and end, memory blocks, interrupt vectors, the clock and the system's own
// settings. Most cases finish here; ending a program leaves the service altogether, and running a
// child is handed over through pending_.
bool DosRunner::dos_process_service(CpuRegisters& registers) {
    Memory& memory = machine_.memory();
    Trace& trace = machine_.trace();
    switch (registers.ah()) {
        case 0x00:
            // No break follows because end_program does not come back; the same holds for 4Ch, and
            // for fault under 31h.
            machine_.end_program(0);
        case 0x4C:
            machine_.end_program(registers.al());
        case 0x31:
            fault("Unsupported service INT 21h AH=31h (stay resident)");
        case 0x25:
            // Each vector takes four bytes at the start of memory, offset first and segment after
            // it. AL=21h uses 0000:0084h and 0000:0086h.
            memory.set_word(0, static_cast<uint16_t>(registers.al() * 4), registers.dx());
            memory.set_word(0, static_cast<uint16_t>(registers.al() * 4 + 2), registers.ds);
            if (trace.on())
                trace.line("21.25 set_vector " + Trace::hex8(registers.al()) + ' ' +
                           Trace::hex16(registers.ds) + ':' + Trace::hex16(registers.dx()));
            return true;
        case 0x35:
            registers.set_bx(memory.word(0, static_cast<uint16_t>(registers.al() * 4)));
            registers.es = memory.word(0, static_cast<uint16_t>(registers.al() * 4 + 2));
            return true;
        case 0x2A: {
            const struct tm now = local_now();
            registers.set_cx(static_cast<uint16_t>(now.tm_year + 1900));
            // DH is the month and DL the day. tm_mon counts from 0 and DOS from 1, so tm_mon=2 and
            // tm_mday=5 give 0305h. The weekday needs no change, since both count from Sunday as
            // 0.
            registers.set_dx(static_cast<uint16_t>((now.tm_mon + 1) << 8 | now.tm_mday));
            registers.set_al(static_cast<uint8_t>(now.tm_wday));
            return true;
        }
        case 0x2C: {
            const struct tm now = local_now();
            registers.set_cx(static_cast<uint16_t>(now.tm_hour << 8 | now.tm_min));
            // DH is the seconds. DL, the hundredths, stays 0 because the host time used here has
            // whole seconds only.
            registers.set_dx(static_cast<uint16_t>(now.tm_sec << 8));
            return true;
        }
        case 0x2B:
        case 0x2D:
            // The host's clock is not the program's to set.
            registers.set_al(0xFF);
            return true;
        case 0x30:  // AL major, AH minor; 33h 06h keeps the true 5.00
            registers.set_ax(machine_.dos_version());
            registers.set_bx(0);
            registers.set_cx(0);
            return true;
        case 0x33:
            // An unknown subfunction is answered with AL=FFh and counts as served, so it does not
            // reach the "invalid function" error.
            switch (registers.al()) {
                case 0x00:
                    registers.set_dl(machine_.break_checking() ? 1 : 0);
                    return true;
                case 0x01:
                    machine_.set_break_checking(registers.dl() != 0);
                    return true;
                case 0x05:
                    registers.set_dl(3);  // C:
                    return true;
                case 0x06:
                    // BL is the major version and BH the minor, so 0005h reads as 5.00. It is
                    // fixed, whereas 30h asks the machine.
                    registers.set_bx(0x0005);
                    registers.set_dx(0);
                    return true;
                default:
                    registers.set_al(0xFF);
                    return true;
            }
        case 0x48: {
            // The block is recorded under the current program's prefix, which makes that program
            // its owner.
            const DosResult<uint16_t> segment =
                memory.allocate(registers.bx(), machine_.current_process().psp_segment);
            if (trace.on())
                trace.line("21.48 allocate_memory paragraphs=" + Trace::hex16(registers.bx()) +
                           (segment ? " -> " + Trace::hex16(*segment)
                                    : " -> CF=1 AX=" + Trace::hex16(segment.error())));
            if (!segment) {
                set_result(registers, segment.error());
                // Only a lack of memory changes BX, to the largest block that could be had.
                // Programs use this by asking for FFFFh paragraphs and then for what BX says. The
                // trace line above must come first, as it prints the size requested.
                if (segment.error() == dos_error::not_enough_memory)
                    registers.set_bx(memory.largest_free());
                return true;
            }
            succeed(registers);
            registers.set_ax(*segment);
            return true;
        }
        case 0x49: {
            const DosResult<> freed = memory.free(registers.es);
            if (trace.on())
                trace.line("21.49 free_memory segment=" + Trace::hex16(registers.es) +
                           (freed ? " -> CF=0" : " -> CF=1 AX=" + Trace::hex16(freed.error())));
            set_result(registers, freed ? 0 : freed.error());
            return true;
        }
        case 0x4A:
            if (machine_.resize_memory(registers.es, registers.bx())) {
                succeed(registers);
            } else {
                set_result(registers, machine_.last_error());
                // BX then tells how far the block at ES could grow, which is not the same as the
                // largest free block given by 48h.
                if (machine_.last_error() == dos_error::not_enough_memory)
                    registers.set_bx(memory.largest_resize(registers.es));
            }
            return true;
        case 0x4B:
            if (registers.al() == 0x01) {
                load_only(registers);
                return true;
            }
            if (registers.al() == 0x03) {
                load_overlay(registers);
                return true;
            }
            if (registers.al() != 0) return false;
            // The child is not started from inside this service: the request is noted and the CPU
            // stopped, so that whoever runs the CPU can act on it. The registers stay untouched
            // because they still hold the name and parameter addresses. Subfunctions 1 and 3 are
            // done on the spot.
            pending_ = Pending::exec;
            cpu_->stop();
            return true;
        case 0x4D:
            registers.set_ax(machine_.child_return_code());
            return true;
        case 0x50:
            // One process at a time runs here: only its own prefix is taken.
            return true;
        case 0x52: {
            // DOS's list of lists, the first arena header's segment before it.
            const FarPtr list = machine_.list_of_lists();
            uint16_t offset = 0;
            // ES is filled in directly, while BX needs a local because it is set through a call.
            memory.contains(list, registers.es, offset);
            registers.set_bx(offset);
            // Reports the whole table area from offset 0, since a program may follow pointers from
            // the list to the tables around it.
            wrote(DosTables::segment, 0, DosTables::end);
            return true;
        }
        case 0x51:
        case 0x62:
            registers.set_bx(machine_.current_process().psp_segment);
            return true;
        case 0x54:
            registers.set_al(0);
            return true;
        case 0x58:
            // Subfunctions 0 and 2 ask for a setting and get 0. The others are accepted with
            // success and change nothing.
            if (registers.al() == 0 || registers.al() == 2) registers.set_ax(0);
            succeed(registers);
            return true;
        case 0x59:
            // Details recorded with an error take precedence; otherwise the plain error code is
            // returned with a general class, action and locus.
            if (extended_error_given_) {
                registers.set_ax(extended_error_.error);
                registers.set_bx(extended_error_.class_action);
                // Only CH, the locus, belongs to the answer, so CL is kept: locus 1 with CX=1234h
                // gives 0134h.
                registers.set_cx(
                    static_cast<uint16_t>((registers.ecx & 0x00FF) | extended_error_.locus << 8));
                return true;
            }
            registers.set_ax(last_error_);
            registers.set_bx(0x0D01);  // class: unknown; action: retry later
            registers.set_cx(static_cast<uint16_t>((registers.ecx & 0x00FF) | 0x0100));
            return true;
        case 0x66:
            if (registers.al() == 1) {
                succeed(registers);
                // BX is the active code page and DX the system's default; one page serves as both
                // here.
                registers.set_bx(code_page().number());
                registers.set_dx(code_page().number());
                return true;
            }
            return false;
        default:
            return false;
    }
}

}  // namespace platform::emulated
