// SPDX-License-Identifier: GPL-2.0-or-later
// Path and name helpers for DOS paths held in fixed buffers.
#pragma once

#include <cstdint>

namespace unpack {

// True when `a` and `b` name the same relative DOS path: case aside, '/' and
// '\' alike.
bool same_dos_path(const char* a, const char* b);

// `folder`, a backslash unless `folder` is empty or ends in one or in ':',
// and `name`, into `path` of `capacity` bytes; false when it does not fit.
bool join_path(const char* folder, const char* name, char* path, uint16_t capacity);

// Splits `text` in place at blanks and tabs into at most `capacity` words;
// gives their count, or capacity + 1 when there are more.
uint8_t split_words(char* text, const char** words, uint8_t capacity);

}  // namespace unpack
