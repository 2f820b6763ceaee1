// SPDX-License-Identifier: GPL-2.0-or-later
// BLOCK.COM: a child that appends one line to C:\BLOCK.LOG with the size in
// paragraphs of its parent's memory block, read from the memory control block
// in the paragraph before the parent's program segment prefix, so that a case
// sees what the parent kept when it resized itself.
#include "platform/far.hpp"
#include "platform/program_prefix.hpp"
#include "probe_log.hpp"

extern "C" [[noreturn]] void quorlix_entry() {
    static constinit probe::ProbeLog log;
    const platform::ProgramPrefix prefix(platform::far_from_near(nullptr));
    const uint16_t parent = prefix.parent();
    // The control block: type byte, owner word, size word.
    const platform::FarPtr block{0, static_cast<uint16_t>(parent - 1)};
    log.open_append("C:\\BLOCK.LOG");
    log.text("parent_block ").hex(platform::far_get_word(platform::far_add(block, 3)), 4);
    log.end_line();
    log.close();
    asm volatile("int $0x21" : : "a"(static_cast<uint16_t>(0x4C00)));
    __builtin_unreachable();
}
