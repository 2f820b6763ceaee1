// SPDX-License-Identifier: GPL-2.0-or-later
// Far pointers: a segment and an offset into conventional memory.
//
// The program's own buffers are near data; the program segment prefix and the
// environment block lie in other segments and are reached only through these
// helpers. Offsets wrap inside their segment, as on the 8086.
#pragma once

#include <cstdint>

namespace base {

#if defined(QUORLIX_REAL_MODE)

struct FarPtr {
    uint16_t offset;
    uint16_t segment;
};

inline uint8_t far_get(FarPtr p) {
    uint8_t value;
    asm volatile("pushw %%es\n\tmovw %w1, %%es\n\tmovb %%es:(%w2), %0\n\tpopw %%es"
                 : "=q"(value)
                 : "r"(p.segment), "b"(p.offset)
                 : "memory");
    return value;
}

inline void far_set(FarPtr p, uint8_t value) {
    asm volatile("pushw %%es\n\tmovw %w0, %%es\n\tmovb %2, %%es:(%w1)\n\tpopw %%es"
                 :
                 : "r"(p.segment), "b"(p.offset), "q"(value)
                 : "memory");
}

inline FarPtr far_add(FarPtr p, uint16_t count) {
    return {static_cast<uint16_t>(p.offset + count), p.segment};
}

inline uint16_t data_segment() {
    uint16_t ds;
    asm("movw %%ds, %0" : "=r"(ds));
    return ds;
}

inline FarPtr far_from_near(const void* p) {
    return {static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p)), data_segment()};
}

#else

// On the emulated PC a far pointer is the host address of its segment's base
// plus the 16-bit offset; the machine's memory goes on for 64 KiB above 1 MiB,
// so that every segment:offset pair lands inside it, and those 64 KiB are the
// first 64 KiB again, as the CPU sees them.
struct FarPtr {
    uint8_t* segment_base;
    uint16_t offset;
};

inline uint8_t far_get(FarPtr p) {
    return p.segment_base[p.offset];
}
inline void far_set(FarPtr p, uint8_t value) {
    p.segment_base[p.offset] = value;
}
inline FarPtr far_add(FarPtr p, uint16_t count) {
    return {p.segment_base, static_cast<uint16_t>(p.offset + count)};
}
inline FarPtr far_from_near(const void* p) {
    return {const_cast<uint8_t*>(static_cast<const uint8_t*>(p)), 0};
}

#endif

// Words and double words, least significant byte first.
inline uint16_t far_get_word(FarPtr p) {
    return static_cast<uint16_t>(far_get(p) | far_get(far_add(p, 1)) << 8);
}
inline void far_set_word(FarPtr p, uint16_t value) {
    far_set(p, static_cast<uint8_t>(value));
    far_set(far_add(p, 1), static_cast<uint8_t>(value >> 8));
}
inline uint32_t far_get_dword(FarPtr p) {
    return far_get_word(p) | static_cast<uint32_t>(far_get_word(far_add(p, 2))) << 16;
}
inline void far_set_dword(FarPtr p, uint32_t value) {
    far_set_word(p, static_cast<uint16_t>(value));
    far_set_word(far_add(p, 2), static_cast<uint16_t>(value >> 16));
}

}  // namespace base
