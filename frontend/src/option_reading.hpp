// SPDX-License-Identifier: GPL-2.0-or-later
// The options of the Linux programs, read with glibc's getopt_long.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "help_text.hpp"

namespace frontend {

// The options, in the order --help lists them and their values are checked.
namespace option {
enum : size_t {
    help,
    version,
    drive,
    env,
    unset_env,
    dos_version,
    screens,
    display,
    code_page,
    trace,
    children_on_terminal,
    host_programs,
    count
};
}  // namespace option

inline constexpr std::array<OptionRow, option::count> option_rows{{
    {"help", nullptr, "Print this help message and exit", false},
    {"version", nullptr, "Display program version information and exit", false},
    {"drive", "LETTER=FOLDER",
     "Mount host FOLDER as DOS drive LETTER (A to Y); repeatable. C: is the current folder "
     "unless given",
     true},
    {"env", "NAME=VALUE",
     "Set a variable of the DOS environment (default COMSPEC=Z:\\COMMAND.COM, PATH=Z:\\); "
     "repeatable",
     true},
    {"unset-env", "NAME",
     "Remove a variable from the DOS environment, after every --env; repeatable", true},
    {"dos-version", "N.NN",
     "The DOS version that the PC reports to programs (INT 21h 30h), 2.00 to 99.99; by "
     "default 5.00",
     false},
    {"screens", "FILE",
     "Append every screen (25 UTF-8 lines and a separator line) before each key read and at "
     "the end; - writes them to standard output instead of the display",
     false},
    {"display", "screen|stream",
     "Show the PC's screen mirrored on the terminal (screen) or as lines of text (stream); by "
     "default screen on a terminal of at least 80x25 that can address the cursor, else stream",
     false},
    {"code-page", "NUMBER",
     "The PC's code page, whose glyphs the screen shows and typed text becomes: 437 (the "
     "default), 850, 852, 857, 860, 861, 863, 865, 866 or 869",
     false},
    {"trace", "FILE", "Write one line per DOS or BIOS service call", false},
    {"children-on-terminal", nullptr,
     "Let host programs write on the terminal and read it themselves, as a full-screen program "
     "needs, instead of showing their output on the PC's screen",
     false},
    {"host-programs", nullptr,
     "Let host programs (ELF, #!) in the mounted folders run, as QUORLIX_HOST_PROGRAMS=1 in the "
     "environment does; without it loading one fails as for a file that DOS cannot run",
     false},
}};

// What the command line gave: the values of each option in the order given
// (an empty one for an option without a value) and the arguments.
struct Scan {
    std::array<std::vector<std::string>, option::count> values;
    std::vector<std::string> arguments;
};

enum class Reading { done, help, version, fault };

// The options of `argv` up to the first argument or "--", in order, into
// `scan`, the arguments after them. --help and --version end the reading
// where they stand, and so does the first fault: `fault` then says what is
// wrong, without the program's name `name` before it.
Reading read_options(int argc, const char* const* argv, const char* name, Scan& scan,
                     std::string& fault);

}  // namespace frontend
