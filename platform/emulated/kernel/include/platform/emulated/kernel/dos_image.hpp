// SPDX-License-Identifier: GPL-2.0-or-later
// DOS program files: a COM image (the file as it stands, run at 100h) or an
// MZ program (a header, relocations, the load module and its entry).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/emulated/kernel/dos_result.hpp"

namespace platform::emulated {

class Memory;

struct DosImage {
    enum class Format { com, mz } format = Format::com;
    std::vector<uint8_t> bytes;  // the whole file
    // MZ only.
    uint32_t load_start = 0;  // where the load module begins in the file
    uint32_t load_size = 0;
    uint16_t min_paragraphs = 0;  // what the program needs past its load module
    uint16_t stack_segment = 0, stack_pointer = 0, code_segment = 0, instruction_pointer = 0;
    uint16_t relocation_count = 0;
    uint32_t relocation_start = 0;
};

// The largest COM image DOS runs: 64 KiB, less its prefix and a stack word.
inline constexpr uint32_t max_com_size = 0xFF00;

// Whether `bytes` begin as an MZ program ("MZ" or "ZM").
bool is_mz(const std::vector<uint8_t>& bytes);
// An MZ program, or a COM image when `bytes` are no MZ program; 0Bh
// (invalid format) when the header does not hold together or a COM image
// is too large.
DosResult<DosImage> parse_dos_image(std::vector<uint8_t> bytes);
// The paragraphs the program needs past its prefix: its image and the
// least it asks for beyond it.
uint16_t image_paragraphs(const DosImage& image);

// The registers a program starts with.
struct ProgramEntry16 {
    uint16_t cs, ip, ss, sp;
};

// Copies the image into the block of the process at `psp` (of
// `block_paragraphs`, the prefix included), applies the relocations and
// gives the entry.
ProgramEntry16 place_image(const DosImage& image, Memory& memory, uint16_t psp,
                           uint16_t block_paragraphs);

}  // namespace platform::emulated
