// SPDX-License-Identifier: GPL-2.0-or-later
// An emulated PC with drive C: on a fresh host folder, host children run for
// real, and a booted parent program whose runner the tests
// drive directly.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "launcher/environment.hpp"
#include "launcher/launcher.hpp"
#include "platform/emulated/kernel/machine.hpp"
#include "platform/host/host_folder.hpp"
#include "platform/host/host_process.hpp"
#include "platform/testing/host_files.hpp"
#include "programs/programs.hpp"
#include "text/strings.hpp"

namespace launcher::testing {

namespace fs = std::filesystem;
using Environment = std::vector<std::pair<std::string, std::string>>;

// Gives tests a parent program on an emulated machine and runs commands through the launcher as
// that parent. A test writes scripts into `folder`, calls boot() and then run(); boot() has to
// come first, since it makes the machine and points `area` and `launcher` at it. Results are read
// back from `area`, the files the scripts wrote, the screen and the trace. Booting again replaces
// the machine, and with it the screen and the trace.
class PcFixture : public ::testing::Test {
  protected:
    // Boots the parent with `environment`; `shrink` as start-up does.
    void boot(const Environment& environment, bool shrink = true) {
        platform::emulated::MachineConfig config;
        config.environment = environment;
        config.drives = {platform::host::host_drive('C', folder.string())};
        config.host_runner = &runner;
        config.keep_trace = true;
        config.programs = programs::standard_programs();
        machine = std::make_unique<platform::emulated::Machine>(config);
        machine->boot("");
        const platform::ProgramLayout layout = machine->program_layout();
        // Without the shrink, loads fail with AX=0008h. The size is in 16-byte paragraphs: from
        // the PSP to 0x60 paragraphs (1536 bytes) past the start of the stack segment.
        if (shrink) {
            machine->resize_memory(
                layout.psp_segment,
                static_cast<uint16_t>(layout.stack_segment - layout.psp_segment + 0x60));
        }
        area.dos = machine.get();
        launcher.area = &area;
        // Set before the PATH lookup, which searches this segment.
        launcher.exec_block.env_segment =
            platform::ProgramPrefix(machine->memory().far(layout.psp_segment, 0)).env_segment();
        launcher.path_value =
            launcher::find_env_var(*machine, launcher.exec_block.env_segment, "PATH");
    }

    void run(const char* name, const std::string& text) {
        // Byte 0 stays free for the count byte. For " a b" the text fills bytes 1 to 4, CR goes to
        // 5 and NUL to 6, so the area must hold the text and three bytes more.
        std::copy(text.begin(), text.end(), area.transfer_area + 1);
        area.transfer_area[1 + text.size()] = 0x0D;
        area.transfer_area[2 + text.size()] = 0;
        run_command(launcher, name, reinterpret_cast<char*>(area.transfer_area + 1));
    }

    // A shell script that writes each argument on a line of `output` (in the
    // folder it runs in) and ends with `ending`.
    void write_script(const fs::path& path, const std::string& ending,
                      const std::string& output = "args.txt") {
        fs::create_directories(path.parent_path());
        // The brackets show where each argument begins and ends; with no arguments the file holds
        // just the `pwd` line.
        std::ofstream(path) << "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done > "
                            << output << "\npwd >> " << output << "\n"
                            << ending << "\n";
        fs::permissions(path, fs::perms::owner_all);
    }

    static std::string read_file(const fs::path& path) {
        std::ifstream file(path, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    // The screen's rows, trailing blanks cut, joined by line feeds.
    std::string screen_text() const {
        std::string text;
        for (int row = 0; row < platform::emulated::Screen::rows; ++row) {
            std::string line = machine->screen().row_bytes(row);
            // For a blank row the search gives npos, and npos + 1 is 0, so the whole row is
            // erased.
            line.erase(line.find_last_not_of(' ') + 1);
            text += line + '\n';
        }
        return text;
    }

    bool trace_has(const std::string& text) const {
        for (const std::string& line : machine->trace().lines()) {
            if (line.find(text) != std::string::npos) return true;
        }
        return false;
    }

    testing_support::TemporaryFolder temporary{"launcher-pc"};
    // Canonical, so that it equals what `pwd` prints in a script even when the temporary path goes
    // through a symbolic link.
    fs::path folder = fs::canonical(temporary.path());
    // Declared before `machine`, which holds a pointer to it, so that it is destroyed later.
    platform::host::PosixProcessRunner runner;
    std::unique_ptr<platform::emulated::Machine> machine;
    platform::ProgramArea area{};
    Launcher launcher{};
};

inline const Environment default_environment = {{"COMSPEC", "Z:\\COMMAND.COM"}, {"PATH", "Z:\\"}};

}  // namespace launcher::testing
