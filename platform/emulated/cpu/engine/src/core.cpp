// SPDX-License-Identifier: GPL-2.0-or-later
// The run loop, faults, interrupts and the flags.
#include "core.hpp"

namespace cpu_engine {

namespace {

// FLAGS bits that POPF and IRET can change in real mode (a 386 has no AC
// or ID bit; bit 1 is always set, 3, 5 and 15 always clear).
constexpr uint32_t writable_flags = 0x7FD5;

template <class T>
uint32_t flags_of(Lazy kind, uint32_t result32, uint32_t a32, uint32_t b32) {
    const T result = static_cast<T>(result32);
    const T a = static_cast<T>(a32);
    const T b = static_cast<T>(b32);
    uint32_t f = Engine::Core::result_flags<T>(result);
    constexpr uint32_t top = sign_bit<T>;
    switch (kind) {
        case Lazy::add:
        case Lazy::adc: {
            // An ADC with the carry clear is kept as an ADD (see alu()).
            const bool carry = kind == Lazy::adc ? result <= a : result < a;
            if (carry) f |= flag::carry;
            if ((a ^ result) & (b ^ result) & top) f |= flag::overflow;
            if ((a ^ b ^ result) & 0x10) f |= flag::adjust;
            break;
        }
        case Lazy::sub:
        case Lazy::sbb: {
            const bool borrow = kind == Lazy::sbb ? a <= b : a < b;
            if (borrow) f |= flag::carry;
            if ((a ^ b) & (a ^ result) & top) f |= flag::overflow;
            if ((a ^ b ^ result) & 0x10) f |= flag::adjust;
            break;
        }
        case Lazy::logic:
            break;
        case Lazy::inc:
            // b holds the carry from before, which INC keeps.
            if (b) f |= flag::carry;
            if (result == top) f |= flag::overflow;
            if ((result & 0xF) == 0) f |= flag::adjust;
            break;
        case Lazy::dec:
            if (b) f |= flag::carry;
            if (result == top - 1) f |= flag::overflow;
            if ((result & 0xF) == 0xF) f |= flag::adjust;
            break;
        case Lazy::none:
            break;
    }
    return f;
}

}  // namespace

uint32_t Engine::Core::arithmetic_flags() const {
    switch (lazy_size) {
        case 1:
            return flags_of<uint8_t>(lazy, lazy_result, lazy_a, lazy_b);
        case 2:
            return flags_of<uint16_t>(lazy, lazy_result, lazy_a, lazy_b);
        default:
            return flags_of<uint32_t>(lazy, lazy_result, lazy_a, lazy_b);
    }
}

uint32_t Engine::Core::read_eflags() {
    return get_flags();
}

void Engine::Core::write_flags(uint32_t value, bool wide) {
    get_flags();
    const uint32_t mask = writable_flags;
    flags = (flags & ~mask) | (value & mask) | 0x0002;
    // RF and VM are never set in real mode; a 386 has nothing above them.
    if (wide) flags &= 0x0000FFFFu;
    recheck();
}

void Engine::Core::take_fault(uint8_t number) {
    eip = start_eip;
    r[esp] = start_esp;
    // A fault in a careful step leaves before its trap: TF is looked at
    // again.
    trap_pending = false;
    recheck();
    hooks_.interrupt(engine_, number, Event::fault);
}

void Engine::Core::software_interrupt(uint8_t number) {
    // The interrupt's delivery clears TF: no single-step trap follows.
    trap_pending = false;
    hooks_.interrupt(engine_, number, Event::software);
}

// With a watched CS, a single-step trap or a trap held back by MOV SS: one instruction
// through the loop, then the trap.
void Engine::Core::careful_step() {
    if ((base[cs] + eip) - watch_first <= watch_span) [[unlikely]] {
        hooks_.watched(engine_, base[cs] + eip);
        if (engine_.stop_.load(std::memory_order_relaxed)) return;
    }
    trap_pending = flags & flag::trap;
    inhibit = false;
    attention = false;
    run_loop(executed + 1);
    // After MOV SS or POP SS the trap waits for the next instruction, so
    // that a stack switch (SS, then SP) is never split.
    if (trap_pending && !inhibit) [[unlikely]]
        software_interrupt(vector::debug);
    trap_pending = false;
    recheck();
}

uint64_t Engine::Core::run(uint64_t limit) {
    const uint64_t first = executed;
    const uint64_t last = limit > ~first ? ~uint64_t{0} : first + limit;
    const std::atomic<bool>& stop = engine_.stop_;
    while (executed < last && !stop.load(std::memory_order_relaxed)) {
        try {
            run_loop(last);
        } catch (const Fault& f) {
            take_fault(f.vector);
        }
    }
    return executed - first;
}

// --- Engine ------------------------------------------------------------------

void Hooks::halted(Engine& engine) {
    engine.stop();
}

Engine::Engine(uint8_t* memory, Hooks& hooks)
    : core_(std::make_unique<Core>(*this, memory, hooks)) {}

Engine::~Engine() = default;

Registers Engine::registers() const {
    Registers out{};
    for (int i = 0; i < 8; ++i) out.gpr[i] = core_->r[i];
    out.eip = core_->eip;
    out.eflags = core_->get_flags();
    for (int i = 0; i < 6; ++i) out.sreg[i] = core_->sreg[i];
    return out;
}

void Engine::set_registers(const Registers& registers) {
    Core& c = *core_;
    for (int i = 0; i < 8; ++i) c.r[i] = registers.gpr[i];
    c.eip = registers.eip;
    c.lazy = Lazy::none;
    c.flags = (registers.eflags & 0x7FD5) | 0x0002;
    for (int i = 0; i < 6; ++i) c.set_sreg(i, registers.sreg[i]);
    c.recheck();
}

uint64_t Engine::run(uint64_t limit) {
    stop_.store(false, std::memory_order_relaxed);
    return core_->run(limit);
}

void Engine::watch(uint32_t first, uint32_t last) {
    core_->watching = true;
    core_->watch_first = first;
    core_->watch_span = last - first;
    core_->recheck_watch();
}

uint64_t Engine::instructions() const {
    return core_->executed;
}

uint32_t Engine::cr0() const {
    return core_->cr0;
}

void Engine::deliver(uint8_t number) {
    Core& c = *core_;
    const uint32_t f = c.get_flags();
    const uint32_t sp = c.r[esp] & 0xFFFF;
    const uint16_t words[3] = {static_cast<uint16_t>(f), c.sreg[cs], static_cast<uint16_t>(c.eip)};
    uint32_t at = sp;
    for (const uint16_t word : words) {
        at = (at - 2) & 0xFFFF;
        const uint32_t linear = (c.base[ss] + at) & wrap_mask;
        c.mem[linear] = static_cast<uint8_t>(word);
        c.mem[(linear + 1) & wrap_mask] = static_cast<uint8_t>(word >> 8);
    }
    c.set_reg<uint16_t>(esp, static_cast<uint16_t>(at));
    c.flags &= ~(flag::interrupt | flag::trap);
    c.recheck();
    const uint32_t entry = uint32_t{number} * 4;
    const auto word_at = [&](uint32_t linear) {
        return static_cast<uint16_t>(c.mem[linear] | c.mem[linear + 1] << 8);
    };
    c.set_sreg(cs, word_at(entry + 2));
    c.eip = word_at(entry);
}

}  // namespace cpu_engine
