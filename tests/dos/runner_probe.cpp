// SPDX-License-Identifier: GPL-2.0-or-later
// RUNNER.COM NAME TAIL: runs the installer's start-up, writes TAIL (an
// argument, quoted when it holds blanks) behind the count byte of the transfer
// area with CR and NUL, and calls run_command with NAME. Appends to
// C:\RUNNER.LOG a header line, every drive change, load attempt and return
// code read (see recording_dos.hpp), and afterwards the status word,
// path_buffer, the transfer area's count byte and text up to the NUL, both FCBs and the
// current drive.
#include "installer/installer.hpp"
#include "recording_dos.hpp"

namespace {

// Written into the status word before the call: a drive change keeps it.
constexpr uint16_t status_before = 0xBEEF;

struct Probe {
    platform::realmode::RealModeDos dos;
    probe::ProbeLog log;
    probe::RecordingDos recorder{dos, log};
    installer::InstallerData data;
    char name[64];
};

// Copies the NUL-terminated text at `source` into `target`, at most
// `capacity` bytes with the NUL; gives the number of bytes before the NUL.
uint16_t copy_far(platform::FarPtr source, char* target, uint16_t capacity) {
    uint16_t i = 0;
    for (; i + 1 < capacity; ++i) {
        const uint8_t byte = platform::far_get(platform::far_add(source, i));
        if (byte == 0) break;
        target[i] = static_cast<char>(byte);
    }
    target[i] = 0;
    return i;
}

bool all_zero(const uint8_t* bytes, uint16_t count) {
    for (uint16_t i = 0; i < count; ++i) {
        if (bytes[i] != 0) return false;
    }
    return true;
}

uint8_t current_drive() {
    uint16_t ax = 0x1900;
    asm volatile("int $0x21" : "+a"(ax) : : "cc", "memory");
    return static_cast<uint8_t>(ax);
}

void log_fcb(probe::ProbeLog& log, const char* label, const launcher::Fcb& fcb) {
    log.text(label).bytes(platform::far_from_near(&fcb), 12);
    log.text(all_zero(fcb.rest, sizeof fcb.rest) ? " rest zero" : " rest not zero");
}

void log_result(Probe& p) {
    probe::ProbeLog& log = p.log;
    log.text("status ").hex(p.data.area.status_word, 4).end_line();
    log.text("path_buffer ").quoted(p.data.area.path_buffer).end_line();
    // The count byte, then the text up to the NUL behind it.
    uint16_t length = 1;
    while (length < sizeof p.data.area.transfer_area && p.data.area.transfer_area[length] != 0) {
        ++length;
    }
    log.text("transfer_area ").bytes(platform::far_from_near(p.data.area.transfer_area), length);
    log.end_line();
    log_fcb(log, "fcb1 ", p.data.launcher.first_fcb);
    log_fcb(log, " fcb2 ", p.data.launcher.second_fcb);
    log.end_line();
    log.text("drive ").hex(current_drive(), 2).end_line();
}

}  // namespace

extern "C" [[noreturn]] void quorlix_entry() {
    static constinit Probe p{};
    p.log.open_append("C:\\RUNNER.LOG");
    p.recorder.set_quiet(true);
    installer::bind(p.data, p.recorder);
    installer::start_up(p.data);
    p.recorder.set_quiet(false);

    copy_far(p.data.argument_table[0], p.name, sizeof p.name);
    // The tail text, its CR and its NUL behind the count byte.
    char* tail_text = reinterpret_cast<char*>(p.data.area.transfer_area + 1);
    const uint16_t length =
        copy_far(p.data.argument_table[1], tail_text, sizeof p.data.area.transfer_area - 2);
    tail_text[length] = '\r';
    tail_text[length + 1] = 0;
    p.log.text("> ").quoted(p.name).text(" ").quoted(tail_text).end_line();

    p.data.area.status_word = status_before;
    launcher::run_command(p.data.launcher, p.name, tail_text);
    log_result(p);
    p.recorder.end_program(0);
}
