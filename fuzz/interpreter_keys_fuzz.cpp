// SPDX-License-Identifier: GPL-2.0-or-later
// The command interpreter at its prompt, given keys of any bytes (a 00h and
// the byte after it are one extended key): lines longer than the limit,
// editing keys at either end of the line, recall past the oldest line,
// F1 and F3 past the last line's end, Ctrl-C anywhere. Nothing may be
// written past a buffer, and the cursor stays on the screen. Input: the
// first byte chooses the start (prompt or /C), the rest are the keys.
#include "fuzz_support.hpp"
#include "platform/emulated/devices/keyboard.hpp"
#include "programs/programs.hpp"

namespace {

using platform::emulated::Key;
using platform::emulated::KeyQueue;
using platform::emulated::Machine;
using platform::emulated::MachineConfig;
using platform::emulated::Screen;

KeyQueue keys_of(const uint8_t* data, size_t size) {
    KeyQueue keys;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0 && i + 1 < size) {
            keys.push(Key{0, data[++i]});
        } else {
            keys.push(Key{data[i], 0});
        }
    }
    return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // /C with the keys as its command, or the prompt reading them.
    const bool one_command = (data[0] & 1) != 0;
    KeyQueue keys = keys_of(data + 1, one_command ? 0 : size - 1);
    MachineConfig config;
    config.keys = &keys;
    config.keep_trace = false;
    config.programs = programs::standard_programs();
    Machine machine(config);
    std::string tail;
    if (one_command) tail = " /C " + std::string(data + 1, data + size).substr(0, 120);
    machine.run(programs::command_interpreter(), tail);
    FUZZ_CHECK(machine.screen().cursor_row() >= 0 && machine.screen().cursor_row() < Screen::rows);
    FUZZ_CHECK(machine.screen().cursor_column() >= 0 &&
               machine.screen().cursor_column() < Screen::columns);
    return 0;
}
