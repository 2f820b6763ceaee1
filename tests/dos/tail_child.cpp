// SPDX-License-Identifier: GPL-2.0-or-later
// CHILD.COM: a child for the command runner's tests. Appends one line to
// C:\CHILD.LOG with the path DOS loaded it from (behind the environment
// strings), its command tail (count byte and text with the byte after it)
// and the first 16 bytes of both default FCBs (PSP 5Ch and 6Ch), then ends
// with the tail's count as its return code, so that the parent's status word
// shows whose return code it got.
#include "platform/dos.hpp"
#include "probe_log.hpp"

namespace {

using platform::far_add;
using platform::far_get;
using platform::FarPtr;

// The program's path: behind the environment's strings, their closing NUL
// and the word that counts the strings that follow.
FarPtr program_path(FarPtr environment) {
    while (far_get(environment) != 0) {
        while (far_get(environment) != 0) environment = far_add(environment, 1);
        environment = far_add(environment, 1);
    }
    return far_add(environment, 3);
}

}  // namespace

extern "C" [[noreturn]] void quorlix_entry() {
    static constinit probe::ProbeLog log;
    const platform::ProgramPrefix prefix(platform::far_from_near(nullptr));
    const uint16_t env_segment = prefix.env_segment();
    const uint8_t count = prefix.tail_count();

    log.open_append("C:\\CHILD.LOG");
    log.text("child ").quoted_far(program_path(FarPtr{0, env_segment}));
    log.text(" tail ").hex(count, 2).text(" ");
    log.bytes(prefix.tail_text(), static_cast<uint16_t>(count + 1));
    log.text(" fcb1 ").bytes(prefix.first_fcb(), platform::ProgramPrefix::fcb_size);
    log.text(" fcb2 ").bytes(prefix.second_fcb(), platform::ProgramPrefix::fcb_size);
    log.end_line();
    log.close();
    asm volatile("int $0x21" : : "a"(static_cast<uint16_t>(0x4C00 | count)));
    __builtin_unreachable();
}
