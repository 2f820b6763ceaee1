// SPDX-License-Identifier: GPL-2.0-or-later
// The installer program: its data area, start-up, dialogue and installation.
#pragma once

#include <cstdint>

#include "console/console.hpp"
#include "filecmd/filecmd.hpp"
#include "launcher/launcher.hpp"
#include "platform/program_area.hpp"

namespace installer {

inline constexpr int argument_count = 20;

// Everything the installer keeps, in one object.
struct InstallerData {
    platform::ProgramArea area;
    console::Console console;
    filecmd::FileCommands files;
    launcher::Launcher launcher;
    platform::FarPtr argument_table[argument_count];
    // The marker test's text at the start, then each screen line expanded.
    char scratch_buffer[256];
};

// Ties the subsystems' state to `dos` and to the shared buffers; done once,
// before the entry point runs.
void bind(InstallerData& data, platform::Dos& dos);

// The program's entry point; ends the program with return code 0.
[[noreturn]] void installer_main(InstallerData& data);

void start_up(InstallerData& data);
void split_command_tail(InstallerData& data);
bool is_separator(uint8_t byte);

void list_directory(InstallerData& data);
[[noreturn]] void run_installation(InstallerData& data);

}  // namespace installer
