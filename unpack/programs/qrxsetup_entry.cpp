// SPDX-License-Identifier: GPL-2.0-or-later
// QRXSETUP.EXE's entry: the package's setup program.
#include "platform/realmode/realmode_files.hpp"
#include "unpack/programs.hpp"

// Runs the setup program on static storage, its data being too large for the stack, and returns
// its Outcome to DOS.
extern "C" [[noreturn]] void quorlix_entry() {
    static constinit platform::realmode::RealModeFiles files;
    [[gnu::section(".startup_cleared.unpack_data")]] static constinit unpack::ProgramData data{};
    files.end_program(static_cast<uint8_t>(unpack::run_setup(files, data)));
}
