// SPDX-License-Identifier: GPL-2.0-or-later
// DOS programs on the CPU: the process run loop, the vectors, load and
// execute, and the ends of a program that the CPU cannot go on with.
#include "platform/emulated/kernel/dos_runner.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <utility>

#include "platform/emulated/kernel/machine.hpp"
#include "video_bios.hpp"

namespace platform::emulated {

namespace {

constexpr uint32_t default_vector(uint8_t number) {
    return uint32_t{bios_segment} << 16 | uint32_t{number} * 4u;
}

constexpr uint16_t bios_data = 0x40;
// Where a PC starts: a program jumps there (or to FFFFh:0000h) to restart it.
constexpr uint32_t restart_offset = 0xFFF0;

std::string hex_bytes(const uint8_t* bytes, int count) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (int i = 0; i < count; ++i) {
        if (i != 0) text += ' ';
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0F];
    }
    return text;
}

std::string address(uint16_t segment, uint16_t offset) {
    return Trace::hex16(segment).substr(0, 4) + ':' + Trace::hex16(offset).substr(0, 4);
}

}  // namespace

DosRunner::DosRunner(Machine& machine)
    : machine_(machine),
      time_left_us_(uint64_t{machine.cpu_time_limit_ms()} * 1000),
      time_limited_(machine.cpu_time_limit_ms() != 0) {}

DosRunner::~DosRunner() = default;

void DosRunner::set_up_vectors() {
    Memory& memory = machine_.memory();
    for (unsigned number = 0; number < 256; ++number) {
        const uint32_t vector = default_vector(static_cast<uint8_t>(number));
        memory.set_word(0, static_cast<uint16_t>(number * 4), static_cast<uint16_t>(vector));
        memory.set_word(0, static_cast<uint16_t>(number * 4 + 2), bios_segment);
        // INT n, IRET: what a program that chains on to the vector runs.
        const auto stub = static_cast<uint16_t>(number * 4);
        memory.set_byte(bios_segment, stub, 0xCD);
        memory.set_byte(bios_segment, static_cast<uint16_t>(stub + 1),
                        static_cast<uint8_t>(number));
        memory.set_byte(bios_segment, static_cast<uint16_t>(stub + 2), 0xCF);
        memory.set_byte(bios_segment, static_cast<uint16_t>(stub + 3), 0x90);
    }
    video_bios::write_bios_tables(machine_);
    wrote(0, 0, 0x500);
    wrote(bios_segment, 0, 0x10000);
}

DosResult<> DosRunner::execute(const char* name, const DosImage& image, const ProgramStart& start) {
    if (!cpu_ && !vectors_set_ && cpu_error_.empty()) {
        cpu_ = make_cpu();
        if (cpu_) set_up_vectors();
        vectors_set_ = cpu_ != nullptr;
    }
    if (!cpu_ && !vectors_set_) {
        if (machine_.trace().on()) machine_.trace().line("-- no CPU: " + cpu_error_);
        return dos_failure(dos_error::invalid_format);
    }
    const BuiltinProgram program{name,
                                 [this, &image](Dos&) {
                                     Memory& memory = machine_.memory();
                                     const uint16_t psp = machine_.current_process().psp_segment;
                                     const uint16_t paragraphs = memory.block(psp)->paragraphs;
                                     const ProgramEntry16 entry =
                                         place_image(image, memory, psp, paragraphs);
                                     wrote(psp, 0, uint32_t{paragraphs} * 16);
                                     CpuRegisters registers{};
                                     registers.cs = entry.cs;
                                     registers.ip = entry.ip;
                                     registers.ss = entry.ss;
                                     registers.esp = entry.sp;
                                     registers.ds = psp;
                                     registers.es = psp;
                                     registers.eflags = 0x0202;
                                     registers.ecx = 0x00FF;
                                     registers.edx = psp;
                                     run_process(registers);
                                 },
                                 image_paragraphs(image)};
    const RunResult result = machine_.start_program(program, start);
    if (!result) return failure_of(result);
    return {};
}

void DosRunner::run_process(CpuRegisters registers) {
    chained_iret_ = no_iret;
    while (true) {
        pending_ = Pending::none;
        if (time_limited_ && time_left_us_ == 0) fault("The CPU time limit is spent");
        if (!cpu_) renew_cpu();
        const auto started = std::chrono::steady_clock::now();
        const Cpu::End end = cpu_->run(registers, registers, time_limited_ ? time_left_us_ : 0);
        if (time_limited_) {
            const auto spent = std::chrono::duration_cast<std::chrono::microseconds>(
                std::chrono::steady_clock::now() - started);
            const auto used = static_cast<uint64_t>(std::max<int64_t>(spent.count(), 1));
            time_left_us_ = used >= time_left_us_ ? 0 : time_left_us_ - used;
        }
        if (pending_exception_) std::rethrow_exception(std::exchange(pending_exception_, nullptr));
        if (pending_ == Pending::exec) {
            exec(registers);
            continue;
        }
        if (pending_ == Pending::fault) fault(fault_message_);
        if (end == Cpu::End::stopped) {
            // The end of a slice (or of the time limit, seen above): what a
            // program wrote before going quiet is shown, and a program that
            // never calls DOS can be ended from the keyboard.
            machine_.output_refresh().at_slice_end(machine_.screen());
            deliver_timer(registers);
            look_for_break(registers);
            continue;
        }
        const uint8_t* code = linear(registers.cs, registers.ip);
        const std::string at = address(registers.cs, registers.ip);
        if (end == Cpu::End::broken) {
            // Given up; the next program to run (its parent, if that runs
            // here too) gets a new CPU.
            cpu_.reset();
            fault("The CPU cannot run the code of this program (it started at " + at + ")");
        }
        if (end == Cpu::End::invalid_instruction)
            fault("Invalid instruction " + hex_bytes(code, 4) + " at " + at);
        fault("The CPU stopped at " + at + " (" + hex_bytes(code, 4) + ")");
    }
}

bool DosRunner::slice_end_wanted() {
    // The tick count moves on while the program runs, for a program that
    // waits on it without a call.
    TickClock& clock = machine_.tick_clock();
    clock.advance();
    // Both asked at every slice: the refresh counts the slices.
    const bool output = machine_.output_refresh().slice_end_wanted();
    return output || (!machine_.keys_redirected() && machine_.keyboard().keys_may_wait()) ||
           (clock.due() && timer_hooked());
}

uint32_t DosRunner::vector_of(uint8_t number) const {
    // Read as an atomic: the slice thread asks while the program may set it.
    auto* entry = reinterpret_cast<uint32_t*>(machine_.memory().base() + number * 4u);
    return std::atomic_ref<uint32_t>(*entry).load(std::memory_order_relaxed);
}

bool DosRunner::timer_hooked() const {
    return vector_of(0x08) != default_vector(0x08) || vector_of(0x1C) != default_vector(0x1C);
}

void DosRunner::deliver_timer(CpuRegisters& registers) {
    TickClock& clock = machine_.tick_clock();
    if (!clock.due()) return;
    if (!timer_hooked()) {
        clock.take_due(0);
        return;
    }
    // With interrupts off the ticks wait, as the interrupt controller holds
    // them.
    if ((registers.eflags & cpu_flag::interrupt) == 0) return;
    // The ticks of a slice, each as its interrupt: a program's INT 08h
    // first, then its INT 1Ch, as the BIOS's INT 08h calls it. Each frame
    // goes on where the one before it was delivered.
    const uint32_t timer = vector_of(0x08);
    const uint32_t user = vector_of(0x1C);
    constexpr uint32_t most = 4;
    for (uint32_t due = clock.take_due(most); due > 0; --due) {
        if (user != default_vector(0x1C)) deliver(registers, 0x1C, user);
        if (timer != default_vector(0x08)) deliver(registers, 0x08, timer);
    }
}

void DosRunner::look_for_break(CpuRegisters& registers) {
    if (machine_.keys_redirected() || !machine_.keyboard().take_break()) return;
    // A program that turned BREAK off gets it at its next console call, as
    // DOS checks there; otherwise it is DOS's break at once.
    break_typed_ = true;
    if (!machine_.break_turned_off()) take_break(registers, false);
}

void DosRunner::take_break(CpuRegisters& registers, bool in_call) {
    break_typed_ = false;
    Screen& screen = machine_.screen();
    for (const uint8_t shown : {'^', 'C', '\r', '\n'}) screen.teletype(shown);
    if (in_call) throw ProgramEnd{0, termination::ctrl_c};
    // Between two instructions: the program's own INT 23h returns to them.
    Memory& memory = machine_.memory();
    const uint32_t vector = uint32_t{memory.word(0, 0x23 * 4 + 2)} << 16 | memory.word(0, 0x23 * 4);
    if (vector == default_vector(0x23)) throw ProgramEnd{0, termination::ctrl_c};
    deliver(registers, 0x23, vector);
}

std::unique_ptr<Cpu> DosRunner::make_cpu() {
    std::unique_ptr<Cpu> cpu = Cpu::create(machine_.memory().base(), *this, cpu_error_);
    if (!cpu) return nullptr;
    if (counting_) cpu->count_instructions();
    const uint32_t bios = uint32_t{bios_segment} * 16;
    if (!cpu->watch_code(bios, bios + 0xFFFF)) {
        cpu_error_ = "the BIOS segment cannot be watched";
        return nullptr;
    }
    return cpu;
}

void DosRunner::renew_cpu() {
    cpu_ = make_cpu();
    if (!cpu_) fault("The CPU cannot be made again: " + cpu_error_);
}

void DosRunner::watched_code(Cpu& cpu, uint32_t linear) {
    // The run is ending for a service: the instruction is run, if at all,
    // when it goes on.
    if (pending_ != Pending::none || pending_exception_) return;
    const uint32_t offset = linear - uint32_t{bios_segment} * 16;
    if (offset < 0x400 && offset % 4 == 0) return;  // INT n: a chain on to the vector
    if (offset == chained_iret_) {
        chained_iret_ = no_iret;
        return;
    }
    // Elsewhere only a jump or call that went astray lands; the bytes there
    // are no program's code.
    const std::string at = address(bios_segment, static_cast<uint16_t>(offset));
    fault_message_ = offset == restart_offset
                         ? "Restart of the PC (a jump to " + at + ") is not served"
                         : "Jump into the BIOS at " + at + ", where no interrupt's entry is";
    pending_ = Pending::fault;
    cpu.stop();
}

void DosRunner::fault(const std::string& message) {
    Trace& trace = machine_.trace();
    if (trace.on()) trace.line("-- fault " + Trace::quote(message.c_str()));
    Screen& screen = machine_.screen();
    if (screen.cursor_column() != 0) {
        screen.teletype('\r');
        screen.teletype('\n');
    }
    for (const char c : message + "\r\n") screen.teletype(static_cast<uint8_t>(c));
    throw ProgramEnd{fault_return_code, termination::normal};
}

void DosRunner::interrupt(Cpu& cpu, CpuRegisters& registers, uint8_t number) {
    try {
        Memory& memory = machine_.memory();
        const uint32_t vector = uint32_t{memory.word(0, static_cast<uint16_t>(number * 4 + 2))}
                                    << 16 |
                                memory.word(0, static_cast<uint16_t>(number * 4));
        const bool chained = registers.cs == bios_segment && registers.ip == number * 4u + 2;
        if (chained) {
            chained_iret_ = registers.ip;
            // The IRET behind takes the flags from the stack: the result goes
            // there.
            const auto at = static_cast<uint16_t>(registers.sp() + 4);
            const uint16_t stacked = memory.word(registers.ss, at);
            registers.eflags = (registers.eflags & ~0xFFFFu) | stacked;
            serve(registers, number, stacked);
            memory.set_word(registers.ss, at, static_cast<uint16_t>(registers.eflags));
        } else if (vector == default_vector(number)) {
            serve(registers, number, registers.eflags);
        } else {
            deliver(registers, number, vector);
        }
        machine_.output_refresh().after_service(machine_.screen());
    } catch (const ProgramEnd& end) {
        if (end.how == termination::ctrl_c && number == 0x21 && deliver_break(registers)) return;
        pending_exception_ = std::current_exception();
        cpu.stop();
    } catch (...) {
        pending_exception_ = std::current_exception();
        cpu.stop();
    }
}

bool DosRunner::deliver_break(CpuRegisters& registers) {
    // DOS's break at a console read: a program that set INT 23h gets it
    // with the registers of its call, which is made again when the handler
    // returns with IRET, as DOS does.
    Memory& memory = machine_.memory();
    const uint32_t vector = uint32_t{memory.word(0, 0x23 * 4 + 2)} << 16 | memory.word(0, 0x23 * 4);
    if (vector == default_vector(0x23)) return false;
    registers.ip = static_cast<uint16_t>(registers.ip - 2);
    deliver(registers, 0x23, vector);
    return true;
}

void DosRunner::deliver(CpuRegisters& registers, uint8_t, uint32_t vector) {
    Memory& memory = machine_.memory();
    uint16_t sp = registers.sp();
    for (const uint16_t word :
         {static_cast<uint16_t>(registers.eflags), registers.cs, registers.ip}) {
        sp = static_cast<uint16_t>(sp - 2);
        memory.set_word(registers.ss, sp, word);
    }
    registers.set_sp(sp);
    registers.eflags &= ~(cpu_flag::interrupt | cpu_flag::trap);
    registers.cs = static_cast<uint16_t>(vector >> 16);
    registers.ip = static_cast<uint16_t>(vector);
}

void DosRunner::serve(CpuRegisters& registers, uint8_t number, uint32_t) {
    Trace& trace = machine_.trace();
    switch (number) {
        case 0x21:
            dos_service(registers);
            return;
        case 0x10:
            video_service(registers);
            return;
        case 0x16:
            keyboard_service(registers);
            return;
        case 0x1A:
            clock_service(registers);
            return;
        case 0x11:
            registers.set_ax(machine_.memory().word(bios_data, 0x10));
            return;
        case 0x12:
            registers.set_ax(machine_.memory().word(bios_data, 0x13));
            return;
        case 0x20:
            if (trace.on()) trace.line("20 end_program");
            throw ProgramEnd{0, termination::normal};
        case 0x23:
            throw ProgramEnd{0, termination::ctrl_c};
        case 0x24:
            registers.set_al(3);  // fail the call
            return;
        case 0x00:
            fault("Divide overflow at " + address(registers.cs, registers.ip));
        case 0x13:
        case 0x25:
        case 0x26:
        case 0x27:
            fault("Unsupported service INT " + Trace::hex8(number) + " AH=" +
                  Trace::hex8(registers.ah()) + " at " + address(registers.cs, registers.ip));
        default:
            // What a PC without that driver or extension answers: nothing.
            return;
    }
}

void DosRunner::exec(CpuRegisters& registers) {
    Memory& memory = machine_.memory();
    const std::string path = guest_string(registers.ds, registers.dx());
    const uint16_t es = registers.es;
    const uint16_t bx = registers.bx();
    const auto far_at = [&](uint16_t offset) {
        return memory.far(memory.word(es, static_cast<uint16_t>(bx + offset + 2)),
                          memory.word(es, static_cast<uint16_t>(bx + offset)));
    };
    ExecBlock block{memory.word(es, bx), far_at(2), far_at(6), far_at(10)};
    SavedStack saved{registers.sp(), registers.ss};
    const CpuRegisters kept = registers;
    // The child's calls go through the same entries; a call chained on to
    // 4Bh goes on at its IRET.
    const uint32_t iret = chained_iret_;
    const bool loaded = machine_.load_and_execute(path.c_str(), block, saved);
    chained_iret_ = iret;
    registers = kept;
    if (loaded) {
        succeed(registers);
    } else {
        set_result(registers, machine_.last_error());
    }
    // Through a chained vector the result goes to the flags on the stack.
    if (registers.cs == bios_segment && registers.ip == 0x21 * 4 + 2) {
        const auto at = static_cast<uint16_t>(registers.sp() + 4);
        const uint16_t stacked = memory.word(registers.ss, at);
        memory.set_word(registers.ss, at,
                        static_cast<uint16_t>((stacked & ~cpu_flag::carry) |
                                              (registers.eflags & cpu_flag::carry)));
    }
}

void DosRunner::set_result(CpuRegisters& registers, uint16_t error) {
    if (error == 0) {
        succeed(registers);
        return;
    }
    registers.eflags |= cpu_flag::carry;
    registers.set_ax(error);
    last_error_ = error;
}

void DosRunner::succeed(CpuRegisters& registers) {
    registers.eflags &= ~cpu_flag::carry;
}

uint8_t* DosRunner::linear(uint16_t segment, uint16_t offset) {
    return machine_.memory().at(segment, offset);
}

std::string DosRunner::guest_string(uint16_t segment, uint16_t offset, size_t limit) {
    std::string text;
    for (size_t i = 0; i < limit; ++i) {
        const uint8_t byte = machine_.memory().byte(segment, static_cast<uint16_t>(offset + i));
        if (byte == 0) return text;
        text += static_cast<char>(byte);
    }
    // No end within the limit: no path DOS would take.
    return std::string(1, '\x01');
}

void DosRunner::wrote(uint16_t segment, uint16_t offset, uint32_t count) {
    if (cpu_) cpu_->forget_code(Memory::linear(segment, offset), count);
}

void DosRunner::wrote_in_segment(uint16_t segment, uint16_t offset, uint32_t count) {
    const uint32_t before_end = std::min<uint32_t>(count, 0x10000u - offset);
    wrote(segment, offset, before_end);
    if (count > before_end) wrote(segment, 0, count - before_end);
}

void DosRunner::count_instructions() {
    if (!counting_ && cpu_) cpu_->count_instructions();
    counting_ = true;
}

uint64_t DosRunner::instructions() const {
    return cpu_ ? cpu_->instructions() : 0;
}

}  // namespace platform::emulated
