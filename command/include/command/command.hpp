// The command interpreter, Z:\COMMAND.COM on the emulated PC: "/C command"
// carries out one command; without it, a prompt reads commands until EXIT.
// Internal commands: DIR, DEL/ERASE, REN/RENAME, CD/CHDIR, a drive change,
// ECHO, CLS, VER and EXIT; anything else runs as a program.
#pragma once

#include <cstdint>

#include "console/console.hpp"
#include "filecmd/filecmd.hpp"
#include "launcher/launcher.hpp"
#include "platform/program_area.hpp"

namespace command {

inline constexpr uint16_t line_size = 128;
// Typed at the prompt, as in a DOS command tail.
inline constexpr uint16_t max_line_length = 126;

// Everything one running interpreter keeps, in one object.
struct CommandData {
    platform::ProgramArea area;
    console::Console console;
    filecmd::FileCommands files;
    launcher::Launcher launcher;
    char line[line_size];          // the command line being carried out
    char program_name[line_size];  // the command word of a program to run
    char argument[line_size];      // the argument being looked at
    char second_argument[line_size];
    char pattern[line_size];  // the search pattern of DIR
    char directory[64];       // a current directory, as DOS gives it
    char number_text[16];     // a number being written
    uint8_t return_code;      // of the last program run
};

// Ties the data to `dos`, the program's environment and PATH; done once,
// before the entry point runs.
void bind(CommandData& data, platform::Dos& dos);

// Reads the command tail and runs; ends the program.
[[noreturn]] void command_main(CommandData& data);

// Carries out the NUL-terminated command line in `data.line`. False after
// EXIT.
bool execute_line(CommandData& data);

// Reads a line at the prompt into `data.line`, echoing it.
void read_line(CommandData& data);

}  // namespace command
