// SPDX-License-Identifier: GPL-2.0-or-later
// ARGS.COM: runs the installer's start-up and writes to OUT.TXT what it found:
// each entry of argument_table as "[text]" (bytes outside 20h to 7Eh as <XX>),
// PATH's value and whether the transfer area moved. It writes the file itself,
// since a command line with an open quote leaves the shell no redirection.
#include "far_compare.hpp"
#include "installer/installer.hpp"
#include "platform/realmode/realmode_dos.hpp"

namespace {

struct Output {
    char text[1024];
    uint16_t length;

    void put(uint8_t byte) {
        if (length < sizeof text) text[length++] = static_cast<char>(byte);
    }
    void put_text(const char* s) {
        while (*s != 0) put(static_cast<uint8_t>(*s++));
    }
    void put_visible(uint8_t byte) {
        if (byte >= 0x20 && byte < 0x7F) {
            put(byte);
            return;
        }
        put('<');
        put(static_cast<uint8_t>("0123456789ABCDEF"[byte >> 4]));
        put(static_cast<uint8_t>("0123456789ABCDEF"[byte & 15]));
        put('>');
    }
    void put_far(const char* label, platform::FarPtr s) {
        put_text(label);
        put('[');
        for (uint8_t byte = platform::far_get(s); byte != 0; byte = platform::far_get(s)) {
            put_visible(byte);
            s = platform::far_add(s, 1);
        }
        put_text("]\r\n");
    }
    // Creates the file (3Ch), writes the text (40h) and closes it (3Eh).
    void write_file(const char* name) {
        uint16_t handle = 0x3C00;
        uint16_t attributes = 0;
        asm volatile("int $0x21" : "+a"(handle), "+c"(attributes), "+d"(name) : : "cc", "memory");
        uint16_t ax = 0x4000;
        uint16_t count = length;
        const char* data = text;
        asm volatile("int $0x21"
                     : "+a"(ax), "+c"(count), "+d"(data)
                     : "b"(handle)
                     : "cc", "memory");
        ax = 0x3E00;
        asm volatile("int $0x21" : "+a"(ax) : "b"(handle) : "cc", "memory");
    }
};

}  // namespace

extern "C" [[noreturn]] void quorlix_entry() {
    static constinit platform::realmode::RealModeDos dos;
    static constinit installer::InstallerData data{};
    installer::bind(data, dos);
    installer::start_up(data);
    static constinit Output output{};
    for (platform::FarPtr entry : data.argument_table) output.put_far("", entry);
    output.put_far("path=", data.launcher.path_value);
    const bool moved = probe::far_equal(dos.get_transfer_address(),
                                        platform::far_from_near(data.area.transfer_area));
    output.put_text(moved ? "transfer_area=ours\r\n" : "transfer_area=other\r\n");
    output.write_file("OUT.TXT");
    dos.end_program(0);
}
