// SPDX-License-Identifier: GPL-2.0-or-later
// FILES.EXE: a small-model EXE of ours that checks what its start-up and the
// file services give it, one line per check on standard output: the segment
// registers all equal to the prefix's, its own path and tail, then a file
// written, sought, read back, dated, renamed and deleted, a directory made,
// a device told from a file, BREAK switched on and off, and standard input
// read to its end.
#include "platform/far.hpp"
#include "platform/realmode/realmode_files.hpp"

namespace {

struct Probe {
    platform::realmode::RealModeFiles files;
    char text[160];
    uint8_t buffer[16];

    void put(const char* s) {
        uint16_t count = 0;
        while (s[count] != 0) ++count;
        files.write_output(s, count);
    }
    void line(const char* name, uint32_t value) {
        put(name);
        put("=");
        char digits[12];
        int n = 0;
        do {
            digits[n++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        char out[12];
        for (int i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
        out[n] = 0;
        put(out);
        put("\r\n");
    }
    void quoted(const char* name, const char* value) {
        put(name);
        put("=[");
        put(value);
        put("]\r\n");
    }
};

uint16_t segment_register(int which) {
    uint16_t value = 0;
    if (which == 0) asm("movw %%cs, %0" : "=r"(value));
    if (which == 1) asm("movw %%ss, %0" : "=r"(value));
    if (which == 2) asm("movw %%es, %0" : "=r"(value));
    return value;
}

void check_segments(Probe& p) {
    const uint16_t ds = platform::data_segment();
    p.line("cs_is_ds", segment_register(0) == ds);
    p.line("ss_is_ds", segment_register(1) == ds);
    p.line("es_is_ds", segment_register(2) == ds);
    // The prefix begins with INT 20h (CDh 20h).
    p.line("psp_at_ds", platform::far_get({0, ds}) == 0xCD && platform::far_get({1, ds}) == 0x20);
}

void check_files(Probe& p) {
    uint16_t handle = 0;
    uint16_t done = 0;
    uint32_t position = 0;
    p.line("create", p.files.create_file("F.BIN", handle));
    p.line("write", p.files.write_file(handle, "0123456789", 10, done) && done == 10);
    p.line("seek", p.files.seek_file(handle, platform::seek_origin::start, 3, position));
    p.line("position", position);
    p.line("set_time", p.files.set_file_time(handle, 0x6000, 0x16C1));
    p.line("close", p.files.close_file(handle));
    p.line("open", p.files.open_file("F.BIN", platform::open_mode::read, handle));
    p.line("seek_end", p.files.seek_file(handle, platform::seek_origin::end, -4, position));
    p.line("position", position);
    p.line("read", p.files.read_file(handle, p.buffer, sizeof p.buffer, done));
    p.buffer[done] = 0;
    p.quoted("data", reinterpret_cast<const char*>(p.buffer));
    p.files.close_file(handle);
    p.line("open_missing", p.files.open_file("NONE.BIN", platform::open_mode::read, handle));
    p.line("mkdir", p.files.make_directory("SUB"));
    p.line("mkdir_again", p.files.make_directory("SUB"));
    uint8_t attributes = 0;
    p.line("attributes", p.files.get_attributes("SUB", attributes));
    p.line("is_directory", attributes & 0x10);
    p.line("attributes_missing", p.files.get_attributes("NONE.BIN", attributes));
    // 1991-06-01 12:00:00, kept for the case to look at.
    p.line("create_kept",
           p.files.create_file("K.BIN", handle) && p.files.write_file(handle, "k", 1, done) &&
               p.files.set_file_time(handle, 0x6000, 0x16C1) && p.files.close_file(handle));
    p.line("full_path", p.files.full_path("sub\\..\\f.bin", p.text));
    p.quoted("full_path_text", p.text);
    // "." and ".." as the last component name a directory: its own path.
    const char* const directories[] = {".", "sub\\.", "sub\\..", "sub\\.\\..\\sub"};
    for (const char* directory : directories) {
        p.line("full_path_directory", p.files.full_path(directory, p.text));
        p.quoted("full_path_directory_text", p.text);
    }
    p.line("rename", p.files.rename_file("F.BIN", "SUB\\G.BIN"));
    p.line("rename_onto", p.files.rename_file("K.BIN", "SUB\\G.BIN"));
    p.line("delete", p.files.delete_file("SUB\\G.BIN"));
    uint16_t info = 0;
    p.line("nul_opens", p.files.open_file("NUL", platform::open_mode::read, handle));
    p.line("nul_is_device", p.files.device_info(handle, info) && (info & 0x80) != 0);
    p.files.close_file(handle);
    p.line("input_is_file", p.files.device_info(0, info) && (info & 0x80) == 0);
    const bool break_was = p.files.break_checking();
    p.files.set_break_checking(true);
    p.line("break_on", p.files.break_checking());
    p.files.set_break_checking(false);
    p.line("break_off", p.files.break_checking());
    p.files.set_break_checking(break_was);
    p.line("delete_missing", p.files.delete_file("F.BIN"));
}

}  // namespace

extern "C" [[noreturn]] void quorlix_entry() {
    static constinit Probe probe{};
    check_segments(probe);
    probe.line("path", probe.files.program_path(probe.text, sizeof probe.text));
    probe.quoted("path_text", probe.text);
    probe.files.command_tail(probe.text);
    probe.quoted("tail", probe.text);
    check_files(probe);
    probe.put("answer?");
    uint8_t answer = 0;
    const bool read = probe.files.read_input(answer);
    probe.line("answer", read ? answer : 0);
    // The key file holds one byte: the next read is its end.
    probe.line("input_ended", !probe.files.read_input(answer));
    probe.files.end_program(3);
}
