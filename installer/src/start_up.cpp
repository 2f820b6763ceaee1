// SPDX-License-Identifier: GPL-2.0-or-later
#include "installer/installer.hpp"
#include "text/strings.hpp"

namespace installer {

using platform::far_add;
using platform::far_get;
using platform::far_set;
using platform::FarPtr;

namespace {

constexpr uint8_t tail_end = 0;
// The tail area ends at offset FFh; a longer count from a parent is cut to
// this so that the end mark never lands past it.
constexpr uint8_t longest_tail = platform::ProgramPrefix::longest_tail;

bool is_quote(uint8_t byte) {
    return byte == '"' || byte == '\'';
}

}  // namespace

bool is_separator(uint8_t byte) {
    return byte == ' ' || byte == ',' || byte == ';' || byte == '\t';
}

// Splits the tail in place: each argument's end is overwritten with a NUL and
// its start goes into the next entry of argument_table. Splitting stops after
// the twentieth argument, since the table has no room for more.
void split_command_tail(InstallerData& data) {
    platform::Dos& dos = *data.area.dos;
    const platform::ProgramPrefix prefix(dos.far_address(dos.program_layout().psp_segment, 0));
    uint8_t count = prefix.tail_count();
    if (count > longest_tail) count = longest_tail;
    FarPtr position = prefix.tail_text();
    far_set(far_add(position, count), tail_end);

    int next_entry = 0;
    for (;;) {
        uint8_t byte = far_get(position);
        if (byte == tail_end) return;
        if (is_separator(byte)) {
            position = far_add(position, 1);
            continue;
        }
        if (next_entry == argument_count) return;
        if (is_quote(byte)) {
            const uint8_t quote = byte;
            position = far_add(position, 1);
            data.argument_table[next_entry++] = position;
            for (byte = far_get(position); byte != quote; byte = far_get(position)) {
                if (byte == tail_end) return;
                position = far_add(position, 1);
            }
        } else {
            data.argument_table[next_entry++] = position;
            for (byte = far_get(position); !is_separator(byte); byte = far_get(position)) {
                if (byte == tail_end) return;
                position = far_add(position, 1);
            }
        }
        far_set(position, tail_end);
        position = far_add(position, 1);
    }
}

void start_up(InstallerData& data) {
    split_command_tail(data);

    launcher::take_own_memory_and_environment(data.launcher);

    platform::Dos& dos = *data.area.dos;
    dos.set_transfer_address(platform::far_from_near(data.area.transfer_area));
}

}  // namespace installer
