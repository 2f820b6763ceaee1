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
// A path as DOS takes it (67 characters and a NUL).
inline constexpr uint16_t path_size = 68;
// A pipe file's path: the TEMP folder and an eight-character name.
inline constexpr uint16_t pipe_path_size = 80;
// The environment the interpreter keeps for itself and its children.
inline constexpr uint16_t environment_paragraphs = 64;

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
    bool insert;                // Ins switches between overtype (the default) and insert
    int16_t start;              // screen cell of the line's first character, row * 80 + column
    char last_line[line_size];  // the template: what F1, F2 and F3 copy from
    uint16_t template_skip;     // F4's skipped characters: the template stands this far ahead
    char history[history_lines][line_size];
    uint16_t history_count;
    uint16_t recalled;           // the history line Up and Down stand on; history_count: none
    bool after_carriage_return;  // an LF right after a CR ends no second line
    bool input_ended;            // the end-of-file mark came: every later read gives it
    bool cancelled;              // Ctrl-C cancelled the last line
    bool ended_by_ctrl_z;        // the last line had a Ctrl-Z typed in it
};

struct CommandData;

// A FOR loop being carried out: its whole line, where its set and command
// begin, and the set's next item; a wildcard item is searched, the search's
// state kept here between two runs of the command.
struct ForLoop {
    bool active;
    char variable;
    char text[line_size];
    uint16_t set_end;  // the ")" that ends the set
    uint16_t command;  // where the command begins
    uint16_t cursor;   // the next item of the set
    bool searching;
    uint16_t item_start;  // the item being searched, for its directory part
    uint8_t find_state[21];
};

// An entry of a directory as DIR lists it; kept for sorting with /O.
struct DirEntry {
    char name[13];
    uint8_t attributes;
    uint16_t time;
    uint16_t date;
    uint32_t size;
};
// The entries of one directory that DIR /O sorts; past them it lists in
// the drive's order.
inline constexpr uint16_t max_sorted_entries = 1024;
// Directories DIR /S goes down into, one below the other.
inline constexpr uint16_t max_tree_depth = 32;

// One batch file being carried out. A CALL keeps the caller's frame in a
// memory block of its own, as DOS keeps a batch segment, and links it.
struct BatchFrame {
    char path[path_size];       // the file's true name
    uint32_t position;          // where its next line begins
    char arguments[line_size];  // %0 and the words after it
    uint8_t shift;              // how many SHIFTs have been done
    ForLoop loop;
    uint16_t outer_segment;  // the caller's saved frame; 0 for the first
};

// The standard handles while a command runs redirected: the saved copies
// of handles 0 and 1 (none: 0xFFFF).
struct Redirection {
    char input[path_size];
    char output[path_size];
    bool append;
    uint16_t saved_input;
    uint16_t saved_output;
};

// Everything one running interpreter keeps, in one object.
struct CommandData {
    platform::ProgramArea area;
    platform::DosShell* shell;  // drives, directories and the prompt's keys
    platform::DosFiles* handles;
    console::Console console;
    filecmd::FileCommands files;
    launcher::Launcher launcher;
    char program_path[path_size];  // the program found, as it was tried
    LineEditor editor;
    char line[line_size];          // the command line being carried out
    char program_name[line_size];  // the command word of a program to run
    char argument[line_size];      // the argument being looked at
    char second_argument[line_size];
    char pattern[line_size];               // the search pattern of DIR
    char directory[64];                    // a current directory, as DOS gives it
    char number_text[text::decimal_size];  // a number being written
    uint8_t return_code;                   // of the last command or program
    uint8_t errorlevel;                    // of the last program: IF ERRORLEVEL's
    bool ended_by_break;                   // DOS's break ended the last program run
    bool echo_off;                         // ECHO OFF: no prompt is shown
    bool calling;                          // CALL's command is being carried out
    uint16_t environment;                  // the environment's segment
    uint16_t environment_size;             // its bytes
    // Batch files: the one being carried out (when depth is not 0).
    BatchFrame batch;
    uint16_t batch_depth;
    bool echo_before_batch;  // ECHO's state when the first batch file began
    // While ECHO is on a blank line comes between two commands of a batch
    // file: written before the next one, so that the prompt's own blank
    // line follows the last.
    bool blank_line_pending;
    ForLoop prompt_loop;                 // a FOR typed at the prompt
    char pipeline[line_size];            // a line with pipes, while its commands run
    char pipe_files[2][pipe_path_size];  // made and not yet deleted: "" when none
    char copy_buffer[512];               // TYPE's and COPY's transfers
    char source[path_size];              // a path being built from a pattern
    char target[path_size];
    char full_name[128];  // a true name
    DirEntry dir_entries[max_sorted_entries];
    uint8_t tree_states[max_tree_depth][21];  // DIR /S: each level's search
};

// Ties the data to `dos` and `shell`, the program's environment and PATH;
// done once, before the entry point runs.
void bind(CommandData& data, platform::Dos& dos, platform::DosShell& shell);

// Reads the command tail and runs; gives the return code that the program
// ends with, for its start-up to end it by.
uint8_t command_main(CommandData& data);

// Carries out the NUL-terminated command line in `data.line` and sets
// `data.return_code`. False after EXIT. A batch file it starts is carried
// out by run_batch.
bool execute_line(CommandData& data);

// Carries out the batch files started until the last one ends; false after
// EXIT.
bool run_batch(CommandData& data);

// Reads a line at the prompt into `data.line`, with DOS's editing keys.
// Ctrl-C cancels the line: "^C" is shown and the line comes back empty.
void read_line(CommandData& data);

}  // namespace command
