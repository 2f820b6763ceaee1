// SPDX-License-Identifier: GPL-2.0-or-later
// The control bytes of DOS text, of the keyboard and of terminal output.
#pragma once

#include <cstdint>

namespace text::control {

inline constexpr uint8_t ctrl_c = 0x03;  // the key, and DOS's break
inline constexpr uint8_t bell = 0x07;
inline constexpr uint8_t backspace = 0x08;
inline constexpr uint8_t tab = 0x09;
inline constexpr uint8_t line_feed = 0x0A;
inline constexpr uint8_t carriage_return = 0x0D;
inline constexpr uint8_t cancel = 0x18;
// Ctrl-Z: the end of a DOS text file; in terminal output, "substitute".
inline constexpr uint8_t end_of_file = 0x1A;
inline constexpr uint8_t substitute = end_of_file;
inline constexpr uint8_t escape = 0x1B;
inline constexpr uint8_t del = 0x7F;

}  // namespace text::control
