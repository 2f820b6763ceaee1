// SPDX-License-Identifier: GPL-2.0-or-later
// What the internal commands share.
#pragma once

#include "command/command.hpp"
#include "command/command_table.hpp"
#include "platform/dos_files.hpp"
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
// `source` into `destination` of `size` bytes, cut to fit.
void copy_text(char* destination, const char* source, uint16_t size);

// Runs the command word in `program_name` as a program, with `arguments` as
// its tail; its return code becomes the interpreter's. A batch file is
// started (`call`: as CALL starts it, coming back after it).
void run_external(CommandData& data, const char* arguments, bool call);

// Starts the batch file at `program_path`, named `program_name`, with
// `arguments`: after the current one when `call`, else in its place.
void start_batch(CommandData& data, const char* arguments, bool call);
// Carries out the command in `data.line` without looking for pipes or
// redirection in it: IF's, FOR's and CALL's command. False after EXIT.
bool execute_command(CommandData& data);
// The next run of the FOR loop's command into `data.line`; false, with the
// loop ended, when its set has no item left.
bool next_for_command(CommandData& data, ForLoop& loop);
// Ends every batch file being carried out.
void end_all_batches(CommandData& data);
// Asks "Terminate batch job (Y/N)?" when a batch file runs; on Y every
// batch file ends.
void ask_terminate_batch(CommandData& data);

// Redirection and pipes (redirection.cpp). Takes "<NAME", ">NAME" and
// ">>NAME" out of `line` into `redirection` (its names empty first); false
// when a sign has no name.
bool take_redirections(char* line, Redirection& redirection);
// Puts handles 0 and 1 onto the files named; false, with DOS's message
// written and nothing left changed, when one cannot be opened.
bool redirect(CommandData& data, Redirection& redirection);
void restore(CommandData& data, Redirection& redirection);
// A new pipe file's path into `path`; false when none can be made.
bool make_pipe_file(CommandData& data, char* path);
void delete_pipe_files(CommandData& data);

// The environment (environment.cpp). Copies the given one into a block
// with room to grow, done once at start.
void take_environment(CommandData& data);
// NAME's value into `value` of `size` bytes; false when it is not set.
bool get_variable(CommandData& data, const char* name, char* value, uint16_t size);
// Sets NAME (in upper case) to `value`, or removes it for an empty value;
// false when there is no room.
bool set_variable(CommandData& data, const char* name, const char* value);

// The prompt as PROMPT's codes make it ($P$G without one).
void write_prompt(CommandData& data);
// "Sun 01-03-2027" and "13:05:09.00", as DATE, TIME and the prompt show them.
void write_date(CommandData& data);
void write_time(CommandData& data, bool twelve_hours);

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
