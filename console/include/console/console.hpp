// SPDX-License-Identifier: GPL-2.0-or-later
// The console writer: NUL-terminated texts with backslash escapes, written in
// BIOS mode (teletype, with clear-screen and cursor sequences carried out) or
// DOS mode (display character, sequences passed through).
#pragma once

#include <cstdint>

#include "platform/dos.hpp"

namespace console {

inline constexpr uint8_t bios_mode = 1;
inline constexpr uint8_t dos_mode = 2;

struct Console {
    platform::Dos* dos;
    uint8_t output_mode = dos_mode;
    uint8_t saved_output_mode = 0;
    uint16_t csi_params[2] = {0, 0};
    uint8_t csi_write_pos = 0;  // index into csi_params
};

void print_text(Console& console, const char* text);
void set_bios_output(Console& console);
void set_dos_output(Console& console);
void save_output_mode(Console& console);
void restore_output_mode(Console& console);

// Reads an unsigned decimal number at `position` (wrapping modulo 65536) and
// leaves `position` at the first byte that is not a digit.
uint16_t read_decimal(const char*& position);

}  // namespace console
