// SPDX-License-Identifier: GPL-2.0-or-later
// The console writer over arbitrary texts in any output mode, on the emulated
// screen and on a recording double. Input: the mode byte, the cursor's row and
// column before the call, then the text (up to its first NUL).
#include <vector>

#include "console/console.hpp"
#include "fuzz_support.hpp"

namespace {

using platform::emulated::Screen;

// Every byte handed to an output service, in order.
class RecordingDos final : public fuzz::NullDos {
  public:
    void display_char(uint8_t byte) override { written.push_back(byte); }
    void teletype_output(uint8_t byte) override { written.push_back(byte); }
    std::vector<uint8_t> written;
};

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// What the DOS path writes: the text with "\#" as ESC and "\\<digits>" as
// one byte; every other byte, a lone backslash included, as it stands.
std::vector<uint8_t> expected_dos_output(const std::string& text) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '#') {
            out.push_back(0x1B);
            ++i;
        } else if (text[i] == '\\' && i + 2 < text.size() && text[i + 1] == '\\' &&
                   is_digit(text[i + 2])) {
            unsigned value = 0;
            for (i += 2; i < text.size() && is_digit(text[i]); ++i)
                value = (value * 10 + static_cast<unsigned>(text[i] - '0')) % 65536;
            out.push_back(static_cast<uint8_t>(value));
            --i;
        } else {
            out.push_back(static_cast<uint8_t>(text[i]));
        }
    }
    return out;
}

struct Setup : fuzz::TracedMachine {
    RecordingDos recorder;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    static Setup setup;
    fuzz::Fields fields(input, size);
    const uint8_t mode = fields.next_byte();
    const uint8_t row = fields.next_byte();
    const uint8_t column = fields.next_byte();
    const std::string text = fields.next();
    const auto text_copy = fuzz::exact_copy(text);

    // On the emulated screen: the cursor stays on the screen and no byte is
    // written twice.
    Screen& screen = setup.machine.screen();
    screen.set_mode(Screen::text_mode);
    screen.set_cursor(row, column);
    setup.trace.output_calls = 0;
    console::Console on_screen{&setup.machine, mode, 0x5A, {7, 7}, 0};
    console::print_text(on_screen, text_copy.get());
    FUZZ_CHECK(screen.cursor_row() >= 0 && screen.cursor_row() < Screen::rows);
    FUZZ_CHECK(screen.cursor_column() >= 0 && screen.cursor_column() < Screen::columns);
    FUZZ_CHECK(setup.trace.output_calls <= text.size());
    FUZZ_CHECK(on_screen.output_mode == mode && on_screen.saved_output_mode == 0x5A);
    FUZZ_CHECK(on_screen.csi_write_pos <= 2);

    // On the recording double: a text without backslash and ESC is written
    // byte for byte in either mode; the DOS path follows its escape rules.
    setup.recorder.written.clear();
    console::Console recorded{&setup.recorder, mode, 0, {0, 0}, 0};
    console::print_text(recorded, text_copy.get());
    const std::vector<uint8_t> plain(text.begin(), text.end());
    if (text.find_first_of("\\\x1B") == std::string::npos)
        FUZZ_CHECK(setup.recorder.written == plain);
    if (mode != console::bios_mode) FUZZ_CHECK(setup.recorder.written == expected_dos_output(text));
    FUZZ_CHECK(setup.recorder.written.size() <= text.size());
    return 0;
}
