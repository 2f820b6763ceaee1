// SPDX-License-Identifier: GPL-2.0-or-later
// Writing the interpreter's output through DOS's display character service.
#pragma once

#include <cstdint>

#include "command/command.hpp"
#include "text/strings.hpp"

namespace command {

void write_char(CommandData& data, char c);
void write_text(CommandData& data, const char* text);
void new_line(CommandData& data);
void write_line(CommandData& data, const char* text);
// `text`, then spaces up to `width`.
void write_padded(CommandData& data, const char* text, uint16_t width);
// The number with thousands separators, right-aligned in `width`.
void write_number(CommandData& data, uint32_t value, uint16_t width);
// Two digits, with a leading zero.
void write_two_digits(CommandData& data, uint16_t value);

// The interpreter's version line, with the DOS version the PC reports:
// "QUORLIX emulated PC, DOS version 5.00".
void write_version(CommandData& data);

// The current drive's letter and directory: "C:\DIR".
void write_current_directory(CommandData& data, uint8_t drive_letter);

using text::text_length;
using text::upper;
bool names_equal(const char* first, const char* second);  // case aside

}  // namespace command
