// SPDX-License-Identifier: GPL-2.0-or-later
// quorlix-command: the command interpreter of the emulated PC, in a Linux
// terminal, to look at folders with DOS's eyes ("quorlix-command /C dir/w").
#include <string>

#include "command/command.hpp"
#include "command/command_table.hpp"
#include "frontend/session.hpp"
#include "programs/programs.hpp"

namespace {

// The command tail's two forms and the interpreter's commands, from the
// table that HELP and /? show too.
std::string interpreter_help() {
    // The help is one string in three steps: a fixed head, one line for each table entry, and a
    // fixed tail. A command added to the table appears here by itself, while the head and tail are
    // kept by hand.
    std::string text =
        "The DOS command tail (ARG...):\n"
        "  /C COMMAND   carry out COMMAND and end with its return code\n"
        "  (none)       prompt (C:\\>) and read commands until EXIT\n"
        "\n"
        "Commands (HELP lists them, COMMAND /? shows one):\n";
    for (const command::CommandEntry& entry : command::command_table) {
        std::string names = std::string("  ") + entry.name;
        // A null alias marks a command with one name. The test has to stay, since building a
        // string from a null pointer is undefined.
        if (entry.alias != nullptr) names += std::string(", ") + entry.alias;
        // Pads the names with blanks so that the summaries start in one column; the 2 is the
        // indent. With a width of 10, "  DIR" would grow from 5 to 12 characters. resize() also
        // cuts, so a name, its comma and its alias must together fit in help_name_width.
        names.resize(2 + command::help_name_width, ' ');
        text += names + entry.summary + '\n';
    }
    // Changing the drive is described by hand, with its own blanks, so a new help_name_width means
    // spacing this line again. Neighbouring literals join before any + is applied, so each + has a
    // std::string on one side; the return codes and the history size come from the interpreter's
    // constants.
    text +=
        "  D:           Makes drive D: the current one.\n"
        "Anything else runs as a program from the current directory or along PATH:\n"
        "NAME.COM, NAME.EXE, then NAME.BAT, a batch file; no other extension runs.\n"
        "Batch files take %0-%9, %NAME% and %%; commands take < FILE, > FILE, >> FILE\n"
        "and | COMMAND (through files in TEMP, else the current directory).\n"
        "Z:\\MORE.COM shows a file or its input a screen at a time (TYPE FILE | MORE).\n"
        "\n"
        "Return codes of the interpreter, and so the exit status of /C (IF ERRORLEVEL\n"
        "sees only those of programs, as DOS's does):\n"
        "  a program's own for a program run (one that Ctrl-C ended ends /C as Ctrl-C\n"
        "  at a key read does: exit status 130);\n"
        "  " +
        std::to_string(command::return_code::success) + " for an internal command done, " +
        std::to_string(command::return_code::failed) + " for one that failed,\n  " +
        std::to_string(command::return_code::not_found) + " for a command not found, " +
        std::to_string(command::return_code::not_loaded) +
        " for a program found that cannot be loaded\n"
        "  (the search stops at the first program found, here or along PATH);\n"
        "  EXIT N ends with N, EXIT alone with the code of the last command.\n"
        "Without EXIT the end of piped input ends it with the code of the last command.\n"
        "\n"
        "Line editing at the prompt:\n"
        "  Left, Right    move in the line; Home, End to its start and end\n"
        "  Backspace, Del remove the character before or under the cursor\n"
        "  Ins            switch between typing over (the default) and inserting\n"
        "  Esc            clear the line\n"
        "  F1, F3         copy the next character, or the rest, of the last line\n"
        "  Up, Down       go through the " +
        std::to_string(command::history_lines) +
        " lines entered before\n"
        "  Ctrl-Z, F6     shown as ^Z: the line carried out ends there\n"
        "  Ctrl-C         cancel the line; while a program runs, end that program;\n"
        "                 in a batch file, asks \"Terminate batch job (Y/N)?\"\n"
        "\n";
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    frontend::ProgramInfo info{"quorlix-command",
                               "The command interpreter of the emulated PC, with its own DOS"};
    // Stores the function, not its text, and must come before start_session() receives info.
    info.help_text = interpreter_help;
    // standard_programs() already holds COMMAND.COM, so unlike the installer's main this one adds
    // no program to the loader.
    const auto session = frontend::start_session(argc, argv, info, programs::standard_programs());
    // Without a session its error becomes the exit status; only past this test may session be
    // dereferenced.
    if (!session) return session.error();
    (*session)->run_to_end(programs::command_interpreter());
}
