// SPDX-License-Identifier: GPL-2.0-or-later
// quorlix-bench-files: one file command on the emulated PC, over a host folder
// mounted as drive C: (the current directory of the emulated DOS).
//   quorlix-bench-files delete FOLDER PATTERN
//   quorlix-bench-files rename FOLDER SOURCE TARGET
//   quorlix-bench-files find FOLDER PATTERN      (writes the number of matches)
#include <iostream>
#include <string>

#include "bench/session_run.hpp"
#include "filecmd/filecmd.hpp"
#include "platform/program_area.hpp"

namespace {

struct Command {
    std::string verb;
    std::string pattern;
    std::string target;
    long matches = 0;
};

void run_command(platform::Dos& dos, void* context) {
    auto& command = *static_cast<Command*>(context);
    platform::ProgramArea area{};
    area.dos = &dos;
    filecmd::FileCommands files{};
    files.area = &area;
    if (command.verb == "delete") {
        filecmd::delete_matches(files, command.pattern.c_str());
    } else if (command.verb == "rename") {
        filecmd::rename_matches(files, command.pattern.c_str(), command.target.c_str());
    } else {
        for (bool found = filecmd::find_first_match(files, command.pattern.c_str()); found;
             found = filecmd::find_next_match(files)) {
            ++command.matches;
        }
    }
}

int usage() {
    std::cerr << "usage: quorlix-bench-files delete FOLDER PATTERN\n"
                 "       quorlix-bench-files rename FOLDER SOURCE TARGET\n"
                 "       quorlix-bench-files find FOLDER PATTERN\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return usage();
    Command command{argv[1], argv[3], argc > 4 ? argv[4] : ""};
    const bool rename = command.verb == "rename";
    if (argc != (rename ? 5 : 4) ||
        (!rename && command.verb != "delete" && command.verb != "find")) {
        return usage();
    }
    const int status =
        bench::run_in_session({"--drive", std::string("C=") + argv[2]}, run_command, &command);
    if (command.verb == "find") std::cout << command.matches << '\n';
    return status;
}
