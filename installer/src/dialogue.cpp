// SPDX-License-Identifier: GPL-2.0-or-later
// The main sequence: start-up, the marker test, the three screens with their
// pauses and the Y/N prompt.
#include "installer/installer.hpp"
#include "installer/screens.hpp"
#include "text/strings.hpp"

namespace installer {
namespace {

constexpr char line_end_text[] = "\n\r";
constexpr char pause_text[] = "Strike a key when ready . . .";
constexpr char beep_text[] = "\x07";
constexpr char quote_text[] = "\"";
constexpr char marker_text[] = "\"\xff\"";

void print(InstallerData& data, const char* text) {
    console::print_text(data.console, text);
}

// Each line expanded into the scratch buffer and written with one call.
void print_screen(InstallerData& data, const char* screen) {
    while (unpack_line(screen, data.scratch_buffer)) {
        print(data, data.scratch_buffer);
        print(data, line_end_text);
    }
}

void pause(InstallerData& data) {
    print(data, pause_text);
    print(data, line_end_text);
    data.area.dos->read_key();
}

// The first argument between quotes, compared with a quoted FFh, so that an
// empty first argument does not match.
bool started_with_marker(InstallerData& data) {
    const platform::FarPtr scratch = platform::far_from_near(data.scratch_buffer);
    const platform::FarPtr quote = platform::far_from_near(quote_text);
    text::copy_string(quote, scratch);
    text::append_string(data.argument_table[0], scratch);
    text::append_string(quote, scratch);
    return text::strings_equal(scratch, platform::far_from_near(marker_text));
}

// A key as DOS gives it: a byte, or 0 and then the extended code, which goes
// into the high byte.
uint16_t read_key_code(platform::Dos& dos) {
    const uint8_t byte = dos.read_key();
    if (byte != 0) return byte;
    return static_cast<uint16_t>(dos.read_key() << 8);
}

[[noreturn]] void end(InstallerData& data) {
    data.area.dos->end_program(0);
    __builtin_unreachable();  // the virtual call hides its noreturn from the compiler
}

}  // namespace

void installer_main(InstallerData& data) {
    start_up(data);
    console::set_bios_output(data.console);
    print(data, clear_screen_text);
    if (started_with_marker(data)) end(data);

    print_screen(data, welcome_screen);
    pause(data);
    print(data, clear_screen_text);
    print_screen(data, contents_screen);
    pause(data);
    print(data, clear_screen_text);
    list_directory(data);
    print_screen(data, prompt_screen);

    for (;;) {
        const uint16_t code = read_key_code(*data.area.dos);
        data.area.status_word = code;
        if (code == 'Y' || code == 'y') break;
        if (code == 'N' || code == 'n') end(data);
        print(data, beep_text);
    }
    run_installation(data);
}

}  // namespace installer
