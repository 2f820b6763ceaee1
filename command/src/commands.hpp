// SPDX-License-Identifier: GPL-2.0-or-later
// What the internal commands share.
#pragma once

#include "command/command.hpp"
#include "command/command_table.hpp"
#include "text/control.hpp"
#include "text/names.hpp"
#include "text/strings.hpp"

namespace command {

using text::control::backspace;
using text::control::bell;
using text::control::carriage_return;
using text::control::ctrl_c;
// DOS's end-of-file mark: the prompt's input has ended.
using text::control::end_of_file;
using text::control::escape;
using text::control::line_feed;

// Takes the next argument at `position` into `out` (line_size bytes): a
// switch, "/" and what follows up to a blank or the next slash, or else a word
// up to a blank or a slash. False when only blanks are left.
bool next_argument(const char*& position, char* out);
bool is_blank(char c);

// Runs the command word in `program_name` as a program, with `arguments` as
// its tail; its return code becomes the interpreter's.
void run_external(CommandData& data, const char* arguments);

// Whether `path` (no wildcards) names a directory.
bool is_directory(CommandData& data, const char* path);
using text::has_wildcard;

// False, with "Invalid drive specification" written, when `path` begins
// with the letter of a drive that is not there.
bool drive_is_valid(CommandData& data, const char* path);

// A key as the prompt reads it, without DOS's Ctrl-C check: an extended key
// has character 0 and its scan code. An LF right after a CR is passed over,
// so that CR, LF and CR LF each end one line.
struct InputKey {
    char character;
    uint8_t scan_code;
};
InputKey read_input_key(CommandData& data);

// Whether one of the arguments is "/?".
bool asks_for_help(const char* arguments);
// What `entry` does and its syntax, as "/?" shows them.
void write_command_help(CommandData& data, const CommandEntry& entry);

}  // namespace command
