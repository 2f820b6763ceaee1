// SPDX-License-Identifier: GPL-2.0-or-later
// DOS programs on the CPU: the process run loop, the vectors, load and
// execute, and the ends of a program that the CPU cannot go on with.
#include "platform/emulated/kernel/dos_runner.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <utility>

#include "platform/emulated/kernel/country.hpp"
#include "platform/emulated/kernel/machine.hpp"
#include "video_bios.hpp"

namespace platform::emulated {

namespace {

constexpr uint32_t default_vector(uint8_t number) {
    return uint32_t{bios_segment} << 16 | uint32_t{number} * 4u;
}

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

// A call chained on to a default vector: its INT n at F000h:n*4 came from
// the program's handler, and the IRET behind it takes the flags from the
// stack, where the result goes.
bool chained_call(const CpuRegisters& registers, uint8_t number) {
    return registers.cs == bios_segment && registers.ip == number * 4u + 2;
}

uint16_t stacked_flags_at(const CpuRegisters& registers) {
    return static_cast<uint16_t>(registers.sp() + 4);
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
    video_bios::write_bios_tables(memory);
    forget_code(0, 0, 0x500);
    country::install(memory);
    forget_code(country::data_segment, 0, country::place::end);
    forget_code(bios_segment, 0, 0x10000);
}

DosResult<> DosRunner::execute(const char* name, const DosImage& image, const ProgramStart& start) {
    if (!cpu_ && !vectors_set_ && cpu_error_.empty()) {
        cpu_ = make_cpu();
        if (cpu_) set_up_vectors();
        vectors_set_ = cpu_ != nullptr;
    }
    if (!cpu_ && !vectors_set_) no_cpu();
    const BuiltinProgram program{name,
                                 [this, &image](Dos&) {
                                     Memory& memory = machine_.memory();
                                     const uint16_t psp = machine_.current_process().psp_segment;
                                     const uint16_t paragraphs = memory.block(psp)->paragraphs;
                                     const ProgramEntry16 entry =
                                         place_image(image, memory, psp, paragraphs);
                                     forget_code(psp, 0, uint32_t{paragraphs} * 16);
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
        try {
            run_slices(registers);
        } catch (const ProgramEnd& end) {
            if (!end_loaded_child(registers, end)) throw;
        }
    }
}

void DosRunner::run_slices(CpuRegisters& registers) {
    while (true) {
        pending_ = Pending::none;
        if (time_limited_ && time_left_us_ == 0) fault("The CPU time limit is spent");
        // The program sees video memory as the screen shows it.
        machine_.screen().settle();
        const auto started = std::chrono::steady_clock::now();
        const Cpu::End end = cpu_->run(registers, registers, time_limited_ ? time_left_us_ : 0);
        // What the program wrote into the BIOS data (a cursor) holds from now.
        machine_.screen().adopt_bios_data();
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
            // Keys typed meanwhile go into the BIOS's ring, where a program
            // may look for them itself; a Ctrl-C among them is DOS's break.
            if (!machine_.keys_redirected()) machine_.keyboard().fill_ring();
            look_for_break(registers);
            continue;
        }
        fault_at_stop(end, registers);
    }
}

void DosRunner::fault_at_stop(Cpu::End end, const CpuRegisters& registers) {
    const uint8_t* code = machine_.memory().at(registers.cs, registers.ip);
    const std::string at = address(registers.cs, registers.ip);
    if (end == Cpu::End::invalid_instruction)
        fault("Invalid instruction " + hex_bytes(code, 4) + " at " + at);
    fault(fault_text(cpu_->fault_number()) + " at " + at + " (" + hex_bytes(code, 4) + ")");
}

std::string DosRunner::fault_text(uint8_t number) {
    switch (number) {
        case 5:
            return "BOUND range exceeded";
        case 7:
            return "Coprocessor instruction (the PC has none)";
        case 12:
            return "Stack access past the end of its segment";
        case 13:
            return "Memory access past the end of its segment";
        default:
            return "The CPU stopped";
    }
}

bool DosRunner::takes_fault(uint8_t number) {
    // A divide error is served (it ends the program) like an interrupt; any
    // other fault goes to the program only if it took its vector.
    return number == 0 || vector(number) != default_vector(number);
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
        if (user != default_vector(0x1C)) deliver(registers, user);
        if (timer != default_vector(0x08)) deliver(registers, timer);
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
    machine_.show_break();
    if (in_call) throw ProgramEnd{0, termination::ctrl_c};
    // Between two instructions: the program's own INT 23h returns to them.
    if (vector(0x23) == default_vector(0x23)) throw ProgramEnd{0, termination::ctrl_c};
    deliver(registers, vector(0x23));
}

uint32_t DosRunner::vector(uint8_t number) const {
    const Memory& memory = machine_.memory();
    const auto entry = static_cast<uint16_t>(number * 4);
    return uint32_t{memory.word(0, static_cast<uint16_t>(entry + 2))} << 16 | memory.word(0, entry);
}

std::unique_ptr<Cpu> DosRunner::make_cpu() {
    CpuResult made = Cpu::create(machine_.memory().base(), *this);
    if (!made) {
        cpu_error_ = made.error();
        return nullptr;
    }
    std::unique_ptr<Cpu> cpu = std::move(*made);
    if (counting_) cpu->count_instructions();
    const uint32_t bios = uint32_t{bios_segment} * 16;
    if (!cpu->watch_code(bios, bios + 0xFFFF)) {
        cpu_error_ = "the BIOS segment cannot be watched";
        return nullptr;
    }
    return cpu;
}

void DosRunner::no_cpu() {
    if (machine_.trace().on()) machine_.trace().line("-- no CPU: " + cpu_error_);
    throw PcFailure{"the CPU for DOS programs cannot be made: " + cpu_error_};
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

void DosRunner::put_stacked_flags(const CpuRegisters& registers) {
    machine_.memory().set_word(registers.ss, stacked_flags_at(registers),
                               static_cast<uint16_t>(registers.eflags));
}

void DosRunner::interrupt(Cpu& cpu, CpuRegisters& registers, uint8_t number) {
    machine_.screen().adopt_bios_data();
    try {
        if (chained_call(registers, number)) {
            chained_iret_ = registers.ip;
            const uint16_t stacked =
                machine_.memory().word(registers.ss, stacked_flags_at(registers));
            registers.eflags = (registers.eflags & ~0xFFFFu) | stacked;
            serve(registers, number);
            put_stacked_flags(registers);
        } else if (vector(number) == default_vector(number)) {
            serve(registers, number);
        } else {
            deliver(registers, vector(number));
        }
        machine_.screen().settle();
        machine_.output_refresh().after_service(machine_.screen());
    } catch (const ProgramEnd& end) {
        if (end.how == termination::ctrl_c && number == 0x21 && deliver_break(registers)) {
            machine_.screen().settle();
            return;
        }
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
    if (vector(0x23) == default_vector(0x23)) return false;
    registers.ip = static_cast<uint16_t>(registers.ip - 2);
    deliver(registers, vector(0x23));
    return true;
}

void DosRunner::deliver(CpuRegisters& registers, uint32_t vector) {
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
    const CpuRegisters kept = registers;
    // The child's calls go through the same entries; a call chained on to
    // 4Bh goes on at its IRET.
    const uint32_t iret = chained_iret_;
    const DosResult<> loaded = machine_.execute(path.c_str(), block);
    chained_iret_ = iret;
    registers = kept;
    reply(registers, Report::carry, loaded);
    if (chained_call(registers, 0x21)) put_stacked_flags(registers);
}

void DosRunner::request_exec() {
    pending_ = Pending::exec;
    cpu_->stop();
}

uint16_t DosRunner::bios_key() {
    if (peeked_key_ >= 0) return static_cast<uint16_t>(std::exchange(peeked_key_, -1));
    Keyboard& keyboard = machine_.keyboard();
    if (!keyboard.scan_code_pending()) {
        if (!machine_.keys_redirected()) keyboard.fill_ring();
        if (const std::optional<uint16_t> word = keyboard.take_ring_word()) return *word;
    }
    // Nothing in the ring: the host's next key, which may be waited for (or
    // a byte of redirected input, which has no scan code).
    keyboard.forget_last_word();
    const uint8_t character = machine_.direct_key(CallNote::none());
    if (character != 0) {
        const std::optional<uint16_t> word = keyboard.last_word();
        return word && static_cast<uint8_t>(*word) == character ? *word : character;
    }
    return static_cast<uint16_t>(machine_.direct_key(CallNote::none()) << 8);
}

std::optional<uint16_t> DosRunner::peek_bios_key() {
    if (peeked_key_ >= 0) return static_cast<uint16_t>(peeked_key_);
    Keyboard& keyboard = machine_.keyboard();
    if (!keyboard.scan_code_pending()) {
        if (!machine_.keys_redirected()) keyboard.fill_ring();
        if (const std::optional<uint16_t> word = keyboard.peek_ring_word()) return word;
    }
    if (!machine_.key_ready()) return std::nullopt;
    peeked_key_ = bios_key();
    return static_cast<uint16_t>(peeked_key_);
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

void DosRunner::forget_code(uint16_t segment, uint16_t offset, uint32_t count) {
    if (cpu_) cpu_->forget_code(Memory::linear(segment, offset), count);
}

void DosRunner::forget_code_in_segment(uint16_t segment, uint16_t offset, uint32_t count) {
    const uint32_t before_end = std::min<uint32_t>(count, 0x10000u - offset);
    forget_code(segment, offset, before_end);
    if (count > before_end) forget_code(segment, 0, count - before_end);
}

void DosRunner::count_instructions() {
    if (!counting_ && cpu_) cpu_->count_instructions();
    counting_ = true;
}

uint64_t DosRunner::instructions() const {
    return cpu_ ? cpu_->instructions() : 0;
}

}  // namespace platform::emulated
