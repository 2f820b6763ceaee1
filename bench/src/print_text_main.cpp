// SPDX-License-Identifier: GPL-2.0-or-later
// quorlix-bench-print [--display screen|stream] FILE: writes the code page 437
// text of FILE with one call of print_text in BIOS mode, on the emulated PC
// behind the real terminal binding. The display is chosen as quorlix-install
// chooses it (the mirror is live when standard output is a terminal), or as
// --display says: in stream mode every byte written becomes text.
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "bench/session_run.hpp"
#include "console/console.hpp"

namespace {

void print_file(platform::Dos& dos, void* context) {
    console::Console writer{};
    writer.dos = &dos;
    console::set_bios_output(writer);
    console::print_text(writer, static_cast<const std::string*>(context)->c_str());
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> session_arguments;
    if (argc == 4 && std::string(argv[1]) == "--display") {
        session_arguments = {argv[1], argv[2]};
    } else if (argc != 2) {
        std::cerr << "usage: quorlix-bench-print [--display screen|stream] FILE\n";
        return 2;
    }
    const char* path = argv[argc - 1];
    // Read in one piece: reading is not what is measured.
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    std::string text(file.good() ? static_cast<size_t>(file.tellg()) : 0, '\0');
    file.seekg(0);
    if (!file.read(text.data(), static_cast<std::streamsize>(text.size()))) {
        std::cerr << "quorlix-bench-print: cannot read " << path << '\n';
        return 2;
    }
    return bench::run_in_session(session_arguments, print_file, &text);
}
