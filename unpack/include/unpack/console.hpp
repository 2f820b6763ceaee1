// SPDX-License-Identifier: GPL-2.0-or-later
// Text on the program's standard output, and questions answered from its
// standard input.
#pragma once

#include <cstdint>

#include "platform/dos_files.hpp"

namespace unpack {

// Writes `text` with every byte below 20h and 7Fh shown as ^ and a letter
// (ESC as ^[), so that no name from an archive can move the cursor, clear
// the screen or ring the bell.
void write_text(platform::DosFiles& files, const char* text);
// `first`, `second` and `third` one after the other, then CR LF.
void write_line(platform::DosFiles& files, const char* first, const char* second = "",
                const char* third = "");
// `value` in decimal.
void write_number(platform::DosFiles& files, uint16_t value);

// Asks `question` until the answer is Y or N (either case) and gives true for
// Y. The end of redirected input (or a 1Ah in it), Esc, Ctrl-C and a long
// run of other bytes count as N, so that no input makes the program ask for
// ever.
bool ask_yes_no(platform::DosFiles& files, const char* question, const char* subject);

}  // namespace unpack
