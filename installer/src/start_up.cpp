#include "installer/installer.hpp"
#include "installer/strings.hpp"

namespace installer {

using platform::far_add;
using platform::far_get;
using platform::far_set;
using platform::FarPtr;

namespace {

constexpr char path_name[] = "PATH";
constexpr uint8_t tail_end = 0;
// The tail area ends at offset FFh; a longer count from a parent is cut to
// this so that the end mark never lands past it.
constexpr uint8_t longest_tail = 0x7E;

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
    const uint16_t psp_segment = dos.program_layout().psp_segment;
    uint8_t count = far_get(dos.far_address(psp_segment, platform::psp::tail_count));
    if (count > longest_tail) count = longest_tail;
    FarPtr position = dos.far_address(psp_segment, platform::psp::tail_text);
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

    platform::Dos& dos = *data.area.dos;
    const platform::ProgramLayout layout = dos.program_layout();
    dos.resize_memory(layout.psp_segment,
                      static_cast<uint16_t>(layout.stack_segment - layout.psp_segment +
                                            platform::stack_paragraphs));

    const FarPtr env_word = dos.far_address(layout.psp_segment, platform::psp::env_segment);
    const uint16_t env_segment =
        static_cast<uint16_t>(far_get(env_word) | far_get(far_add(env_word, 1)) << 8);
    data.launcher.exec_block.env_segment = env_segment;
    data.launcher.path_value = find_env_var(dos, env_segment, path_name);

    dos.set_transfer_address(platform::far_from_near(data.area.transfer_area));
}

}  // namespace installer
