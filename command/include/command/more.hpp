// SPDX-License-Identifier: GPL-2.0-or-later
// MORE, Z:\MORE.COM of the emulated PC: a file or standard input (a pipe,
// "type readme.txt | more") shown a screen at a time, "-- More --" and a key
// between two screens.
#pragma once

#include <cstdint>

#include "platform/dos.hpp"
#include "platform/dos_shell.hpp"

namespace command {

struct MoreData {
    platform::Dos* dos;
    platform::DosShell* shell;
    char tail[128];
    char buffer[512];
    uint16_t rows;    // written since the last pause
    uint16_t column;  // where the next character goes
    bool pausing;     // keys are there to answer the pause
};

// Shows the file the command tail names, or else standard input; gives the
// return code.
uint8_t more_main(MoreData& data);

}  // namespace command
