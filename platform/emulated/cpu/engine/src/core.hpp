// SPDX-License-Identifier: GPL-2.0-or-later
// The engine's state and the helpers every instruction uses: fetching,
// memory through segments, the ModR/M operand, the stack, the flags.
#pragma once

#include <array>
#include <bit>
#include <cstring>

#include "cpu_engine/engine.hpp"

namespace cpu_engine {

static_assert(std::endian::native == std::endian::little, "registers are kept little-endian");

// Thrown by a fault; caught by the run loop, which undoes the instruction.
struct Fault {
    uint8_t vector;
};

// How the arithmetic flags follow from the last result (computed when read).
enum class Lazy : uint8_t { none, add, adc, sub, sbb, logic, inc, dec };

constexpr uint32_t wrap_mask = Engine::memory_size - 1;

template <class T>
constexpr uint32_t sign_bit = uint32_t{1} << (sizeof(T) * 8 - 1);

inline bool parity_even(uint32_t value) {
    return (std::popcount(value & 0xFFu) & 1) == 0;
}

struct Engine::Core {
    Core(Engine& engine, uint8_t* memory, Hooks& hooks)
        : engine_(engine), mem(memory), hooks_(hooks) {}

    Engine& engine_;
    uint8_t* const mem;
    Hooks& hooks_;

    uint32_t r[8] = {};
    uint32_t eip = 0;
    uint16_t sreg[6] = {};
    uint32_t base[6] = {};
    // EFLAGS; the arithmetic bits only while lazy == none.
    uint32_t flags = 0x0002;
    Lazy lazy = Lazy::none;
    uint8_t lazy_size = 4;  // bytes of the last result
    uint32_t lazy_result = 0, lazy_a = 0, lazy_b = 0;
    uint32_t cr0 = 0x00000004;
    uint32_t cr2 = 0, cr3 = 0;
    uint32_t dr[8] = {};
    uint32_t tr[8] = {};
    uint16_t gdt_limit = 0xFFFF, idt_limit = 0x03FF;
    uint32_t gdt_base = 0, idt_base = 0;

    // No range: a first address that no CS:IP reaches.
    uint32_t watch_first = 0xFFFFFFFFu, watch_span = 0;
    bool watching = false;
    uint64_t executed = 0;

    // The instruction being run.
    uint32_t start_eip = 0, start_esp = 0, fetch_limit = 0;
    bool o32 = false, a32 = false, lock = false;
    int8_t seg_override = -1;
    uint8_t rep = 0;            // 0, F2h or F3h
    bool inhibit = false;       // after MOV SS or POP SS: no trap before the next
    bool trap_pending = false;  // TF was set as the instruction began
    // A held-back trap, TF or a watched CS: the next step takes the careful
    // way.
    bool attention = false;
    // CS's 64 KiB reach into the watched range: every instruction is looked
    // at (in the careful step); elsewhere none needs to be.
    bool cs_watched = false;
    void recheck() { attention = inhibit || (flags & flag::trap) || cs_watched; }
    void recheck_watch() {
        cs_watched =
            watching && base[cs] <= watch_first + watch_span && base[cs] + 0xFFFF >= watch_first;
        recheck();
    }
    void hold_trap() {
        inhibit = true;
        attention = true;
    }
    // The ModR/M operand.
    uint8_t modrm = 0;
    bool rm_is_reg = false;
    uint8_t ea_seg = ds;
    uint32_t ea = 0;

    [[noreturn]] static void fault(uint8_t number) { throw Fault{number}; }
    [[noreturn]] static void undefined() { fault(vector::invalid_opcode); }

    // --- fetching, past the end of CS a #GP --------------------------------
    // An instruction ends by CS's 64 KiB and within 15 bytes.
    [[gnu::always_inline]] uint8_t fetch8() {
        if (eip >= fetch_limit) [[unlikely]]
            fault(vector::general_fault);
        return mem[(base[cs] + eip++) & wrap_mask];
    }
    // Two or four bytes with one check: the bytes may still wrap at 1 MiB.
    [[gnu::always_inline]] uint16_t fetch16() {
        const uint32_t ip = eip;
        if (ip + 2 > fetch_limit) [[unlikely]]
            fault(vector::general_fault);
        eip = ip + 2;
        const uint32_t at = base[cs] + ip;
        return static_cast<uint16_t>(mem[at & wrap_mask] | mem[(at + 1) & wrap_mask] << 8);
    }
    [[gnu::always_inline]] uint32_t fetch32() {
        const uint32_t ip = eip;
        if (ip + 4 > fetch_limit) [[unlikely]]
            fault(vector::general_fault);
        eip = ip + 4;
        const uint32_t at = base[cs] + ip;
        if ((at & wrap_mask) <= wrap_mask - 3) [[likely]] {
            uint32_t value;
            std::memcpy(&value, mem + (at & wrap_mask), sizeof value);
            return value;
        }
        uint32_t value = 0;
        for (uint32_t i = 0; i < 4; ++i) value |= uint32_t{mem[(at + i) & wrap_mask]} << 8 * i;
        return value;
    }
    uint32_t fetch_imm(bool wide) { return wide ? fetch32() : fetch16(); }

    // --- memory: an offset past 64 KiB faults, the address wraps at 1 MiB --
    template <class T>
    uint32_t check(uint8_t seg, uint32_t offset) const {
        if (offset > 0x10000u - sizeof(T)) [[unlikely]]
            fault(seg == ss ? vector::stack_fault : vector::general_fault);
        return (base[seg] + offset) & wrap_mask;
    }
    template <class T>
    T load(uint8_t seg, uint32_t offset) const {
        const uint32_t at = check<T>(seg, offset);
        T value;
        if (at <= Engine::memory_size - sizeof(T)) [[likely]] {
            std::memcpy(&value, mem + at, sizeof value);
            return value;
        }
        uint32_t v = 0;
        for (unsigned i = 0; i < sizeof(T); ++i) v |= uint32_t{mem[(at + i) & wrap_mask]} << 8 * i;
        return static_cast<T>(v);
    }
    template <class T>
    void store(uint8_t seg, uint32_t offset, T value) {
        const uint32_t at = check<T>(seg, offset);
        if (at <= Engine::memory_size - sizeof(T)) [[likely]] {
            std::memcpy(mem + at, &value, sizeof value);
            return;
        }
        for (unsigned i = 0; i < sizeof(T); ++i)
            mem[(at + i) & wrap_mask] = static_cast<uint8_t>(uint32_t{value} >> 8 * i);
    }

    // --- registers ----------------------------------------------------------
    template <class T>
    T reg(unsigned n) const {
        if constexpr (sizeof(T) == 1)
            return static_cast<T>(r[n & 3] >> (n & 4 ? 8 : 0));
        else
            return static_cast<T>(r[n]);
    }
    template <class T>
    void set_reg(unsigned n, T value) {
        if constexpr (sizeof(T) == 1) {
            const unsigned shift = n & 4 ? 8 : 0;
            r[n & 3] = (r[n & 3] & ~(0xFFu << shift)) | uint32_t{value} << shift;
        } else if constexpr (sizeof(T) == 2) {
            r[n] = (r[n] & 0xFFFF0000u) | value;
        } else {
            r[n] = value;
        }
    }
    void set_sreg(unsigned n, uint16_t value) {
        sreg[n] = value;
        base[n] = uint32_t{value} << 4;
        if (n == cs) recheck_watch();
    }
    uint8_t data_seg(uint8_t fallback) const {
        return seg_override >= 0 ? static_cast<uint8_t>(seg_override) : fallback;
    }

    // --- the ModR/M operand -------------------------------------------------
    [[gnu::always_inline]] void decode_modrm() {
        modrm = fetch8();
        const unsigned mod = modrm >> 6;
        const unsigned rm = modrm & 7;
        rm_is_reg = mod == 3;
        if (rm_is_reg) return;
        if (a32)
            decode_ea32(mod, rm);
        else
            decode_ea16(mod, rm);
    }
    [[gnu::always_inline]] void decode_ea16(unsigned mod, unsigned rm) {
        static constexpr uint8_t first[8] = {ebx, ebx, ebp, ebp, esi, edi, ebp, ebx};
        static constexpr int8_t second[8] = {esi, edi, esi, edi, -1, -1, -1, -1};
        uint8_t seg = rm == 2 || rm == 3 || rm == 6 ? ss : ds;
        uint32_t offset = 0;
        if (mod == 0 && rm == 6) {
            offset = fetch16();
            seg = ds;
        } else {
            offset = r[first[rm]];
            if (second[rm] >= 0) offset += r[second[rm]];
            if (mod == 1) offset += static_cast<uint32_t>(static_cast<int8_t>(fetch8()));
            if (mod == 2) offset += fetch16();
        }
        ea = offset & 0xFFFF;
        ea_seg = data_seg(seg);
    }
    [[gnu::always_inline]] void decode_ea32(unsigned mod, unsigned rm) {
        uint8_t seg = ds;
        uint32_t offset = 0;
        if (rm == 4) {
            const uint8_t sib = fetch8();
            const unsigned index = (sib >> 3) & 7;
            const unsigned basereg = sib & 7;
            if (basereg == 5 && mod == 0) {
                offset = fetch32();
            } else {
                offset = r[basereg];
                if (basereg == esp || basereg == ebp) seg = ss;
            }
            if (index != 4) offset += r[index] << (sib >> 6);
        } else if (rm == 5 && mod == 0) {
            offset = fetch32();
        } else {
            offset = r[rm];
            if (rm == ebp) seg = ss;
        }
        if (mod == 1) offset += static_cast<uint32_t>(static_cast<int8_t>(fetch8()));
        if (mod == 2) offset += fetch32();
        ea = offset;
        ea_seg = data_seg(seg);
    }
    unsigned modrm_reg() const { return (modrm >> 3) & 7; }
    template <class T>
    T read_rm() const {
        return rm_is_reg ? reg<T>(modrm & 7) : load<T>(ea_seg, ea);
    }
    template <class T>
    void write_rm(T value) {
        if (rm_is_reg)
            set_reg<T>(modrm & 7, value);
        else
            store<T>(ea_seg, ea, value);
    }
    void need_memory() const {
        if (rm_is_reg) undefined();
    }

    // --- the stack (always SP in real mode) ---------------------------------
    template <class T>
    void push(T value) {
        const uint32_t sp = (r[esp] - sizeof(T)) & 0xFFFF;
        store<T>(ss, sp, value);
        set_reg<uint16_t>(esp, static_cast<uint16_t>(sp));
    }
    template <class T>
    T pop() {
        const uint32_t sp = r[esp] & 0xFFFF;
        const T value = load<T>(ss, sp);
        set_reg<uint16_t>(esp, static_cast<uint16_t>(sp + sizeof(T)));
        return value;
    }
    void push_v(uint32_t value) {
        if (o32)
            push<uint32_t>(value);
        else
            push<uint16_t>(static_cast<uint16_t>(value));
    }
    uint32_t pop_v() { return o32 ? pop<uint32_t>() : pop<uint16_t>(); }

    // A near transfer: IP, or EIP with a 32-bit operand, past CS's 64 KiB a
    // #GP at the transfer.
    void jump(uint32_t target) {
        if (!o32) target &= 0xFFFF;
        if (target > 0xFFFF) fault(vector::general_fault);
        eip = target;
    }
    void far_jump(uint16_t segment, uint32_t offset) {
        if (offset > 0xFFFF) fault(vector::general_fault);
        set_sreg(cs, segment);
        eip = offset;
    }

    // --- flags --------------------------------------------------------------
    uint32_t arithmetic_flags() const;
    uint32_t get_flags() {
        if (lazy != Lazy::none) {
            flags = (flags & ~flag::arithmetic) | arithmetic_flags();
            lazy = Lazy::none;
        }
        return flags;
    }
    // The operands and result are kept zero-extended from their size, so
    // that CF and ZF need no size.
    bool carry() const {
        switch (lazy) {
            case Lazy::none:
                return flags & flag::carry;
            case Lazy::add:
                return lazy_result < lazy_a;
            case Lazy::adc:
                return lazy_result <= lazy_a;
            case Lazy::sub:
                return lazy_a < lazy_b;
            case Lazy::sbb:
                return lazy_a <= lazy_b;
            case Lazy::logic:
                return false;
            default:  // inc, dec: the carry from before
                return lazy_b != 0;
        }
    }
    bool zero_flag() const {
        if (lazy == Lazy::none) return flags & flag::zero;
        return lazy_result == 0;
    }
    template <class T>
    void set_lazy(Lazy kind, T result, T a, T b) {
        lazy = kind;
        lazy_size = sizeof(T);
        lazy_result = result;
        lazy_a = a;
        lazy_b = b;
    }
    // FLAGS but the six arithmetic bits, for an instruction that sets all
    // six anew: the last result's flags need not be worked out.
    uint32_t flags_but_arithmetic() {
        lazy = Lazy::none;
        return flags & ~flag::arithmetic;
    }
    // Sets the arithmetic flags given in `mask` to `values`.
    void set_flags(uint32_t mask, uint32_t values) {
        get_flags();
        flags = (flags & ~mask) | (values & mask);
    }
    template <class T>
    static uint32_t result_flags(T result) {
        uint32_t f = 0;
        if (result == 0) f |= flag::zero;
        if (result & sign_bit<T>) f |= flag::sign;
        if (parity_even(result)) f |= flag::parity;
        return f;
    }
    // SF and OF from the last result without the other flags.
    bool sign_flag() const {
        if (lazy == Lazy::none) return flags & flag::sign;
        return (lazy_result >> (lazy_size * 8 - 1)) & 1;
    }
    bool overflow_flag() const {
        const unsigned top = lazy_size * 8 - 1;
        const uint32_t sign = uint32_t{1} << top;
        switch (lazy) {
            case Lazy::none:
                return flags & flag::overflow;
            case Lazy::add:
            case Lazy::adc:
                return (((lazy_a ^ lazy_result) & (lazy_b ^ lazy_result)) >> top) & 1;
            case Lazy::sub:
            case Lazy::sbb:
                return (((lazy_a ^ lazy_b) & (lazy_a ^ lazy_result)) >> top) & 1;
            case Lazy::logic:
                return false;
            case Lazy::inc:
                return lazy_result == sign;
            default:
                return lazy_result == sign - 1;
        }
    }
    [[gnu::always_inline]] bool condition(unsigned code) {
        bool taken;
        switch (code >> 1) {
            case 0:  // O
                taken = overflow_flag();
                break;
            case 1:  // B
                taken = carry();
                break;
            case 2:  // Z
                taken = zero_flag();
                break;
            case 3:  // BE
                taken = carry() || zero_flag();
                break;
            case 4:  // S
                taken = sign_flag();
                break;
            case 5:  // P
                taken = get_flags() & flag::parity;
                break;
            case 6:  // L
                taken = sign_flag() != overflow_flag();
                break;
            default:  // LE
                taken = zero_flag() || sign_flag() != overflow_flag();
                break;
        }
        return taken != (code & 1);
    }

    // --- execution ----------------------------------------------------------
    uint64_t run(uint64_t limit);
    void run_loop(uint64_t last);
    void careful_step();
    uint8_t begin_instruction();
    void execute_0f();
    void take_fault(uint8_t number);
    void software_interrupt(uint8_t number);
    uint32_t read_eflags();
    void write_flags(uint32_t value, bool wide);

    template <class T>
    T alu(unsigned op, T a, T b);
    template <class T>
    void alu_rm(unsigned op, bool to_reg);
    template <class T>
    void group3(unsigned op);
    template <class T>
    T shift(unsigned op, T value, unsigned count);
    template <class T>
    T inc_dec(T value, bool dec);
    template <class T>
    bool string_op(uint8_t opcode);
    void string_instruction(uint8_t opcode);
    template <class T>
    void multiply_divide(unsigned op);
    template <class T>
    T double_shift(T dst, T src, unsigned count, bool left);
    template <class T>
    void bit_test(unsigned op, bool immediate);
    template <class T>
    void bit_scan(bool reverse);
    template <class T>
    void imul_reg(T a, T b);
    void adjust(uint8_t opcode);
    void enter();
    void load_far_pointer(unsigned seg);
    void iret();
    void control_registers(uint8_t opcode);
    void system_group();
};

// What each byte is as a prefix: 0 none, 1-6 a segment (ES+1 to GS+1),
// then operand size, address size, LOCK, REPNE, REP.
namespace prefix {
inline constexpr uint8_t none = 0, segment_es = 1, operand = 7, address = 8, lock = 9, repne = 10,
                         repe = 11;
}

inline constexpr auto prefix_table = [] {
    std::array<uint8_t, 256> table{};
    table[0x26] = prefix::segment_es + es;
    table[0x2E] = prefix::segment_es + cs;
    table[0x36] = prefix::segment_es + ss;
    table[0x3E] = prefix::segment_es + ds;
    table[0x64] = prefix::segment_es + fs;
    table[0x65] = prefix::segment_es + gs;
    table[0x66] = prefix::operand;
    table[0x67] = prefix::address;
    table[0xF0] = prefix::lock;
    table[0xF2] = prefix::repne;
    table[0xF3] = prefix::repe;
    return table;
}();

// Prefixes, in any order and number (up to the length limit), then the
// opcode.
[[gnu::always_inline]] inline uint8_t Engine::Core::begin_instruction() {
    start_eip = eip;
    start_esp = r[esp];
    // Without prefixes a real-mode instruction is at most 6 bytes long, so
    // only CS's end can cut it short; a prefix brings in the 15-byte limit.
    fetch_limit = 0x10000;
    o32 = false;
    a32 = false;
    lock = false;
    seg_override = -1;
    rep = 0;
    ++executed;
    uint8_t byte = fetch8();
    if (prefix_table[byte] == prefix::none) [[likely]]
        return byte;
    // A lone operand-size prefix, the most common one in 32-bit code: nine
    // bytes at most with it, still no 15-byte limit to check.
    if (byte == 0x66) {
        o32 = true;
        byte = fetch8();
        if (prefix_table[byte] == prefix::none) [[likely]]
            return byte;
    }
    while (true) {
        const uint8_t kind = prefix_table[byte];
        if (kind == prefix::none) return byte;
        if (start_eip + 15 < 0x10000) fetch_limit = start_eip + 15;
        if (kind < prefix::operand)
            seg_override = static_cast<int8_t>(kind - prefix::segment_es);
        else if (kind == prefix::operand)
            o32 = true;
        else if (kind == prefix::address)
            a32 = true;
        else if (kind == prefix::lock)
            lock = true;
        else
            rep = byte;
        byte = fetch8();
    }
}

}  // namespace cpu_engine
