// SPDX-License-Identifier: GPL-2.0-or-later
// The package's two DOS programs, as functions of the file services, so that
// the host tests run them as DOS would.
#pragma once

#include "platform/dos_files.hpp"
#include "unpack/extract.hpp"

namespace unpack {

struct ProgramData {
    Workspace work;
    char tail[128];
    char program_path[128];
    Request request;
};

// VORTALIN.EXE [-o] [-d FOLDER] [NAME...]: extracts the members NAME (all of
// them without a name) from the ZIP archive appended to the program itself,
// into FOLDER or the current directory. -o replaces existing files without
// asking.
Outcome run_self_extractor(platform::DosFiles& files, ProgramData& data);

// QRXSETUP.EXE, started by the installer with the single byte FFh as its
// argument: extracts every member of VORTALIN.EXE but itself into the folder
// QUORLIX and lists what it installed.
Outcome run_setup(platform::DosFiles& files, ProgramData& data);

}  // namespace unpack
