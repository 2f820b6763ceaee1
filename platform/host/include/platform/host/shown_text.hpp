// SPDX-License-Identifier: GPL-2.0-or-later
// Text the user gave (a folder, a variable, an option, a file name) as a
// message on standard error repeats it.
#pragma once

#include <string>
#include <string_view>

namespace platform::host {

// `text` with every byte below 20h and 7Fh written as \xHH, so that no
// control byte of it reaches the terminal: an escape sequence in a folder's
// name shows as text instead of changing the terminal. Other bytes (UTF-8
// names) stay as they are.
std::string shown(std::string_view text);

}  // namespace platform::host
