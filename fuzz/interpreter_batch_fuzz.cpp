// SPDX-License-Identifier: GPL-2.0-or-later
// The command interpreter carrying out a batch file of any bytes on a real
// host folder: its lines, parameters, GOTOs, CALLs of itself, FOR loops,
// IFs, redirection and pipes, and the file commands on what is there.
// Nothing may be written past a buffer or beside the mounted folder, no pipe
// file may stay behind, and the cursor stays on the screen. A Ctrl-C comes
// after a few hundred lines, so that a GOTO loop ends as at the keyboard.
// Input: the batch file RUN.BAT.
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz_support.hpp"
#include "platform/host/host_folder.hpp"
#include "programs/programs.hpp"
#include "sandbox_folders.hpp"

namespace {

using platform::emulated::Key;
using platform::emulated::Machine;
using platform::emulated::MachineConfig;
using platform::emulated::Screen;

// No keys but the "y" that ends the batch file when the Ctrl-C comes.
class LateBreak final : public platform::emulated::KeySource {
  public:
    bool next_key(Key& key) override {
        if (!broken_ || answered_) return false;
        answered_ = true;
        key = {'y', 0};
        return true;
    }
    bool take_break() override {
        if (broken_ || ++checks_ < 300) return false;
        broken_ = true;
        return true;
    }

  private:
    unsigned checks_ = 0;
    bool broken_ = false;
    bool answered_ = false;
};

// A pipe file's name: eight hexadecimal digits, no extension.
bool is_pipe_file(const std::string& name) {
    if (name.size() != 8) return false;
    for (char c : name) {
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    fuzz::SandboxFolders folders;
    std::filesystem::create_directories(folders.inside / "SUB");
    std::ofstream(folders.inside / "RUN.BAT", std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    std::ofstream(folders.inside / "A.TXT") << "alpha\r\n";
    std::ofstream(folders.inside / "SUB" / "B.TXT") << "beta\r\n";
    folders.keep_outside();
    LateBreak keys;
    MachineConfig config;
    config.drives = {platform::host::host_drive('C', folders.inside.string())};
    config.keys = &keys;
    config.keys_redirected = true;
    config.keep_trace = false;
    config.programs = programs::standard_programs();
    {
        Machine machine(config);
        machine.run(programs::command_interpreter(), " /C run x y");
        FUZZ_CHECK(machine.screen().cursor_row() >= 0 &&
                   machine.screen().cursor_row() < Screen::rows);
        FUZZ_CHECK(machine.screen().cursor_column() >= 0 &&
                   machine.screen().cursor_column() < Screen::columns);
    }
    FUZZ_CHECK(folders.outside_unchanged());
    // A name the batch file spells out may be its own file.
    std::string text(reinterpret_cast<const char*>(data), size);
    for (char& c : text) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folders.inside)) {
        const std::string name = entry.path().filename().string();
        FUZZ_CHECK(!is_pipe_file(name) || text.find(name) != std::string::npos);
    }
    return 0;
}
