// SPDX-License-Identifier: GPL-2.0-or-later
// Descriptors 0, 1 and 2 at the start of the program.
#pragma once

namespace platform::host {

// Opens /dev/null onto each of descriptors 0, 1 and 2 that is closed, so
// that no file opened later takes one of their numbers and gets, or gives a
// child, what was meant for standard input or output. False if one could
// not be opened.
bool make_standard_descriptors_valid();

}  // namespace platform::host
