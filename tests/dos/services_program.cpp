// SPDX-License-Identifier: GPL-2.0-or-later
// SERVICES.COM: calls each DOS and BIOS service of the real-mode platform and
// writes what it got, one line per check, to standard output. Started with the
// argument "child" it ends at once with return code 7, so that it can serve as
// its own child program.
#include "far_compare.hpp"
#include "platform/far.hpp"
#include "platform/realmode/realmode_dos.hpp"

using platform::FarPtr;

namespace {

struct Checker {
    platform::realmode::RealModeDos dos;
    uint8_t transfer_area[128];

    // Goes out one character at a time through display_char, so a "$" in the text needs no special
    // care.
    void text(const char* s) {
        while (*s != 0) dos.display_char(static_cast<uint8_t>(*s++));
    }
    void hex(uint16_t value) {
        for (int shift = 12; shift >= 0; shift -= 4) {
            dos.display_char(static_cast<uint8_t>("0123456789ABCDEF"[(value >> shift) & 15]));
        }
    }
    // A bool passed as `value` prints as 0001 or 0000.
    void line(const char* name, uint16_t value) {
        text(name);
        text("=");
        hex(value);
        text("\r\n");
    }
    // Reads the record that DOS left in transfer_area, so it is meaningful only straight after a
    // search that succeeded.
    void found_name() {
        text("found ");
        text(reinterpret_cast<const char*>(transfer_area + platform::FindRecord::name_offset));
        text("\r\n");
    }
};

// Compares only the six characters of " child", starting with the blank that DOS keeps in front of
// the first argument; whatever follows them in the tail is ignored.
bool tail_is_child(platform::Dos& dos, uint16_t psp) {
    const char* word = " child";
    for (uint16_t i = 0; word[i] != 0; ++i) {
        const platform::ProgramPrefix prefix(dos.far_address(psp, 0));
        if (platform::far_get(platform::far_add(prefix.tail_text(), i)) != word[i]) return false;
    }
    return true;
}

void check_searches(Checker& c) {
    // Has to precede the searches: found_name reads this buffer, while DOS starts a program with
    // its transfer area over the command tail at offset 80h of the prefix.
    c.dos.set_transfer_address(platform::far_from_near(c.transfer_area));
    FarPtr area = c.dos.get_transfer_address();
    c.line("dta_is_ours", probe::far_equal(area, platform::far_from_near(c.transfer_area)));
    for (bool found = c.dos.find_first("*.TXT", 0); found; found = c.dos.find_next()) {
        c.found_name();
    }
    c.line("find_missing", c.dos.find_first("*.NOT", 0));
    c.line("rename", c.dos.rename_file("A.TXT", "C.TXT"));
    // A.TXT became C.TXT one line earlier, so the source is gone.
    c.line("rename_missing", c.dos.rename_file("A.TXT", "D.TXT"));
    c.line("delete", c.dos.delete_file("B.TXT"));
    c.line("delete_missing", c.dos.delete_file("B.TXT"));
    for (bool found = c.dos.find_first("*.TXT", 0); found; found = c.dos.find_next()) {
        c.found_name();
    }
}

void check_exec(Checker& c, platform::ProgramLayout layout) {
    // The count byte 6 covers " child" without the CR.
    static char tail[] = "\x06 child\r";
    platform::ExecBlock block{};
    // The word at 2Ch of the prefix is the environment's segment, low byte first: 34h, 12h gives
    // 1234h.
    block.env_segment = platform::far_get(c.dos.far_address(layout.psp_segment, 0x2C)) |
                        platform::far_get(c.dos.far_address(layout.psp_segment, 0x2D)) << 8;
    block.command_tail = platform::far_from_near(tail);
    block.first_fcb = c.dos.far_address(layout.psp_segment, 0x5C);
    block.second_fcb = c.dos.far_address(layout.psp_segment, 0x6C);
    platform::SavedStack saved{};
    uint16_t kept_in_register = 0x1234;
    // DOS normally gives a COM program all free memory, leaving none for a child until the resize
    // below.
    c.line("exec_before_resize", c.dos.load_and_execute("SERVICES.COM", block, saved));
    // Keeps everything up to 60h paragraphs (1536 bytes) past the stack segment's start: prefix
    // 1000h and stack 1800h give 860h.
    c.line("resize", c.dos.resize_memory(
                         layout.psp_segment,
                         static_cast<uint16_t>(layout.stack_segment - layout.psp_segment + 0x60)));
    c.line("exec_missing", c.dos.load_and_execute("NOPE.COM", block, saved));
    bool ran = c.dos.load_and_execute("SERVICES.COM", block, saved);
    c.line("exec", ran);
    c.line("saved_ss_is_ds", saved.stack_segment == platform::data_segment());
    c.line("local_survives", kept_in_register);
    // A child that ended normally with code 7 gives 0007, the high byte being the kind of ending.
    c.line("child_return_code", c.dos.child_return_code());
}

void check_video(Checker& c) {
    uint8_t mode = c.dos.get_video_mode();
    c.dos.set_video_mode(mode);
    c.dos.set_cursor_position(0, 5, 10);
    c.dos.teletype_output('Q');
    c.line("video_mode", mode);
    // Row 5, column 10 of an 80-column text page is byte 820; a "Q" there prints 0051.
    c.line("teletype_cell", platform::far_get(c.dos.far_address(0xB800, (5 * 80 + 10) * 2)));
}

}  // namespace

extern "C" [[noreturn]] void quorlix_entry() {
    static constinit Checker checker{};
    platform::ProgramLayout layout = checker.dos.program_layout();
    // Must come before check_exec, or each child would start another copy of itself.
    if (tail_is_child(checker.dos, layout.psp_segment)) checker.dos.end_program(7);
    checker.line("psp_is_ds", layout.psp_segment == platform::data_segment());
    checker.line("stack_paragraphs",
                 static_cast<uint16_t>(layout.stack_segment - layout.psp_segment));
    check_searches(checker);
    check_exec(checker, layout);
    check_video(checker);
    checker.dos.end_program(0);
}
