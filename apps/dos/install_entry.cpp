// SPDX-License-Identifier: GPL-2.0-or-later
// INSTALL.COM's entry, called by the start-up code: the installer's one data
// area and the DOS services it runs on.
#include "installer/installer.hpp"
#include "platform/realmode/realmode_dos.hpp"

extern "C" [[noreturn]] void quorlix_entry() {
    static constinit platform::realmode::RealModeDos dos;
    // bind() gives every field its first value, so the object needs no image
    // in the file: dos.ld puts it with the uninitialised data, which the
    // start-up code clears.
    [[gnu::section(
        ".startup_cleared.installer_data")]] static constinit installer::InstallerData data{};
    installer::bind(data, dos);
    installer::installer_main(data);
}
