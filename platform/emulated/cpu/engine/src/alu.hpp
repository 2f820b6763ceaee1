// SPDX-License-Identifier: GPL-2.0-or-later
// Arithmetic, logic, shifts and rotates of one operand size.
#pragma once

#include "core.hpp"

namespace cpu_engine {

// op: 0 ADD, 1 OR, 2 ADC, 3 SBB, 4 AND, 5 SUB, 6 XOR, 7 CMP (as SUB).
template <class T>
[[gnu::always_inline]] inline T Engine::Core::alu(unsigned op, T a, T b) {
    // Each case ends in set_lazy, which keeps only result and operands; flags_of or carry() works
    // the flags out from them later. The cast matters to that: bytes 0xFF + 1 must be kept as 0,
    // so that result < a reads as a carry.
    T result;
    switch (op) {
        case 0:
            result = static_cast<T>(a + b);
            set_lazy<T>(Lazy::add, result, a, b);
            break;
        case 1:
            result = static_cast<T>(a | b);
            set_lazy<T>(Lazy::logic, result, a, b);
            break;
        case 2: {
            // Read before set_lazy replaces the state that carry() looks at.
            const bool c = carry();
            result = static_cast<T>(a + b + c);
            // With a carry in, result <= a means a carry out: 0x10 + 0xFF + 1 gives 0x10 in a
            // byte. Without one, adding 0 also gives result == a but carries nothing, so the kind
            // has to be add.
            set_lazy<T>(c ? Lazy::adc : Lazy::add, result, a, b);
            break;
        }
        case 3: {
            const bool c = carry();
            result = static_cast<T>(a - b - c);
            // Equal operands borrow only when a borrow comes in: 5 - 5 - 1 does, 5 - 5 does not.
            // Hence sbb tests a <= b and sub a < b.
            set_lazy<T>(c ? Lazy::sbb : Lazy::sub, result, a, b);
            break;
        }
        case 4:
            result = static_cast<T>(a & b);
            set_lazy<T>(Lazy::logic, result, a, b);
            break;
        case 6:
            result = static_cast<T>(a ^ b);
            set_lazy<T>(Lazy::logic, result, a, b);
            break;
        // CMP gets the difference back as well; dropping it is left to the caller.
        default:
            result = static_cast<T>(a - b);
            set_lazy<T>(Lazy::sub, result, a, b);
            break;
    }
    return result;
}

template <class T>
inline T Engine::Core::inc_dec(T value, bool dec) {
    // INC and DEC keep CF, so the old carry travels in the slot of operand b, where carry() and
    // flags_of look for it.
    const bool c = carry();
    const T result = static_cast<T>(dec ? value - 1 : value + 1);
    set_lazy<T>(dec ? Lazy::dec : Lazy::inc, result, value, static_cast<T>(c));
    return result;
}

// op: 0 ROL, 1 ROR, 2 RCL, 3 RCR, 4 SHL, 5 SHR, 6 SAL (as SHL), 7 SAR. The
// count is taken modulo 32, as the 386 does; a count of 0 changes nothing.
template <class T>
inline T Engine::Core::shift(unsigned op, T value, unsigned count) {
    constexpr unsigned bits = sizeof(T) * 8;
    constexpr uint32_t top = sign_bit<T>;
    count &= 31;
    // Leaves before any flag state is touched, the pending lazy result included.
    if (count == 0) return value;
    const uint32_t v = value;
    // Rotates keep SF, ZF, AF and PF; shifts set all six.
    uint32_t f = op < 4 ? get_flags() : flags_but_arithmetic();
    uint32_t result = 0;
    bool cf = false;
    bool of = false;
    switch (op) {
        case 0: {
            // A byte rotated by 8 has n == 0 and keeps its value, yet CF and OF are still set from
            // it.
            const unsigned n = count % bits;
            result = static_cast<T>(v << n | (n != 0 ? v >> (bits - n) : 0));
            cf = result & 1;
            of = !(result & top) != !cf;
            break;
        }
        case 1: {
            const unsigned n = count % bits;
            result = static_cast<T>(v >> n | (n != 0 ? v << (bits - n) : 0));
            cf = result & top;
            // OF is set when the two top bits differ: byte 0x01 turned right by 1 gives 0x80, with
            // CF and OF set.
            of = !(result & top) != !(result & (top >> 1));
            break;
        }
        case 2:
        case 3: {
            // The carry takes part in the rotation, so a byte comes round after 9 steps. A count
            // of 9 then returns with value and flags as they were.
            const unsigned n = count % (bits + 1);
            if (n == 0) return value;
            // The carry as bit `bits` of a value `bits` + 1 wide.
            const uint64_t wide = uint64_t{v} | uint64_t{(f & flag::carry) != 0} << bits;
            const uint64_t all = (uint64_t{1} << (bits + 1)) - 1;
            const uint64_t rotated = op == 2 ? ((wide << n) | (wide >> (bits + 1 - n))) & all
                                             : ((wide >> n) | (wide << (bits + 1 - n))) & all;
            result = static_cast<T>(rotated);
            cf = (rotated >> bits) & 1;
            of = op == 2 ? !(result & top) != !cf : !(result & top) != !(result & (top >> 1));
            break;
        }
        case 4:
        case 6: {
            // 64 bits keep the last bit shifted out at position `bits`, even for counts above the
            // operand size: byte 0x01 by 8 gives 0 with CF set, by 9 gives 0 with CF clear.
            const uint64_t wide = uint64_t{v} << count;
            result = static_cast<T>(wide);
            cf = (wide >> bits) & 1;
            of = !(result & top) != !cf;
            f = (f & ~flag::arithmetic) | result_flags<T>(static_cast<T>(result));
            break;
        }
        case 5:
            result = count >= bits ? 0 : v >> count;
            cf = count > bits ? false : (v >> (count - 1)) & 1;
            // OF is the sign of the operand, not of the result.
            of = v & top;
            f = (f & ~flag::arithmetic) | result_flags<T>(static_cast<T>(result));
            break;
        default: {
            // Sign extension to 64 bits lets counts past the operand size fill with the sign: byte
            // 0x80 by 9 gives 0xFF with CF set.
            const auto sv = static_cast<int64_t>(static_cast<std::make_signed_t<T>>(value));
            result = static_cast<T>(sv >> count);
            cf = (sv >> (count - 1)) & 1;
            of = false;
            f = (f & ~flag::arithmetic) | result_flags<T>(static_cast<T>(result));
            break;
        }
    }
    // Not earlier: RCL and RCR take their carry in from f.
    f &= ~(flag::carry | flag::overflow);
    if (cf) f |= flag::carry;
    if (of) f |= flag::overflow;
    // Both sources of f left lazy at none, so the stored arithmetic bits count.
    flags = f;
    return static_cast<T>(result);
}

template <class T>
inline T Engine::Core::double_shift(T dst, T src, unsigned count, bool left) {
    constexpr unsigned bits = sizeof(T) * 8;
    constexpr uint32_t top = sign_bit<T>;
    count &= 31;
    if (count == 0) return dst;
    // dst and src side by side; the 16-bit form is shifted as dst:src:dst,
    // so that a count above 16 goes on into dst again (see the header).
    const uint64_t joined = bits == 32
                                ? (left ? uint64_t{dst} << 32 | src : uint64_t{src} << 32 | dst)
                                : uint64_t{dst} << 32 | uint64_t{src} << 16 | dst;
    // Going left, bit width - count is the last one pushed out. With dst 0x1234, src 0xABCD and
    // count 4, the result is 0x234A and CF is bit 44, which is 1.
    const unsigned width = bits == 32 ? 64 : 48;
    uint64_t result;
    bool cf;
    if (left) {
        result = (joined << count) >> 32;
        cf = (joined >> (width - count)) & 1;
    } else {
        result = joined >> count;
        cf = (joined >> (count - 1)) & 1;
    }
    const T out = static_cast<T>(result);
    uint32_t f = flags_but_arithmetic() | result_flags<T>(out);
    if (cf) f |= flag::carry;
    // OF tells that the sign of dst changed.
    if ((out ^ dst) & top) f |= flag::overflow;
    flags = f;
    return out;
}

template <class T>
inline void Engine::Core::imul_reg(T a, T b) {
    const int64_t p =
        int64_t{static_cast<std::make_signed_t<T>>(a)} * static_cast<std::make_signed_t<T>>(b);
    const T result = static_cast<T>(p);
    uint32_t f = flags_but_arithmetic() | result_flags<T>(result);
    // The product fits if sign-extending its low part gives it back. In 16 bits, 0x4000 * 2 is
    // 32768 but reads back as -32768, so CF and OF are set; 0xFFFF * 2 is -2 and fits.
    if (p != static_cast<std::make_signed_t<T>>(result)) f |= flag::carry | flag::overflow;
    flags = f;
    // The destination comes from the reg field, so the ModR/M byte must have been decoded before.
    set_reg<T>(modrm_reg(), result);
}

}  // namespace cpu_engine
