// SPDX-License-Identifier: GPL-2.0-or-later
// The buffers that several subsystems of one program share, at different
// times: the transfer area of searches doubles as the command-tail buffer,
// the path buffer holds a search's current match or a command's path, and the
// status word takes a key code or a child's return code.
#pragma once

#include <cstdint>

#include "platform/dos.hpp"

namespace platform {

struct ProgramArea {
    Dos* dos;
    uint8_t transfer_area[128];
    char path_buffer[64];
    uint16_t status_word;
};

}  // namespace platform
