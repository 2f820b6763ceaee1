// SPDX-License-Identifier: GPL-2.0-or-later
// Where the linker placed the parts of the COM image (see dos.ld).
//
// Code, data and uninitialised data follow the program segment prefix from
// offset 100h. The stack takes the 1,024 bytes from the first paragraph
// boundary behind them, and SP starts 400h past that boundary. SS stays equal
// to DS, since g++ addresses stack and data through one segment; the stack's
// own segment, as `program_layout` reports it, is DS plus the boundary's
// offset divided by 16, which names the same bytes.
#pragma once

#include <cstdint>

extern "C" char quorlix_stack_base[];

namespace platform::realmode {

inline uint16_t stack_base_offset() {
    return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(quorlix_stack_base));
}

}  // namespace platform::realmode
