// SPDX-License-Identifier: GPL-2.0-or-later
// The command runner: a drive change, or a program found in the current
// directory, along PATH or through the command interpreter, with a command
// tail and two default FCBs.
#pragma once

#include <cstdint>

#include "platform/program_area.hpp"

namespace launcher {

// An unopened file control block in the normal (not extended) layout.
struct Fcb {
    uint8_t drive;
    uint8_t name[8];
    uint8_t extension[3];
    uint8_t rest[25];
};
static_assert(sizeof(Fcb) == 37);

// Told of each place where a program could not be loaded. The command
// runner has none and passes over every such place; the interpreter ends its
// search at a program that is there but cannot be loaded.
class LoadFailures {
  public:
    // Right after the failed attempt at `path`: true ends the search there,
    // and no further place is tried.
    virtual bool ends_search(const char* path) = 0;

  protected:
    ~LoadFailures() = default;
};

struct Launcher {
    platform::ProgramArea* area;
    platform::ExecBlock exec_block;  // its env_segment is set once at start-up
    platform::FarPtr path_value;     // PATH's value, set once at start-up
    Fcb first_fcb;
    Fcb second_fcb;
    char comspec_path[60];
    const char* program_name;
    uint8_t* tail_pointer;
    platform::FarPtr path_cursor;
    platform::SavedStack saved_stack;
    LoadFailures* load_failures;  // nullptr: every place is passed over
    bool search_ended;            // load_failures ended the last search
};

// Once at start-up: shrinks the program's memory block to its code, data and
// stack, so that the programs it runs can be loaded (a child may take all the
// rest), and takes the program's environment and PATH for them.
void take_own_memory_and_environment(Launcher& launcher);

// `tail_text` is the second byte of the transfer area; the text ends in CR, NUL.
void run_command(Launcher& launcher, const char* name, char* tail_text);
// The program part of run_command without the command interpreter: counts,
// trims and passes the tail, tries the current directory and then PATH. True
// when the program ran (its return code is then in `status_word`); false
// with `search_ended` set when `load_failures` ended the search.
bool run_program(Launcher& launcher, const char* name, char* tail_text);
bool exec_with_extensions(Launcher& launcher);
void exec_via_comspec(Launcher& launcher, char* tail_text);
uint16_t tail_length(const char* text);

void fill_default_fcbs(Launcher& launcher, const char* tail_text);
uint8_t next_upper_char(const char*& position);

}  // namespace launcher
