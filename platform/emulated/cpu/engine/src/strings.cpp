// SPDX-License-Identifier: GPL-2.0-or-later
// MOVS, CMPS, STOS, LODS, SCAS, INS, OUTS, once or repeated.
#include "alu.hpp"

namespace cpu_engine {

namespace {

// Elements between two looks at the stop flag in a long repeat.
constexpr uint32_t elements_between_looks = 0x10000;

}  // namespace

// One element; false when a REPE/REPNE comparison ends the repeat.
template <class T>
bool Engine::Core::string_op(uint8_t opcode) {
    const uint32_t mask = a32 ? 0xFFFFFFFFu : 0xFFFFu;
    const uint32_t si = r[esi] & mask;
    const uint32_t di = r[edi] & mask;
    const uint32_t step = flags & flag::direction ? 0u - sizeof(T) : sizeof(T);
    const auto advance = [&](unsigned n, uint32_t from) {
        const uint32_t next = (from + step) & mask;
        r[n] = (r[n] & ~mask) | next;
    };
    const uint8_t source = data_seg(ds);
    switch (opcode | 1) {
        case 0x6D:  // INS
            store<T>(es, di, static_cast<T>(hooks_.port_in(reg<uint16_t>(edx), sizeof(T))));
            advance(edi, di);
            return true;
        case 0x6F:  // OUTS
            hooks_.port_out(reg<uint16_t>(edx), sizeof(T), load<T>(source, si));
            advance(esi, si);
            return true;
        case 0xA5:  // MOVS
            store<T>(es, di, load<T>(source, si));
            advance(esi, si);
            advance(edi, di);
            return true;
        case 0xA7: {  // CMPS
            const T a = load<T>(source, si);
            const T b = load<T>(es, di);
            alu<T>(7, a, b);
            advance(esi, si);
            advance(edi, di);
            break;
        }
        case 0xAB:  // STOS
            store<T>(es, di, reg<T>(eax));
            advance(edi, di);
            return true;
        case 0xAD:  // LODS
            set_reg<T>(eax, load<T>(source, si));
            advance(esi, si);
            return true;
        default: {  // SCAS
            alu<T>(7, reg<T>(eax), load<T>(es, di));
            advance(edi, di);
            break;
        }
    }
    if (rep == 0) return true;
    return zero_flag() == (rep == 0xF3);
}

void Engine::Core::string_instruction(uint8_t opcode) {
    const bool wide = opcode & 1;
    const auto one = [&]() -> bool {
        if (!wide) return string_op<uint8_t>(opcode);
        return o32 ? string_op<uint32_t>(opcode) : string_op<uint16_t>(opcode);
    };
    if (rep == 0) {
        one();
        return;
    }
    const uint32_t mask = a32 ? 0xFFFFFFFFu : 0xFFFFu;
    uint32_t looked = 0;
    while ((r[ecx] & mask) != 0) {
        // Each element is an instruction of its own: a fault or a stop
        // leaves CX and the indexes at the element it came to.
        const bool again = one();
        r[ecx] = (r[ecx] & ~mask) | ((r[ecx] - 1) & mask);
        ++executed;
        if (!again) return;
        // Single-stepping traps after each element, with IP still at the
        // instruction while elements remain.
        if (trap_pending && (r[ecx] & mask) != 0) {
            eip = start_eip;
            return;
        }
        if (++looked == elements_between_looks) {
            looked = 0;
            if (engine_.stop_.load(std::memory_order_relaxed) && (r[ecx] & mask) != 0) {
                eip = start_eip;
                return;
            }
        }
    }
}

}  // namespace cpu_engine
