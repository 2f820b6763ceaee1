// SPDX-License-Identifier: GPL-2.0-or-later
// The environment lookup: an entry of a program's environment block, which
// lies in a segment of its own and is reached through the DOS interface.
#pragma once

#include <cstdint>

#include "platform/dos.hpp"

namespace launcher {

// The value of the environment entry `name` (case-insensitive) in the block at
// `env_segment`, or an empty string; never null.
platform::FarPtr find_env_var(platform::Dos& dos, uint16_t env_segment, const char* name);

}  // namespace launcher
