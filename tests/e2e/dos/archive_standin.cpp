// SPDX-License-Identifier: GPL-2.0-or-later
// The stand-in of the package's self-extracting archive, shipped as
// VORTALIN.095: records its tail and FCBs in LOG.TXT and "extracts" the
// setup program by copying SETUP.BIN to QRXSETUP.EXE.
#include "standin.hpp"

namespace {

struct Archive {
    platform::realmode::RealModeDos dos;
    standin::Line line;
    uint8_t buffer[512];
};

void extract_setup(Archive& archive) {
    uint16_t source = 0;
    uint16_t target = 0;
    if (!standin::open_file("SETUP.BIN", 0, source)) return;
    if (standin::create_file("QRXSETUP.EXE", target)) {
        for (;;) {
            uint16_t count = standin::read_file(source, archive.buffer, sizeof archive.buffer);
            if (count == 0) break;
            standin::write_file(target, archive.buffer, count);
        }
        standin::close_file(target);
    }
    standin::close_file(source);
}

}  // namespace

extern "C" [[noreturn]] void quorlix_entry() {
    static constinit Archive archive{};
    standin::record_prefix(archive.dos, "archive", "LOG.TXT", archive.line);
    extract_setup(archive);
    archive.dos.end_program(0);
}
