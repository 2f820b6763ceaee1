// SPDX-License-Identifier: GPL-2.0-or-later
// String primitives and the environment lookup shared by every subsystem.
// Source and destination of the far string functions may lie in different
// segments; the text functions work on NUL-terminated text in near data.
#pragma once

#include <cstdint>

#include "platform/dos.hpp"

namespace text {

struct CopyEnd {
    platform::FarPtr source;       // just past the source's NUL
    platform::FarPtr destination;  // just past the copied NUL
};

bool strings_equal(platform::FarPtr first, platform::FarPtr second);
CopyEnd copy_string(platform::FarPtr source, platform::FarPtr destination);
CopyEnd append_string(platform::FarPtr source, platform::FarPtr destination);

uint16_t text_length(const char* text);
// The letters a to z in upper case, every other byte as it stands: DOS's
// folding of names, which leaves bytes above 7Fh alone.
char upper(char c);
bool is_wildcard(char c);  // '?' or '*'
bool has_wildcard(const char* text);
// Where the name part of `path` begins: just past its last ':' or '\'.
uint16_t name_start(const char* path);

// The value of the environment entry `name` (case-insensitive) in the block at
// `env_segment`, or an empty string; never null.
platform::FarPtr find_env_var(platform::Dos& dos, uint16_t env_segment, const char* name);

}  // namespace text
