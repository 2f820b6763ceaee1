// SPDX-License-Identifier: GPL-2.0-or-later
// ARGS.COM: runs the installer's start-up and writes to OUT.TXT what it found:
// each entry of argument_table as "[text]" (bytes outside 20h to 7Eh, and
// "<", as <XX>), PATH's value and whether the transfer area moved. It writes
// the file itself, since a command line with an open quote leaves the shell
// no redirection.
#include "far_compare.hpp"
#include "installer/installer.hpp"
#include "platform/realmode/realmode_dos.hpp"
#include "probe_log.hpp"

extern "C" [[noreturn]] void quorlix_entry() {
    static constinit platform::realmode::RealModeDos dos;
    static constinit installer::InstallerData data{};
    installer::bind(data, dos);
    installer::start_up(data);
    static constinit probe::ProbeLog log;
    log.open_append("OUT.TXT");
    for (platform::FarPtr entry : data.argument_table) log.quoted_far(entry).end_line();
    log.text("path=").quoted_far(data.launcher.path_value).end_line();
    const bool moved = probe::far_equal(dos.get_transfer_address(),
                                        platform::far_from_near(data.area.transfer_area));
    log.text(moved ? "transfer_area=ours" : "transfer_area=other").end_line();
    log.close();
    dos.end_program(0);
}
