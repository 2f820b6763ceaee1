// SPDX-License-Identifier: GPL-2.0-or-later
// The stand-in of the package's setup program, placed as SETUP.BIN for the
// archive stand-in to extract: records its tail and FCBs in LOG.TXT.
#include "standin.hpp"

extern "C" [[noreturn]] void quorlix_entry() {
    static constinit platform::realmode::RealModeDos dos;
    static constinit standin::Line line{};
    standin::record_prefix(dos, "setup", "LOG.TXT", line);
    dos.end_program(0);
}
