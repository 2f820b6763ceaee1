// SPDX-License-Identifier: GPL-2.0-or-later
// ECHO, CLS, VER and EXIT.
#include "commands.hpp"
#include "output.hpp"

namespace command {
namespace {

constexpr uint16_t max_return_code = 255;

// The argument after blanks, with the blanks behind it cut off, when it is
// exactly `word` (case aside).
bool only_word(const char* arguments, const char* word) {
    while (is_blank(*arguments)) ++arguments;
    for (; *word != 0; ++word, ++arguments) {
        if (upper(*arguments) != *word) return false;
    }
    while (is_blank(*arguments)) ++arguments;
    return *arguments == 0;
}

// A decimal number from 0 to 255 and nothing else.
bool parse_return_code(const char* text, uint8_t& code) {
    uint16_t value = 0;
    if (*text == 0) return false;
    for (; *text != 0; ++text) {
        if (*text < '0' || *text > '9') return false;
        value = static_cast<uint16_t>(value * 10 + (*text - '0'));
        if (value > max_return_code) return false;
    }
    code = static_cast<uint8_t>(value);
    return true;
}

}  // namespace

namespace handlers {

Outcome echo(CommandData& data, const char* arguments) {
    if (only_word(arguments, "")) {
        write_line(data, data.echo_off ? "ECHO is off" : "ECHO is on");
    } else if (only_word(arguments, "OFF")) {
        data.echo_off = true;
    } else if (only_word(arguments, "ON")) {
        data.echo_off = false;
    } else if (*arguments == '.') {
        // "ECHO." is an empty line, "ECHO.text" the text.
        write_line(data, arguments + 1);
    } else {
        // The message as typed, after the one blank that separates it.
        write_line(data, is_blank(*arguments) ? arguments + 1 : arguments);
    }
    return Outcome::done;
}

Outcome cls(CommandData& data, const char*) {
    console::set_bios_output(data.console);
    console::print_text(data.console, "\x1B[2J");
    console::set_dos_output(data.console);
    return Outcome::done;
}

Outcome ver(CommandData& data, const char*) {
    new_line(data);
    write_version(data);
    new_line(data);
    new_line(data);
    return Outcome::done;
}

// EXIT ends with the return code given, or else with that of the last
// command.
Outcome exit(CommandData& data, const char* arguments) {
    const char* position = arguments;
    if (!next_argument(position, data.argument)) return Outcome::exit;
    uint8_t code = 0;
    const char* wrong = nullptr;
    if (!parse_return_code(data.argument, code)) {
        wrong = data.argument;
    } else if (next_argument(position, data.second_argument)) {
        wrong = data.second_argument;
    }
    if (wrong != nullptr) {
        write_text(data, "Invalid parameter - ");
        write_line(data, wrong);
        return Outcome::failed;
    }
    data.return_code = code;
    return Outcome::exit;
}

}  // namespace handlers
}  // namespace command
