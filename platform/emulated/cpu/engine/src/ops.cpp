// SPDX-License-Identifier: GPL-2.0-or-later
// The one-byte opcodes: a switch that the compiler turns into a jump table.
#include "alu.hpp"

namespace cpu_engine {

namespace {

// The signed type of the same width, for reading the top bit of an operand as its sign: 0xFF as a
// Signed<uint8_t> is -1.
template <class T>
using Signed = std::make_signed_t<T>;

}  // namespace

// Runs one ALU instruction between a register and the ModR/M operand. The destination goes to alu
// as the left operand, which matters when subtracting: 29h computes r/m - reg, 2Bh computes reg -
// r/m. run_loop passes op and to_reg as constants, so the tests on them can fold away once this is
// inlined.
template <class T>
[[gnu::always_inline]] inline void Engine::Core::alu_rm(unsigned op, bool to_reg) {
    decode_modrm();
    // LOCK needs a destination in memory that gets written. A register destination is refused, and
    // so is op 7, the compare, which writes nothing.
    if (lock && (to_reg || rm_is_reg || op == 7)) undefined();
    const unsigned g = modrm_reg();
    if (to_reg) {
        const T result = alu<T>(op, reg<T>(g), read_rm<T>());
        // Compare is a subtraction done for its flags alone, so its result is dropped here and in
        // the other branch.
        if (op != 7) set_reg<T>(g, result);
    } else {
        const T result = alu<T>(op, read_rm<T>(), reg<T>(g));
        // The operand located by decode_modrm serves both the read and this write; decoding again
        // would fetch further instruction bytes.
        if (op != 7) write_rm<T>(result);
    }
}

// Runs MUL (4), IMUL (5), DIV (6) and IDIV (what is left, 7) for group3. Products and dividends
// are held in 64 bits, so one body serves the three widths: the 32-bit forms need all 64. The
// divisions make their checks before set_pair, so a divide fault leaves the accumulator pair as it
// was, and they write no flags.
template <class T>
void Engine::Core::multiply_divide(unsigned op) {
    constexpr unsigned bits = sizeof(T) * 8;
    // Read once, before set_pair can run: the operand may itself be EAX or EDX, which set_pair
    // overwrites.
    const T operand = read_rm<T>();
    // The accumulator pair: AL/AH for bytes, AX/DX or EAX/EDX.
    const auto low = [&] { return reg<T>(eax); };
    // Byte register number 4 is AH, not part of ESP, in the x86 numbering; the wider forms keep
    // their upper half in DX or EDX.
    const auto high = [&]() -> T { return sizeof(T) == 1 ? reg<T>(4) : reg<T>(edx); };
    // Stores a double-width value. For bytes both halves lie in AX, so one 16-bit write does it;
    // otherwise the low half goes to the accumulator and the high half to the data register.
    const auto set_pair = [&](uint64_t value) {
        if constexpr (sizeof(T) == 1) {
            set_reg<uint16_t>(eax, static_cast<uint16_t>(value));
        } else {
            set_reg<T>(eax, static_cast<T>(value));
            set_reg<T>(edx, static_cast<T>(value >> bits));
        }
    };
    switch (op) {
        case 4:
        case 5: {
            uint64_t product;
            bool overflow;
            if (op == 4) {
                product = uint64_t{low()} * operand;
                // The unsigned product overflows when its upper half is not zero: for bytes 16 *
                // 16 = 0x100 leaves AH = 1 and sets carry and overflow.
                overflow = (product >> bits) != 0;
            } else {
                const int64_t p =
                    int64_t{static_cast<Signed<T>>(low())} * static_cast<Signed<T>>(operand);
                product = static_cast<uint64_t>(p);
                // The signed product overflows when cutting it to the operand width and extending
                // it again changes it. For bytes, 16 * 8 = 128 comes back as -128 and overflows,
                // while -1 * 1 = -1 survives, although AH is then 0xFF.
                overflow = p != static_cast<Signed<T>>(static_cast<T>(p));
            }
            set_pair(product);
            // The arithmetic flags are rebuilt from nothing: the result flags come from the low
            // half of the product alone, then carry and overflow are set together or stay clear
            // together.
            uint32_t f = flags_but_arithmetic() | result_flags<T>(static_cast<T>(product));
            if (overflow) f |= flag::carry | flag::overflow;
            flags = f;
            return;
        }
        case 6: {
            // fault must not return: the division two lines down relies on a nonzero operand.
            if (operand == 0) fault(vector::divide);
            const uint64_t dividend = uint64_t{high()} << bits | low();
            const uint64_t quotient = dividend / operand;
            // The quotient has to fit the low half. For bytes, 0x0200 / 2 = 256 has a bit above
            // the eighth and faults.
            if (quotient >> bits) fault(vector::divide);
            // Quotient in the low half, remainder in the high half. For bytes, AX = 0x0107 (263)
            // divided by 2 gives 131 remainder 1, so AX becomes 0x0183.
            set_pair(static_cast<T>(quotient) |
                     static_cast<uint64_t>(static_cast<T>(dividend % operand)) << bits);
            return;
        }
        default: {
            if (operand == 0) fault(vector::divide);
            // The pair is joined unsigned, then moved to the top of 64 bits and shifted back
            // arithmetically to spread its sign. For bytes the shift is 48: AX = 0xFFF9 becomes
            // -7. With 32-bit operands the pair fills the 64 bits already.
            const uint64_t raw = uint64_t{high()} << bits | low();
            // Sign-extended from 2 * bits.
            const int64_t dividend =
                bits == 32 ? static_cast<int64_t>(raw)
                           : static_cast<int64_t>(raw << (64 - 2 * bits)) >> (64 - 2 * bits);
            const int64_t divisor = static_cast<Signed<T>>(operand);
            // This quotient, 2^63, does not fit int64_t, and the C++ division would be undefined,
            // so it is caught before dividing. A dividend this low can come up only with 32-bit
            // operands.
            if (dividend == INT64_MIN && divisor == -1) fault(vector::divide);
            const int64_t quotient = dividend / divisor;
            // The quotient must survive the cut to the operand width: for bytes -128 passes and
            // 128 faults.
            if (quotient != static_cast<Signed<T>>(static_cast<T>(quotient))) fault(vector::divide);
            // C++ division rounds toward zero and gives the remainder the sign of the dividend,
            // which is also the rule of IDIV: -7 / 2 is -3 with remainder -1.
            const int64_t remainder = dividend % divisor;
            // Each half is cut to T before it is widened again; otherwise the sign bits of a
            // negative quotient would run into the remainder's half.
            set_pair(static_cast<uint64_t>(static_cast<T>(quotient)) |
                     static_cast<uint64_t>(static_cast<T>(remainder)) << bits);
            return;
        }
    }
}

// Runs opcodes F6h and F7h, where the ModR/M reg field selects the operation. The caller has
// already decoded the ModR/M byte, so the operand is ready to be read.
template <class T>
void Engine::Core::group3(unsigned op) {
    // Only NOT (2) and NEG (3) write back to the operand, so only they accept LOCK, and only with
    // the operand in memory.
    if (lock && (rm_is_reg || (op != 2 && op != 3))) undefined();
    switch (op) {
        case 0:
        case 1: {
            // TEST has two encodings, 0 and 1. The operand is read before the immediate is
            // fetched, and the result of the AND (ALU operation 4) is dropped, leaving just the
            // flags.
            const T value = read_rm<T>();
            const T imm = sizeof(T) == 1 ? fetch8() : static_cast<T>(fetch_imm(sizeof(T) == 4));
            alu<T>(4, value, imm);
            return;
        }
        case 2:
            // NOT changes no flags, hence no call that sets them.
            write_rm<T>(static_cast<T>(~read_rm<T>()));
            return;
        case 3: {
            const T value = read_rm<T>();
            const T result = static_cast<T>(0 - value);
            // The flags of NEG are those of 0 - value, recorded as a subtraction with its
            // operands. Any value but 0 therefore borrows and sets carry: the byte 1 becomes 0xFF
            // with carry, 0 stays 0 without.
            set_lazy<T>(Lazy::sub, result, 0, value);
            write_rm<T>(result);
            return;
        }
        default:
            multiply_divide<T>(op);
            return;
    }
}

// Runs the decimal adjustments, DAA, DAS, AAA, AAS, AAM and AAD. The flags are collected in f and
// stored once at the end, so the zero-base fault in AAM comes before any register or flag has
// changed.
void Engine::Core::adjust(uint8_t opcode) {
    uint32_t f = get_flags();
    // AL as it was on entry. The tests below keep using this value even after out has been
    // corrected.
    const uint8_t al = reg<uint8_t>(eax);
    const bool af = f & flag::adjust;
    const bool cf = f & flag::carry;
    switch (opcode) {
        case 0x27:    // DAA
        case 0x2F: {  // DAS
            const bool add = opcode == 0x27;
            uint8_t out = al;
            bool carry_out = false;
            f &= ~(flag::adjust | flag::carry);
            // A low digit above 9, or a carry out of the low digit, needs a correction by 6. After
            // 0x15 + 0x27 = 0x3C, DAA gives 0x42; after 0x42 - 0x15 = 0x2D, DAS gives 0x27.
            if ((al & 0x0F) > 9 || af) {
                // Whether the correction itself leaves the byte. For DAS, AL = 3 with adjust set
                // and carry clear becomes 0xFD and must report a borrow, which the test of the
                // high digit below would not notice.
                carry_out = add ? al > 0xF9 : al < 6;
                out = static_cast<uint8_t>(add ? out + 6 : out - 6);
                carry_out = carry_out || cf;
                f |= flag::adjust;
            }
            // The high digit is judged on the original AL. With 0x9A the first step gives 0xA0 and
            // this one wraps it to 0x00 with carry, the decimal 100.
            if (al > 0x99 || cf) {
                out = static_cast<uint8_t>(add ? out + 0x60 : out - 0x60);
                carry_out = true;
            }
            if (carry_out) f |= flag::carry;
            // Overflow is not in this mask, so it keeps its earlier value.
            f = (f & ~(flag::sign | flag::zero | flag::parity)) | result_flags<uint8_t>(out);
            set_reg<uint8_t>(eax, out);
            break;
        }
        case 0x37:    // AAA
        case 0x3F: {  // AAS
            const bool add = opcode == 0x37;
            uint16_t ax = reg<uint16_t>(eax);
            f &= ~(flag::adjust | flag::carry);
            if ((al & 0x0F) > 9 || af) {
                // The correction is applied to the whole of AX, so a carry or borrow out of AL
                // reaches AH as well as the 1 added or taken there. AAA turns 0x000C into 0x0112,
                // and the mask below makes it 0x0102, the digits 1 and 2.
                ax = static_cast<uint16_t>(add ? ax + 0x106 : ax - 0x106);
                f |= flag::adjust | flag::carry;
            }
            // The upper digit of AL is cleared even when no correction was needed.
            set_reg<uint16_t>(eax, static_cast<uint16_t>(ax & 0xFF0F));
            break;
        }
        case 0xD4: {  // AAM
            // The base is a byte of the instruction, normally 10, but any value other than 0
            // works.
            const uint8_t base_ = fetch8();
            if (base_ == 0) fault(vector::divide);
            const auto out = static_cast<uint8_t>(al % base_);
            // The quotient goes to AH and the remainder to AL: 63 in base 10 gives 0x0603.
            set_reg<uint16_t>(eax, static_cast<uint16_t>((al / base_) << 8 | out));
            f = (f & ~flag::arithmetic) | result_flags<uint8_t>(out);
            break;
        }
        default: {  // D5: AAD
            const uint8_t base_ = fetch8();
            // The reverse of AAM, cut to eight bits: AH = 6 and AL = 3 in base 10 give 63. Writing
            // out as a 16-bit value then clears AH.
            const auto out = static_cast<uint8_t>(al + reg<uint8_t>(4) * base_);
            set_reg<uint16_t>(eax, out);
            f = (f & ~flag::arithmetic) | result_flags<uint8_t>(out);
            break;
        }
    }
    flags = f;
}

// Builds a stack frame: saves the old frame pointer, copies outer frame pointers according to the
// nesting level, then reserves size bytes. With 16-bit operands, SP = 0x100, BP = 0x200, size 8
// and level 2, BP is pushed at 0xFE, the word at SS:0x1FE is copied to 0xFC and 0xFE itself is
// pushed at 0xFA; BP ends as 0xFE and SP as 0xF2.
void Engine::Core::enter() {
    const uint16_t size = fetch16();
    // The nesting level counts modulo 32, so 33 acts as 1.
    const unsigned level = fetch8() & 31;
    push_v(o32 ? r[ebp] : reg<uint16_t>(ebp));
    // Taken after the first push and before the others: the new frame pointer has to point at the
    // saved one.
    const uint32_t frame = r[esp] & 0xFFFF;
    if (level > 0) {
        uint32_t bp = r[ebp] & 0xFFFF;
        const unsigned width = o32 ? 4 : 2;
        // Copies level - 1 pointers, none at level 1. bp is a local copy that wraps within 64K, so
        // the frame pointer register still holds its old value while these loads and pushes run.
        for (unsigned i = 1; i < level; ++i) {
            bp = (bp - width) & 0xFFFF;
            push_v(o32 ? load<uint32_t>(ss, bp) : load<uint16_t>(ss, bp));
        }
        push_v(frame);
    }
    if (o32)
        r[ebp] = frame;
    else
        set_reg<uint16_t>(ebp, static_cast<uint16_t>(frame));
    // The space for locals is taken below all that was pushed, from the stack pointer as the
    // pushes left it.
    set_reg<uint16_t>(esp, static_cast<uint16_t>((r[esp] & 0xFFFF) - size));
}

// Loads a general register and the segment register seg from a far pointer in memory. The offset
// comes first in memory and the selector follows it, 2 or 4 bytes on by operand size.
void Engine::Core::load_far_pointer(unsigned seg) {
    decode_modrm();
    need_memory();
    // Both parts are read before any register is written, so a fault in either load leaves the
    // registers unchanged. It also keeps LDS reading through the old DS.
    const uint32_t offset = o32 ? load<uint32_t>(ea_seg, ea) : load<uint16_t>(ea_seg, ea);
    const uint16_t selector = load<uint16_t>(ea_seg, ea + (o32 ? 4 : 2));
    if (o32)
        r[modrm_reg()] = offset;
    else
        set_reg<uint16_t>(modrm_reg(), static_cast<uint16_t>(offset));
    set_sreg(seg, selector);
    // On x86, loading SS holds off interrupts for one instruction, so that the stack pointer can
    // be loaded next and the two never get separated.
    if (seg == ss) hold_trap();
}

// Returns from an interrupt, taking offset, segment and flags off the stack in that order, each at
// the operand size. The flags are written last, once far_jump has gone through.
void Engine::Core::iret() {
    const uint32_t offset = pop_v();
    const auto segment = static_cast<uint16_t>(pop_v());
    const uint32_t f = pop_v();
    far_jump(segment, offset);
    write_flags(f, o32);
}

// Reads a port through the hook, telling it the width in bytes, and cuts the answer to that width.
template <class T>
static T read_port(Engine::Core& c, uint16_t port) {
    return static_cast<T>(c.hooks_.port_in(port, sizeof(T)));
}

// The loop of instructions, with the dispatch inside it: `last` is the
// count of instructions to stop at, or the stop flag.
void Engine::Core::run_loop(uint64_t last) {
    const std::atomic<bool>& stop = engine_.stop_;
    // Both conditions are looked at again before each instruction. The relaxed load is enough for
    // a bare request to stop: it orders no other data between the threads.
    while (executed < last && !stop.load(std::memory_order_relaxed)) {
        // The slow path does its own work for this round; the conditions of the loop are then
        // tested afresh.
        if (attention) [[unlikely]] {
            careful_step();
            continue;
        }
        // After this call lock, o32 and a32 have to describe the current instruction, because the
        // code below branches on them.
        const uint8_t opcode = begin_instruction();
        // The forms that LOCK may prefix check it themselves.
        if (lock) [[unlikely]] {
            // The first part accepts the forms 00h/01h, 08h/09h and so on up to 30h/31h, whose
            // destination is the ModR/M operand; 38h/39h are compares and drop out. Passing here
            // is not enough: whether the operand is in memory is known only after ModR/M is
            // decoded.
            const bool lockable = (opcode < 0x40 && (opcode & 7) < 2 && (opcode & 0x38) != 0x38) ||
                                  (opcode >= 0x80 && opcode <= 0x83) || opcode == 0x86 ||
                                  opcode == 0x87 || opcode == 0xF6 || opcode == 0xF7 ||
                                  opcode == 0xFE || opcode == 0xFF || opcode == 0x0F;
            if (!lockable) undefined();
        }
        // Cases end with continue, which goes straight to the next instruction, or with a call
        // that must not return, fault or undefined.
        switch (opcode) {
// The six forms of one ALU operation: r/m with register, register with r/m, and accumulator with
// immediate, each for bytes and for the operand size. Bits 3 to 5 of the opcode are the operation:
// 28h >> 3 = 5 is SUB, 38h >> 3 = 7 is CMP, whose result is not stored.
#define QUORLIX_ALU(base_op)                                                                    \
    case base_op + 0:                                                                           \
        alu_rm<uint8_t>(base_op >> 3, false);                                                   \
        continue;                                                                               \
    case base_op + 1:                                                                           \
        if (o32)                                                                                \
            alu_rm<uint32_t>(base_op >> 3, false);                                              \
        else                                                                                    \
            alu_rm<uint16_t>(base_op >> 3, false);                                              \
        continue;                                                                               \
    case base_op + 2:                                                                           \
        alu_rm<uint8_t>(base_op >> 3, true);                                                    \
        continue;                                                                               \
    case base_op + 3:                                                                           \
        if (o32)                                                                                \
            alu_rm<uint32_t>(base_op >> 3, true);                                               \
        else                                                                                    \
            alu_rm<uint16_t>(base_op >> 3, true);                                               \
        continue;                                                                               \
    case base_op + 4: {                                                                         \
        const uint8_t result = alu<uint8_t>(base_op >> 3, reg<uint8_t>(eax), fetch8());         \
        if ((base_op >> 3) != 7) set_reg<uint8_t>(eax, result);                                 \
        continue;                                                                               \
    }                                                                                           \
    case base_op + 5:                                                                           \
        if (o32) {                                                                              \
            const uint32_t result = alu<uint32_t>(base_op >> 3, r[eax], fetch32());             \
            if ((base_op >> 3) != 7) r[eax] = result;                                           \
        } else {                                                                                \
            const uint16_t result = alu<uint16_t>(base_op >> 3, reg<uint16_t>(eax), fetch16()); \
            if ((base_op >> 3) != 7) set_reg<uint16_t>(eax, result);                            \
        }                                                                                       \
        continue;
            // In order: ADD, OR, ADC, SBB, AND, SUB, XOR and CMP.
            QUORLIX_ALU(0x00)
            QUORLIX_ALU(0x08)
            QUORLIX_ALU(0x10)
            QUORLIX_ALU(0x18)
            QUORLIX_ALU(0x20)
            QUORLIX_ALU(0x28)
            QUORLIX_ALU(0x30)
            QUORLIX_ALU(0x38)
#undef QUORLIX_ALU

            case 0x06:
            case 0x0E:
            case 0x16:
            case 0x1E:
                // The segment register number sits in the opcode above bit 2: 06h, 0Eh, 16h and
                // 1Eh give 0 to 3, which are ES, CS, SS and DS.
                push_v(sreg[opcode >> 3]);
                continue;
            case 0x07:
            case 0x17:
            case 0x1F: {
                const auto value = static_cast<uint16_t>(pop_v());
                set_sreg(opcode >> 3, value);
                // 17h is POP SS, which needs the same hold as the other loads of SS.
                if (opcode == 0x17) hold_trap();
                continue;
            }
            case 0x0F:
                execute_0f();
                continue;
            case 0x27:
            case 0x2F:
            case 0x37:
            case 0x3F:
                adjust(opcode);
                continue;

            case 0x40:
            case 0x41:
            case 0x42:
            case 0x43:
            case 0x44:
            case 0x45:
            case 0x46:
            case 0x47:
            case 0x48:
            case 0x49:
            case 0x4A:
            case 0x4B:
            case 0x4C:
            case 0x4D:
            case 0x4E:
            case 0x4F:
                // Bit 3 of the opcode tells DEC (48h to 4Fh) from INC, and the low three bits name
                // the register.
                if (o32)
                    r[opcode & 7] = inc_dec<uint32_t>(r[opcode & 7], opcode & 8);
                else
                    set_reg<uint16_t>(opcode & 7,
                                      inc_dec<uint16_t>(reg<uint16_t>(opcode & 7), opcode & 8));
                continue;
            case 0x50:
            case 0x51:
            case 0x52:
            case 0x53:
            case 0x54:
            case 0x55:
            case 0x56:
            case 0x57:
                push_v(r[opcode & 7]);
                continue;
            case 0x58:
            case 0x59:
            case 0x5A:
            case 0x5B:
            case 0x5C:
            case 0x5D:
            case 0x5E:
            case 0x5F: {
                const uint32_t value = pop_v();
                if (o32)
                    r[opcode & 7] = value;
                else
                    set_reg<uint16_t>(opcode & 7, static_cast<uint16_t>(value));
                continue;
            }
            case 0x60: {
                // PUSHA stores the stack pointer as it was before the first push, so it is saved
                // here; each push moves r[esp].
                const uint32_t sp = r[esp];
                for (unsigned i = 0; i < 8; ++i) push_v(i == esp ? sp : r[i]);
                continue;
            }
            case 0x61:
                // POPA goes through the registers in the reverse order of PUSHA, from EDI down to
                // EAX.
                for (int i = 7; i >= 0; --i) {
                    const uint32_t value = pop_v();
                    // The saved stack pointer is popped but thrown away; storing it would upset
                    // the pops still to come. This continue belongs to the inner loop.
                    if (i == esp) continue;
                    if (o32)
                        r[i] = value;
                    else
                        set_reg<uint16_t>(i, static_cast<uint16_t>(value));
                }
                continue;
            // The index is compared as a signed number with a lower and an upper bound that lie
            // side by side in memory. Both bounds are inside the range, so an index equal to
            // either does not fault.
            case 0x62: {  // BOUND
                decode_modrm();
                need_memory();
                bool outside;
                if (o32) {
                    const auto index = static_cast<int32_t>(r[modrm_reg()]);
                    outside = index < static_cast<int32_t>(load<uint32_t>(ea_seg, ea)) ||
                              index > static_cast<int32_t>(load<uint32_t>(ea_seg, ea + 4));
                } else {
                    const auto index = static_cast<int16_t>(reg<uint16_t>(modrm_reg()));
                    outside = index < static_cast<int16_t>(load<uint16_t>(ea_seg, ea)) ||
                              index > static_cast<int16_t>(load<uint16_t>(ea_seg, ea + 2));
                }
                if (outside) fault(vector::bound);
                continue;
            }
            case 0x68:
                push_v(fetch_imm(o32));
                continue;
            case 0x6A:
                // The byte is sign-extended first: 6Ah FFh pushes -1 at the operand size, not 255.
                push_v(static_cast<uint32_t>(static_cast<int8_t>(fetch8())));
                continue;
            case 0x69:
            case 0x6B:
                decode_modrm();
                if (o32) {
                    // The operand is read before the immediate is fetched. 69h has an immediate of
                    // the operand size, 6Bh a sign-extended byte.
                    const uint32_t a = read_rm<uint32_t>();
                    const uint32_t b = opcode == 0x69
                                           ? fetch32()
                                           : static_cast<uint32_t>(static_cast<int8_t>(fetch8()));
                    imul_reg<uint32_t>(a, b);
                } else {
                    const uint16_t a = read_rm<uint16_t>();
                    const uint16_t b = opcode == 0x69
                                           ? fetch16()
                                           : static_cast<uint16_t>(static_cast<int8_t>(fetch8()));
                    imul_reg<uint16_t>(a, b);
                }
                continue;
            case 0x6C:
            case 0x6D:
            case 0x6E:
            case 0x6F:
            case 0xA4:
            case 0xA5:
            case 0xA6:
            case 0xA7:
            case 0xAA:
            case 0xAB:
            case 0xAC:
            case 0xAD:
            case 0xAE:
            case 0xAF:
                string_instruction(opcode);
                continue;

            case 0x70:
            case 0x71:
            case 0x72:
            case 0x73:
            case 0x74:
            case 0x75:
            case 0x76:
            case 0x77:
            case 0x78:
            case 0x79:
            case 0x7A:
            case 0x7B:
            case 0x7C:
            case 0x7D:
            case 0x7E:
            case 0x7F: {
                // The displacement is fetched even if the jump is not taken, since eip has to move
                // past it. It counts from the next instruction, hence the fetch before eip is
                // read.
                const auto displacement = static_cast<int8_t>(fetch8());
                if (condition(opcode & 15)) jump(eip + static_cast<uint32_t>(displacement));
                continue;
            }

            case 0x80:
            case 0x82: {
                decode_modrm();
                // The operation is in the ModR/M reg field here, so the refusal of LOCK for
                // compare and for register operands has to wait for the decoding.
                if (lock && (rm_is_reg || modrm_reg() == 7)) undefined();
                const uint8_t result = alu<uint8_t>(modrm_reg(), read_rm<uint8_t>(), fetch8());
                if (modrm_reg() != 7) write_rm<uint8_t>(result);
                continue;
            }
            case 0x81:
            case 0x83: {
                decode_modrm();
                if (lock && (rm_is_reg || modrm_reg() == 7)) undefined();
                if (o32) {
                    const uint32_t value = read_rm<uint32_t>();
                    // 83h carries one byte for an operand of full size, and it is sign-extended:
                    // FEh adds -2, that is 0xFFFFFFFE.
                    const uint32_t imm = opcode == 0x81
                                             ? fetch32()
                                             : static_cast<uint32_t>(static_cast<int8_t>(fetch8()));
                    const uint32_t result = alu<uint32_t>(modrm_reg(), value, imm);
                    if (modrm_reg() != 7) write_rm<uint32_t>(result);
                } else {
                    const uint16_t value = read_rm<uint16_t>();
                    const uint16_t imm = opcode == 0x81
                                             ? fetch16()
                                             : static_cast<uint16_t>(static_cast<int8_t>(fetch8()));
                    const uint16_t result = alu<uint16_t>(modrm_reg(), value, imm);
                    if (modrm_reg() != 7) write_rm<uint16_t>(result);
                }
                continue;
            }
            case 0x84:
                decode_modrm();
                // TEST is an AND (operation 4) whose result is dropped.
                alu<uint8_t>(4, read_rm<uint8_t>(), reg<uint8_t>(modrm_reg()));
                continue;
            case 0x85:
                decode_modrm();
                if (o32)
                    alu<uint32_t>(4, read_rm<uint32_t>(), r[modrm_reg()]);
                else
                    alu<uint16_t>(4, read_rm<uint16_t>(), reg<uint16_t>(modrm_reg()));
                continue;
            case 0x86: {
                decode_modrm();
                if (lock && rm_is_reg) undefined();
                // The old value is kept, the operand written, and the register changed last, so a
                // fault on the write leaves the register alone.
                const uint8_t value = read_rm<uint8_t>();
                write_rm<uint8_t>(reg<uint8_t>(modrm_reg()));
                set_reg<uint8_t>(modrm_reg(), value);
                continue;
            }
            case 0x87:
                decode_modrm();
                if (lock && rm_is_reg) undefined();
                if (o32) {
                    const uint32_t value = read_rm<uint32_t>();
                    write_rm<uint32_t>(r[modrm_reg()]);
                    r[modrm_reg()] = value;
                } else {
                    const uint16_t value = read_rm<uint16_t>();
                    write_rm<uint16_t>(reg<uint16_t>(modrm_reg()));
                    set_reg<uint16_t>(modrm_reg(), value);
                }
                continue;
            case 0x88:
                decode_modrm();
                write_rm<uint8_t>(reg<uint8_t>(modrm_reg()));
                continue;
            case 0x89:
                decode_modrm();
                if (o32)
                    write_rm<uint32_t>(r[modrm_reg()]);
                else
                    write_rm<uint16_t>(reg<uint16_t>(modrm_reg()));
                continue;
            case 0x8A:
                decode_modrm();
                set_reg<uint8_t>(modrm_reg(), read_rm<uint8_t>());
                continue;
            case 0x8B:
                decode_modrm();
                if (o32)
                    r[modrm_reg()] = read_rm<uint32_t>();
                else
                    set_reg<uint16_t>(modrm_reg(), read_rm<uint16_t>());
                continue;
            case 0x8C:
                decode_modrm();
                // Segment registers have the numbers 0 to 5, ES to GS; 6 and 7 name none.
                if (modrm_reg() > gs) undefined();
                // A 32-bit register receives the selector with its upper half zero, but in memory
                // just two bytes are written, whatever the operand size.
                if (rm_is_reg && o32)
                    r[modrm & 7] = sreg[modrm_reg()];
                else
                    write_rm<uint16_t>(sreg[modrm_reg()]);
                continue;
            case 0x8D:
                decode_modrm();
                // LEA stores the address itself and never reads what lies there; a register
                // operand has no address to give.
                need_memory();
                if (o32)
                    r[modrm_reg()] = ea;
                else
                    set_reg<uint16_t>(modrm_reg(), static_cast<uint16_t>(ea));
                continue;
            case 0x8E: {
                decode_modrm();
                // CS can be read by 8Ch but not loaded by MOV: it changes along with the
                // instruction pointer, through far_jump.
                if (modrm_reg() > gs || modrm_reg() == cs) undefined();
                set_sreg(modrm_reg(), read_rm<uint16_t>());
                if (modrm_reg() == ss) hold_trap();
                continue;
            }
            case 0x8F: {
                // The address is taken after the pop, as with [ESP] the 386 does;
                // the ModR/M reg field is not looked at.
                const uint32_t value = pop_v();
                decode_modrm();
                if (o32)
                    write_rm<uint32_t>(value);
                else
                    write_rm<uint16_t>(static_cast<uint16_t>(value));
                continue;
            }
            // By the pattern of 91h to 97h this would swap EAX with itself, so nothing needs
            // doing.
            case 0x90:
                continue;
            case 0x91:
            case 0x92:
            case 0x93:
            case 0x94:
            case 0x95:
            case 0x96:
            case 0x97:
                if (o32) {
                    std::swap(r[eax], r[opcode & 7]);
                } else {
                    const uint16_t value = reg<uint16_t>(opcode & 7);
                    set_reg<uint16_t>(opcode & 7, reg<uint16_t>(eax));
                    set_reg<uint16_t>(eax, value);
                }
                continue;
            case 0x98:
                // The accumulator is widened in place, AX to EAX or AL to AX: AL = 0x80 gives AX =
                // 0xFF80.
                if (o32)
                    r[eax] = static_cast<uint32_t>(static_cast<int16_t>(r[eax]));
                else
                    set_reg<uint16_t>(eax, static_cast<uint16_t>(static_cast<int8_t>(r[eax])));
                continue;
            case 0x99:
                // Fills the data register with the sign of the accumulator, which makes the pair a
                // proper dividend for IDIV.
                if (o32)
                    r[edx] = r[eax] & 0x80000000u ? 0xFFFFFFFFu : 0;
                else
                    set_reg<uint16_t>(edx, r[eax] & 0x8000 ? 0xFFFF : 0);
                continue;
            case 0x9A: {
                // Offset and segment are both fetched before the pushes, so the eip pushed below
                // is that of the next instruction. CS goes first and ends up at the higher
                // address, where the far return expects it.
                const uint32_t offset = fetch_imm(o32);
                const uint16_t segment = fetch16();
                push_v(sreg[cs]);
                push_v(eip);
                far_jump(segment, offset);
                continue;
            }
            case 0x9B:  // WAIT: with MP clear, no fault and nothing to wait for
                continue;
            case 0x9C:
                // The upper half is cleared, so a 32-bit push never shows the flags above bit 15.
                push_v(read_eflags() & 0x0000FFFFu);
                continue;
            case 0x9D:
                write_flags(pop_v(), o32);
                continue;
            case 0x9E:
                // SAHF takes these five flags from AH, byte register 4; overflow is not among them
                // and keeps its value.
                set_flags(flag::sign | flag::zero | flag::adjust | flag::parity | flag::carry,
                          reg<uint8_t>(4));
                continue;
            case 0x9F:
                // The mask 0xD5 keeps sign, zero, adjust, parity and carry at bits 7, 6, 4, 2 and
                // 0. Bit 1 of the flags register always reads as 1.
                set_reg<uint8_t>(4, static_cast<uint8_t>((get_flags() & 0xD5) | 0x02));
                continue;
            case 0xA0:
            case 0xA1:
            case 0xA2:
            case 0xA3: {
                // The width of the offset in the instruction follows the address size, not the
                // operand size. Below, bit 1 of the opcode means a store and bit 0 the wide form.
                const uint32_t offset = a32 ? fetch32() : fetch16();
                const uint8_t seg = data_seg(ds);
                if (opcode == 0xA0)
                    set_reg<uint8_t>(eax, load<uint8_t>(seg, offset));
                else if (opcode == 0xA2)
                    store<uint8_t>(seg, offset, reg<uint8_t>(eax));
                else if (opcode == 0xA1)
                    o32 ? void(r[eax] = load<uint32_t>(seg, offset))
                        : set_reg<uint16_t>(eax, load<uint16_t>(seg, offset));
                else
                    o32 ? store<uint32_t>(seg, offset, r[eax])
                        : store<uint16_t>(seg, offset, reg<uint16_t>(eax));
                continue;
            }
            case 0xA8:
                alu<uint8_t>(4, reg<uint8_t>(eax), fetch8());
                continue;
            case 0xA9:
                if (o32)
                    alu<uint32_t>(4, r[eax], fetch32());
                else
                    alu<uint16_t>(4, reg<uint16_t>(eax), fetch16());
                continue;
            case 0xB0:
            case 0xB1:
            case 0xB2:
            case 0xB3:
            case 0xB4:
            case 0xB5:
            case 0xB6:
            case 0xB7:
                // Registers 0 to 3 are AL, CL, DL and BL, and 4 to 7 are AH, CH, DH and BH.
                set_reg<uint8_t>(opcode & 7, fetch8());
                continue;
            case 0xB8:
            case 0xB9:
            case 0xBA:
            case 0xBB:
            case 0xBC:
            case 0xBD:
            case 0xBE:
            case 0xBF:
                if (o32)
                    r[opcode & 7] = fetch32();
                else
                    set_reg<uint16_t>(opcode & 7, fetch16());
                continue;
            case 0xC0:
            case 0xD0:
            case 0xD2: {
                decode_modrm();
                // The count is an immediate byte, 1, or CL; it is handed to shift as it is, up to
                // 255.
                const unsigned count = opcode == 0xC0   ? fetch8()
                                       : opcode == 0xD0 ? 1
                                                        : r[ecx] & 0xFF;
                write_rm<uint8_t>(shift<uint8_t>(modrm_reg(), read_rm<uint8_t>(), count));
                continue;
            }
            case 0xC1:
            case 0xD1:
            case 0xD3: {
                decode_modrm();
                // The operand is read before an immediate count is fetched; a
                // fault in either leaves everything as it was.
                if (o32) {
                    const uint32_t value = read_rm<uint32_t>();
                    const unsigned count = opcode == 0xC1   ? fetch8()
                                           : opcode == 0xD1 ? 1
                                                            : r[ecx] & 0xFF;
                    write_rm<uint32_t>(shift<uint32_t>(modrm_reg(), value, count));
                } else {
                    const uint16_t value = read_rm<uint16_t>();
                    const unsigned count = opcode == 0xC1   ? fetch8()
                                           : opcode == 0xD1 ? 1
                                                            : r[ecx] & 0xFF;
                    write_rm<uint16_t>(shift<uint16_t>(modrm_reg(), value, count));
                }
                continue;
            }
            case 0xC2:
            case 0xC3: {
                // The immediate must be fetched before the jump moves eip away from this
                // instruction.
                const uint16_t release = opcode == 0xC2 ? fetch16() : 0;
                jump(pop_v());
                // The arguments are released after the return address has been popped: with SP =
                // 0xF0 and 16-bit operands, C2h with 4 leaves SP at 0xF6.
                set_reg<uint16_t>(esp, static_cast<uint16_t>(r[esp] + release));
                continue;
            }
            case 0xC4:
                load_far_pointer(es);
                continue;
            case 0xC5:
                load_far_pointer(ds);
                continue;
            // 8Fh, C6h and C7h are decoded without their ModR/M reg field.
            case 0xC6:
                decode_modrm();
                write_rm<uint8_t>(fetch8());
                continue;
            case 0xC7:
                decode_modrm();
                if (o32)
                    write_rm<uint32_t>(fetch32());
                else
                    write_rm<uint16_t>(fetch16());
                continue;
            case 0xC8:
                enter();
                continue;
            case 0xC9: {
                // Undoes ENTER: the stack pointer goes back to the frame, dropping the locals, and
                // only then is the old frame pointer popped from there.
                set_reg<uint16_t>(esp, static_cast<uint16_t>(r[ebp]));
                const uint32_t value = pop_v();
                if (o32)
                    r[ebp] = value;
                else
                    set_reg<uint16_t>(ebp, static_cast<uint16_t>(value));
                continue;
            }
            case 0xCA:
            case 0xCB: {
                // As for the near return, the immediate is fetched first and the release comes
                // last, here after both offset and segment have been popped.
                const uint16_t release = opcode == 0xCA ? fetch16() : 0;
                const uint32_t offset = pop_v();
                const auto segment = static_cast<uint16_t>(pop_v());
                far_jump(segment, offset);
                set_reg<uint16_t>(esp, static_cast<uint16_t>(r[esp] + release));
                continue;
            }
            case 0xCC:
                software_interrupt(vector::breakpoint);
                continue;
            case 0xCD:
                software_interrupt(fetch8());
                continue;
            case 0xCE:
                // Without overflow INTO does nothing at all.
                if (get_flags() & flag::overflow) software_interrupt(vector::overflow);
                continue;
            case 0xCF:
                iret();
                continue;
            case 0xD4:
            case 0xD5:
                adjust(opcode);
                continue;
            case 0xD6:  // SALC
                // Fills AL with the carry flag, and changes no flags.
                set_reg<uint8_t>(eax, carry() ? 0xFF : 0);
                continue;
            case 0xD7: {
                // AL is added as an unsigned index, 0 to 255. With 16-bit addresses the sum wraps
                // at 64K: BX = 0xFFF0 and AL = 0x20 read offset 0x10.
                const uint32_t offset =
                    a32 ? r[ebx] + reg<uint8_t>(eax) : (r[ebx] + reg<uint8_t>(eax)) & 0xFFFF;
                set_reg<uint8_t>(eax, load<uint8_t>(data_seg(ds), offset));
                continue;
            }
            case 0xD8:
            case 0xD9:
            case 0xDA:
            case 0xDB:
            case 0xDC:
            case 0xDD:
            case 0xDE:
            case 0xDF:
                // No coprocessor (CR0.EM): the whole instruction is decoded, then #NM.
                decode_modrm();
                // No continue follows, so fault must not return; otherwise control would fall into
                // the loop instructions below.
                fault(vector::no_coprocessor);
            case 0xE0:
            case 0xE1:
            case 0xE2:
            case 0xE3: {
                const auto displacement = static_cast<int8_t>(fetch8());
                // The address size, not the operand size, chooses between CX and ECX as the
                // counter.
                uint32_t counter = a32 ? r[ecx] : r[ecx] & 0xFFFF;
                bool taken;
                if (opcode == 0xE3) {
                    // JCXZ tests the counter without lowering it.
                    taken = counter == 0;
                } else {
                    --counter;
                    if (a32)
                        r[ecx] = counter;
                    else
                        set_reg<uint16_t>(ecx, static_cast<uint16_t>(counter));
                    // Starting from CX = 0, the 32-bit decrement gives 0xFFFFFFFF and the mask
                    // 0xFFFF, so LOOP goes round 65536 times. No flags change on the way.
                    if (!a32) counter &= 0xFFFF;
                    taken = counter != 0;
                    // LOOPNE and LOOPE also ask for the zero flag left by an earlier instruction;
                    // the counter has gone down either way.
                    if (opcode == 0xE0) taken = taken && !zero_flag();
                    if (opcode == 0xE1) taken = taken && zero_flag();
                }
                if (taken) jump(eip + static_cast<uint32_t>(displacement));
                continue;
            }
            case 0xE4:
            case 0xE5:
            case 0xEC:
            case 0xED: {
                // The forms below E8h give the port as an immediate byte, so they reach ports 0 to
                // 255; the others take all 16 bits from DX.
                const uint16_t port = opcode < 0xE8 ? fetch8() : reg<uint16_t>(edx);
                if (!(opcode & 1))
                    set_reg<uint8_t>(eax, read_port<uint8_t>(*this, port));
                else if (o32)
                    r[eax] = read_port<uint32_t>(*this, port);
                else
                    set_reg<uint16_t>(eax, read_port<uint16_t>(*this, port));
                continue;
            }
            case 0xE6:
            case 0xE7:
            case 0xEE:
            case 0xEF: {
                const uint16_t port = opcode < 0xE8 ? fetch8() : reg<uint16_t>(edx);
                const unsigned bytes = !(opcode & 1) ? 1 : o32 ? 4 : 2;
                // Keeps the bits being sent: one byte gives 0xFF, two give 0xFFFF. Four bytes are
                // treated apart, because shifting a 32-bit 1 by 32 is undefined in C++.
                const uint32_t mask = bytes == 4 ? 0xFFFFFFFFu : (1u << bytes * 8) - 1;
                hooks_.port_out(port, bytes, r[eax] & mask);
                continue;
            }
            case 0xE8: {
                const uint32_t displacement = o32 ? fetch32() : fetch16();
                // Taken after the fetch, so it counts from the next instruction. A 16-bit
                // displacement is not sign-extended: 0x103 + 0xFFFD = 0x10100 is handed to jump
                // unmasked, and its low 16 bits are the wanted 0x100.
                const uint32_t target = eip + displacement;
                // The return address is saved first because jump changes eip. The push comes after
                // the jump, so a jump that faults leaves the stack untouched.
                const uint32_t back = eip;
                jump(target);
                push_v(back);
                continue;
            }
            case 0xE9: {
                const uint32_t displacement = o32 ? fetch32() : fetch16();
                jump(eip + displacement);
                continue;
            }
            case 0xEA: {
                // The offset comes before the segment in the instruction; a statement of its own
                // fixes the order of the two fetches.
                const uint32_t offset = fetch_imm(o32);
                far_jump(fetch16(), offset);
                continue;
            }
            case 0xEB: {
                const auto displacement = static_cast<int8_t>(fetch8());
                // The cast sign-extends to 32 bits. EBh FEh at 0x100 leaves eip at 0x102 after the
                // fetch, and adding 0xFFFFFFFE returns to 0x100, a jump to itself.
                jump(eip + static_cast<uint32_t>(displacement));
                continue;
            }
            case 0xF1:  // INT1, the in-circuit emulator's breakpoint
                software_interrupt(vector::debug);
                continue;
            case 0xF4:
                // The loop does not wait or end here by itself: after the hook it goes on to test
                // its conditions as usual.
                hooks_.halted(engine_);
                continue;
            case 0xF5:
                set_flags(flag::carry, carry() ? 0 : flag::carry);
                continue;
            case 0xF6:
                decode_modrm();
                group3<uint8_t>(modrm_reg());
                continue;
            case 0xF7:
                decode_modrm();
                if (o32)
                    group3<uint32_t>(modrm_reg());
                else
                    group3<uint16_t>(modrm_reg());
                continue;
            case 0xF8:
            case 0xF9:
                // Carry is bit 0 of the flags, so the low bit of the opcode serves directly as its
                // new value: F8h clears it, F9h sets it.
                set_flags(flag::carry, opcode & 1);
                continue;
            case 0xFA:
            case 0xFB:
                // The low bit of the opcode is the new state: FAh is CLI, FBh is STI. The same
                // pattern serves CLD and STD below.
                flags = (flags & ~flag::interrupt) | (opcode & 1 ? flag::interrupt : 0);
                continue;
            case 0xFC:
            case 0xFD:
                flags = (flags & ~flag::direction) | (opcode & 1 ? flag::direction : 0);
                continue;
            case 0xFE:
                decode_modrm();
                // Only INC (0) and DEC (1) exist for the byte form.
                if (modrm_reg() > 1 || (lock && rm_is_reg)) undefined();
                write_rm<uint8_t>(inc_dec<uint8_t>(read_rm<uint8_t>(), modrm_reg() == 1));
                continue;
            case 0xFF:
                decode_modrm();
                // INC and DEC are handled first because they alone in this group accept LOCK; the
                // single test after this switch refuses it for the rest.
                switch (modrm_reg()) {
                    case 0:
                    case 1:
                        if (lock && rm_is_reg) undefined();
                        if (o32)
                            write_rm<uint32_t>(
                                inc_dec<uint32_t>(read_rm<uint32_t>(), modrm_reg() == 1));
                        else
                            write_rm<uint16_t>(
                                inc_dec<uint16_t>(read_rm<uint16_t>(), modrm_reg() == 1));
                        continue;
                    default:
                        break;
                }
                if (lock) undefined();
                switch (modrm_reg()) {
                    case 2: {
                        // The target is read before the push, so an operand addressed through the
                        // stack, or the stack pointer itself, still has its old value.
                        const uint32_t target = o32 ? read_rm<uint32_t>() : read_rm<uint16_t>();
                        const uint32_t back = eip;
                        jump(target);
                        push_v(back);
                        continue;
                    }
                    case 3:
                    case 5: {
                        need_memory();
                        // The far pointer is read whole before the pushes, which could otherwise
                        // overwrite it if it lies just below the stack pointer.
                        const uint32_t offset =
                            o32 ? load<uint32_t>(ea_seg, ea) : load<uint16_t>(ea_seg, ea);
                        const uint16_t segment = load<uint16_t>(ea_seg, ea + (o32 ? 4 : 2));
                        // Call and jump differ just in this: 3 saves the return address, CS first,
                        // and 5 does not.
                        if (modrm_reg() == 3) {
                            push_v(sreg[cs]);
                            push_v(eip);
                        }
                        far_jump(segment, offset);
                        continue;
                    }
                    case 4:
                        jump(o32 ? read_rm<uint32_t>() : read_rm<uint16_t>());
                        continue;
                    case 6:
                        push_v(o32 ? read_rm<uint32_t>() : read_rm<uint16_t>());
                        continue;
                    default:
                        undefined();
                }
            default:
                // 63h (ARPL) and every other opcode of no real-mode instruction.
                undefined();
        }
    }
}

}  // namespace cpu_engine
