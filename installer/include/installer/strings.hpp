// String primitives and the environment lookup shared by every subsystem.
// Source and destination are far pointers and may lie in different segments.
#pragma once

#include <cstdint>

#include "platform/dos.hpp"

namespace installer {

struct CopyEnd {
    platform::FarPtr source;       // just past the source's NUL
    platform::FarPtr destination;  // just past the copied NUL
};

bool strings_equal(platform::FarPtr first, platform::FarPtr second);
CopyEnd copy_string(platform::FarPtr source, platform::FarPtr destination);
CopyEnd append_string(platform::FarPtr source, platform::FarPtr destination);

// The value of the environment entry `name` (case-insensitive) in the block at
// `env_segment`, or an empty string; never null.
platform::FarPtr find_env_var(platform::Dos& dos, uint16_t env_segment, const char* name);

}  // namespace installer
