// SPDX-License-Identifier: GPL-2.0-or-later
// quorlix-bench-print FILE: writes the code page 437 text of FILE with one
// call of print_text in BIOS mode, on the emulated PC behind the real terminal
// binding (the mirror is live when standard output is a terminal).
#include <fstream>
#include <iostream>
#include <string>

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
    if (argc != 2) {
        std::cerr << "usage: quorlix-bench-print FILE\n";
        return 2;
    }
    // Read in one piece: reading is not what is measured.
    std::ifstream file(argv[1], std::ios::binary | std::ios::ate);
    std::string text(file.good() ? static_cast<size_t>(file.tellg()) : 0, '\0');
    file.seekg(0);
    if (!file.read(text.data(), static_cast<std::streamsize>(text.size()))) {
        std::cerr << "quorlix-bench-print: cannot read " << argv[1] << '\n';
        return 2;
    }
    return bench::run_in_session({}, print_file, &text);
}
