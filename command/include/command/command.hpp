// SPDX-License-Identifier: GPL-2.0-or-later
// The command interpreter, Z:\COMMAND.COM on the emulated PC: "/C command"
// carries out one command; without it, a prompt with line editing and recall
// reads commands until EXIT. The internal commands are in command_table.hpp;
// anything else runs as a program.
#pragma once

#include <cstdint>

#include "console/console.hpp"
#include "filecmd/filecmd.hpp"
#include "launcher/launcher.hpp"
#include "platform/dos_shell.hpp"
#include "platform/program_area.hpp"
#include "text/strings.hpp"

namespace command {

inline constexpr uint16_t line_size = 128;
// Typed at the prompt, as in a DOS command tail.
inline constexpr uint16_t max_line_length = 126;
// Earlier lines that Up and Down recall.
inline constexpr uint16_t history_lines = 16;

// The return codes of the interpreter's own results, the exit status of
// "quorlix-command /C". A program run gives its own return code.
namespace return_code {
inline constexpr uint8_t success = 0;
inline constexpr uint8_t failed = 1;        // an internal command reported an error
inline constexpr uint8_t not_loaded = 126;  // a program found that cannot be loaded
inline constexpr uint8_t not_found = 127;   // "Bad command or file name"
}  // namespace return_code

// The line being typed at the prompt, and what the editing keys work on.
struct LineEditor {
    char text[line_size];
    uint16_t length;
    uint16_t cursor;
    bool overwrite;             // Ins switches between insert (the default) and overwrite
    int16_t start;              // screen cell of the line's first character, row * 80 + column
    char last_line[line_size];  // what F1 and F3 copy from
    char history[history_lines][line_size];
    uint16_t history_count;
    uint16_t recalled;           // the history line Up and Down stand on; history_count: none
    bool after_carriage_return;  // an LF right after a CR ends no second line
    bool input_ended;            // the end-of-file mark came: every later read gives it
};

struct CommandData;

// Ends the search for a program at the first one there, when it cannot be
// loaded, rather than going on along PATH; passes over a place that holds
// no such program (no file, directory or drive of that name, or a directory
// named like the program).
class ProgramSearch final : public launcher::LoadFailures {
  public:
    bool ends_search(const char* path) override;
    CommandData* data;
};

// Everything one running interpreter keeps, in one object.
struct CommandData {
    platform::ProgramArea area;
    platform::DosShell* shell;  // drives, directories and the prompt's keys
    console::Console console;
    filecmd::FileCommands files;
    launcher::Launcher launcher;
    ProgramSearch program_search;
    uint16_t load_error;    // DOS's error at the program that ended a search
    char program_path[64];  // that program's path, as it was tried
    LineEditor editor;
    char line[line_size];          // the command line being carried out
    char program_name[line_size];  // the command word of a program to run
    char argument[line_size];      // the argument being looked at
    char second_argument[line_size];
    char pattern[line_size];               // the search pattern of DIR
    char directory[64];                    // a current directory, as DOS gives it
    char number_text[text::decimal_size];  // a number being written
    uint8_t return_code;                   // of the last command or program
    bool ended_by_break;                   // DOS's break ended the last program run
    bool echo_off;                         // ECHO OFF: no prompt is shown
};

// Ties the data to `dos` and `shell`, the program's environment and PATH;
// done once, before the entry point runs.
void bind(CommandData& data, platform::Dos& dos, platform::DosShell& shell);

// Reads the command tail and runs; gives the return code that the program
// ends with, for its start-up to end it by.
uint8_t command_main(CommandData& data);

// Carries out the NUL-terminated command line in `data.line` and sets
// `data.return_code`. False after EXIT.
bool execute_line(CommandData& data);

// Reads a line at the prompt into `data.line`, with DOS's editing keys.
// Ctrl-C cancels the line: "^C" is shown and the line comes back empty.
void read_line(CommandData& data);

}  // namespace command
