// SPDX-License-Identifier: GPL-2.0-or-later
// DOS's error codes, as the services of the emulated PC give them in AX.
#pragma once

#include <cstdint>

namespace platform::emulated::dos_error {

// Gives the numbers that a failed DosResult carries and that guest programs compare, so a value
// must stay as DOS defines it. Zero is absent because it stands for success where a result is
// traced.
inline constexpr uint16_t invalid_function = 1;
inline constexpr uint16_t file_not_found = 2;
inline constexpr uint16_t path_not_found = 3;
inline constexpr uint16_t too_many_open_files = 4;
inline constexpr uint16_t access_denied = 5;
inline constexpr uint16_t invalid_handle = 6;
// The arena's chain is broken: a walk met a header that is none.
inline constexpr uint16_t memory_blocks_destroyed = 7;
inline constexpr uint16_t not_enough_memory = 8;
// Only the segment handed to free() has no header before it.
inline constexpr uint16_t invalid_block = 9;
inline constexpr uint16_t invalid_format = 0x0B;
inline constexpr uint16_t invalid_access = 0x0C;
inline constexpr uint16_t invalid_data = 0x0D;
inline constexpr uint16_t invalid_drive = 0x0F;
inline constexpr uint16_t not_same_device = 0x11;
inline constexpr uint16_t current_directory = 0x10;
inline constexpr uint16_t no_more_files = 0x12;
inline constexpr uint16_t file_exists = 0x50;

}  // namespace platform::emulated::dos_error
