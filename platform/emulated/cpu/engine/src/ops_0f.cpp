// SPDX-License-Identifier: GPL-2.0-or-later
// The two-byte opcodes (0Fh page) of the 386 in real mode.
#include "alu.hpp"

namespace cpu_engine {

// op: 4 BT, 5 BTS, 6 BTR, 7 BTC. A register bit offset may reach outside
// the operand in memory (signed, in operand-size steps).
template <class T>
void Engine::Core::bit_test(unsigned op, bool immediate) {
    constexpr unsigned bits = sizeof(T) * 8;
    decode_modrm();
    // LOCK is legal only where memory is read and written back, so BT (op 4) and any register
    // operand are refused. The test has to follow decode_modrm(), which settles rm_is_reg.
    if (lock && (rm_is_reg || op == 4)) undefined();
    uint32_t offset;
    if (immediate) {
        // The immediate offset wraps at the operand size and leaves ea alone: 17 on a word tests
        // bit 1 of that same word.
        offset = fetch8() & (bits - 1);
    } else {
        const T raw = reg<T>(modrm_reg());
        if (!rm_is_reg) {
            const auto index = static_cast<int64_t>(static_cast<std::make_signed_t<T>>(raw));
            // Rounds toward minus infinity, where plain division would round toward zero. With 16
            // bits, index -1 gives step -1 and ea drops by 2; -16 also gives -1, and -17 gives -2.
            const int64_t step = index >= 0 ? index / bits : -((-index + bits - 1) / bits);
            ea += static_cast<uint32_t>(step * static_cast<int64_t>(sizeof(T)));
            // With 16-bit addressing the moved offset wraps within 64 KiB: ea 0 with step -1 on a
            // word becomes FFFEh.
            if (!a32) ea &= 0xFFFF;
        }
        // The low bits of the two's complement value match the rounding above: index -1 on words
        // is bit 15 of the word just below.
        offset = raw & (bits - 1);
    }
    const T value = read_rm<T>();
    const T bit = static_cast<T>(T{1} << offset);
    // Carry receives the bit as it was before the switch changes it, since value is read once and
    // kept.
    set_flags(flag::carry, (value & bit) ? flag::carry : 0);
    switch (op) {
        case 5:
            write_rm<T>(static_cast<T>(value | bit));
            break;
        case 6:
            write_rm<T>(static_cast<T>(value & ~bit));
            break;
        case 7:
            write_rm<T>(static_cast<T>(value ^ bit));
            break;
        default:
            break;
    }
}

// Finds the lowest set bit, or the highest when reverse is set. For the word 0050h, forward gives
// 4 and reverse gives 16 - 1 - 9 = 6. A zero source sets ZF and returns before set_reg, so the
// destination register keeps its value.
template <class T>
void Engine::Core::bit_scan(bool reverse) {
    decode_modrm();
    const T value = read_rm<T>();
    if (value == 0) {
        set_flags(flag::zero, flag::zero);
        return;
    }
    set_flags(flag::zero, 0);
    const unsigned index = reverse ? sizeof(T) * 8 - 1 - std::countl_zero(value)
                                   : static_cast<unsigned>(std::countr_zero(value));
    set_reg<T>(modrm_reg(), static_cast<T>(index));
}

// MOV to and from CR0, CR2, CR3, DR0-7, TR6 and TR7: real mode may. CR0's
// PE bit is refused (#UD: the engine has no protected mode).
void Engine::Core::control_registers(uint8_t opcode) {
    // The byte is fetched directly, without decode_modrm(): the low three bits name a general
    // register whatever the mod field says, and no address bytes follow.
    modrm = fetch8();
    const unsigned n = modrm_reg();
    const unsigned g = modrm & 7;
    // Bit 1 of the opcode is the direction: 22h, 23h and 26h write the special register, while
    // 20h, 21h and 24h read it.
    const bool to_cpu = opcode & 2;
    uint32_t* target = nullptr;
    switch (opcode) {
        case 0x20:
        case 0x22:
            if (n == 0) {
                if (to_cpu) {
                    // Tested before cr0 is assigned, so a refused write leaves the old value. Of
                    // an accepted value only bits 1 to 3 and 31 are kept: FFFFFFFEh is stored as
                    // 8000000Eh.
                    if (r[g] & 1) undefined();
                    // ET stays clear: there is no coprocessor.
                    cr0 = r[g] & 0x8000000Eu;
                    return;
                }
                r[g] = cr0;
                return;
            }
            if (n == 2) target = &cr2;
            if (n == 3) target = &cr3;
            break;
        case 0x21:
        case 0x23:
            target = &dr[n];
            break;
        default:  // 24h, 26h: TR6, TR7 only
            if (n == 6 || n == 7) target = &tr[n];
            break;
    }
    // CR1, CR4 to CR7 and TR0 to TR5 arrive here with no target. The code below dereferences the
    // pointer, so it depends on undefined() not returning.
    if (target == nullptr) undefined();
    if (to_cpu)
        *target = r[g];
    else
        r[g] = *target;
}

// 0F 01: SGDT, SIDT, LGDT, LIDT, SMSW, LMSW.
void Engine::Core::system_group() {
    decode_modrm();
    const unsigned op = modrm_reg();
    if (op == 4) {
        write_rm<uint16_t>(static_cast<uint16_t>(cr0));
        // SMSW stores a word, but a register destination with 32-bit operand size takes the whole
        // of cr0, bit 31 included.
        if (rm_is_reg && o32) r[modrm & 7] = cr0;
        return;
    }
    if (op == 6) {
        const uint16_t value = read_rm<uint16_t>();
        // The check comes before cr0 changes. Past it, only bits 1 to 3 are replaced, so bit 31
        // survives an LMSW.
        if (value & 1) undefined();
        // LMSW sets MP, EM and TS; it cannot clear PE, which is never set.
        cr0 = (cr0 & ~0xEu) | (value & 0xEu);
        return;
    }
    // SMSW and LMSW, which accept a register, have returned by now. What is left moves a six-byte
    // table image through ea.
    need_memory();
    if (op == 5 || op == 7) undefined();
    // Bit 0 of op chooses the GDT (0, 2) or the IDT (1, 3); below, op < 2 separates storing from
    // loading.
    const bool global = op == 0 || op == 2;
    uint16_t& limit = global ? gdt_limit : idt_limit;
    uint32_t& table = global ? gdt_base : idt_base;
    if (op < 2) {
        store<uint16_t>(ea_seg, ea, limit);
        // With a 16-bit operand the 386 stores 24 bits of the base and FFh.
        store<uint32_t>(ea_seg, ea + 2, o32 ? table : (table & 0x00FFFFFFu) | 0xFF000000u);
    } else {
        // Both parts are read before either register is assigned, so a fault on the base leaves
        // the old limit and base paired.
        const uint16_t new_limit = load<uint16_t>(ea_seg, ea);
        const uint32_t new_base = load<uint32_t>(ea_seg, ea + 2);
        limit = new_limit;
        table = o32 ? new_base : new_base & 0x00FFFFFFu;
    }
}

void Engine::Core::execute_0f() {
    const uint8_t opcode = fetch8();
    // Only BTS, BTR, BTC and the BAh group pass with LOCK. BAh also holds BT, and all of them can
    // name a register, so bit_test() makes the finer check once ModR/M is decoded.
    if (lock && opcode != 0xAB && opcode != 0xB3 && opcode != 0xBB && opcode != 0xBA) undefined();
    switch (opcode) {
        case 0x01:
            system_group();
            return;
        case 0x06:  // CLTS
            cr0 &= ~0x8u;
            return;
        case 0x20:
        case 0x21:
        case 0x22:
        case 0x23:
        case 0x24:
        case 0x26:
            control_registers(opcode);
            return;
        case 0x80:
        case 0x81:
        case 0x82:
        case 0x83:
        case 0x84:
        case 0x85:
        case 0x86:
        case 0x87:
        case 0x88:
        case 0x89:
        case 0x8A:
        case 0x8B:
        case 0x8C:
        case 0x8D:
        case 0x8E:
        case 0x8F: {
            // The displacement is fetched before the condition is tested: eip must move past it
            // even when the jump is not taken, and the target counts from the next instruction.
            const uint32_t displacement = o32 ? fetch32() : fetch16();
            if (condition(opcode & 15)) jump(eip + displacement);
            return;
        }
        case 0x90:
        case 0x91:
        case 0x92:
        case 0x93:
        case 0x94:
        case 0x95:
        case 0x96:
        case 0x97:
        case 0x98:
        case 0x99:
        case 0x9A:
        case 0x9B:
        case 0x9C:
        case 0x9D:
        case 0x9E:
        case 0x9F:
            decode_modrm();
            write_rm<uint8_t>(condition(opcode & 15) ? 1 : 0);
            return;
        case 0xA0:
        case 0xA8:
            push_v(sreg[opcode == 0xA0 ? fs : gs]);
            return;
        case 0xA1:
        case 0xA9: {
            // A 32-bit pop yields four bytes, of which only the low word is a segment value.
            const auto value = static_cast<uint16_t>(pop_v());
            set_sreg(opcode == 0xA1 ? fs : gs, value);
            return;
        }
        case 0xA3:
        case 0xAB:
        case 0xB3:
        case 0xBB: {
            // Bits 3 and 4 of the opcode number the operation: A3h gives 0 (BT), ABh 1 (BTS), B3h
            // 2 (BTR), BBh 3 (BTC). The table turns these into the numbers the BAh group uses.
            static constexpr uint8_t ops[4] = {4, 5, 6, 7};
            const unsigned op = ops[(opcode >> 3) & 3];
            if (o32)
                bit_test<uint32_t>(op, false);
            else
                bit_test<uint16_t>(op, false);
            return;
        }
        case 0xBA: {
            // The group's operation is in the ModR/M byte, which bit_test
            // reads: look ahead at it without moving.
            if (eip >= fetch_limit) fault(vector::general_fault);
            // Reads past fetch8(), hence the limit test just above and the address wrap here. eip
            // must stay put, because decode_modrm() in bit_test() fetches this same byte again.
            const uint8_t next = mem[(base[cs] + eip) & wrap_mask];
            const unsigned op = (next >> 3) & 7;
            if (op < 4) undefined();
            if (o32)
                bit_test<uint32_t>(op, true);
            else
                bit_test<uint16_t>(op, true);
            return;
        }
        case 0xA4:
        case 0xA5:
        case 0xAC:
        case 0xAD: {
            decode_modrm();
            const bool left = opcode < 0xA8;
            if (o32) {
                const uint32_t value = read_rm<uint32_t>();
                // Odd opcodes take the count from CL, even ones from an immediate. That byte lies
                // after the ModR/M and its displacement, so it can be fetched only after
                // decode_modrm(). The count is passed on as 0 to 255, not reduced here.
                const unsigned count = opcode & 1 ? r[ecx] & 0xFF : fetch8();
                write_rm<uint32_t>(double_shift<uint32_t>(value, r[modrm_reg()], count, left));
            } else {
                const uint16_t value = read_rm<uint16_t>();
                const unsigned count = opcode & 1 ? r[ecx] & 0xFF : fetch8();
                write_rm<uint16_t>(
                    double_shift<uint16_t>(value, reg<uint16_t>(modrm_reg()), count, left));
            }
            return;
        }
        case 0xAF:
            decode_modrm();
            if (o32)
                imul_reg<uint32_t>(r[modrm_reg()], read_rm<uint32_t>());
            else
                imul_reg<uint16_t>(reg<uint16_t>(modrm_reg()), read_rm<uint16_t>());
            return;
        case 0xB2:
            load_far_pointer(ss);
            return;
        case 0xB4:
            load_far_pointer(fs);
            return;
        case 0xB5:
            load_far_pointer(gs);
            return;
        case 0xB6:
        case 0xB7:
        case 0xBE:
        case 0xBF: {
            decode_modrm();
            // Bit 3 separates MOVSX from MOVZX and bit 0 picks a word or byte source. The byte 80h
            // becomes FFFFFF80h or 00000080h; a 16-bit destination then takes the low word, FF80h
            // or 0080h.
            const bool sign = opcode & 8;
            uint32_t value;
            if (opcode & 1) {
                const uint16_t v = read_rm<uint16_t>();
                value = sign ? static_cast<uint32_t>(static_cast<int16_t>(v)) : v;
            } else {
                const uint8_t v = read_rm<uint8_t>();
                value = sign ? static_cast<uint32_t>(static_cast<int8_t>(v)) : v;
            }
            if (o32)
                r[modrm_reg()] = value;
            else
                set_reg<uint16_t>(modrm_reg(), static_cast<uint16_t>(value));
            return;
        }
        case 0xBC:
        case 0xBD:
            if (o32)
                bit_scan<uint32_t>(opcode & 1);
            else
                bit_scan<uint16_t>(opcode & 1);
            return;
        default:
            // 0F 00, LAR and LSL are protected mode's; CPUID, BSWAP, XADD,
            // CMPXCHG, INVD, WBINVD, RDTSC, CMOVcc and the rest came after
            // the 386.
            undefined();
    }
}

}  // namespace cpu_engine
