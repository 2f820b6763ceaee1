// SPDX-License-Identifier: GPL-2.0-or-later
// VORTALIN.EXE's entry: the self-extracting archive's program part, which
// reads the ZIP archive appended to its own file.
#include "platform/realmode/realmode_files.hpp"
#include "unpack/programs.hpp"

extern "C" [[noreturn]] void quorlix_entry() {
    static constinit platform::realmode::RealModeFiles files;
    [[gnu::section(".startup_cleared.unpack_data")]] static constinit unpack::ProgramData data{};
    files.end_program(static_cast<uint8_t>(unpack::run_self_extractor(files, data)));
}
