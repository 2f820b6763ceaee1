// SPDX-License-Identifier: GPL-2.0-or-later
// The file commands on the emulated PC over a real temporary folder: the
// folder is drive C:, and every find first text passes through a recorder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "filecmd/filecmd.hpp"
#include "platform/emulated/kernel/machine.hpp"
#include "platform/host/host_folder.hpp"
#include "platform/testing/forwarding_dos.hpp"
#include "platform/testing/host_files.hpp"
#include "programs/programs.hpp"

namespace filecmd::testing {

namespace fs = std::filesystem;

// Hands every service to the machine and keeps the find-first texts.
class RecordingMachine final : public testing_support::ForwardingDos {
  public:
    explicit RecordingMachine(platform::emulated::Machine& machine) : ForwardingDos(machine) {}

    std::vector<std::string> searched;
    std::vector<std::string> deleted;

    bool find_first(const char* pattern, uint8_t attributes) override {
        searched.push_back(attributes == 0 ? pattern : std::string(pattern) + " (probe)");
        return ForwardingDos::find_first(pattern, attributes);
    }
    bool delete_file(const char* path) override {
        deleted.emplace_back(path);
        return ForwardingDos::delete_file(path);
    }
};

using testing_support::host_names;
using testing_support::read_file;
using testing_support::set_dos_attributes;
using testing_support::write_file;

// Drive C: on a fresh temporary folder; `cur` is made the current
// directory once `start` runs.
class MachineFolder {
  public:
    MachineFolder() { fs::create_directory(cur); }

    void start() {
        platform::emulated::MachineConfig config;
        config.drives = {platform::host::host_drive('C', root.string())};
        config.programs = programs::standard_programs();
        machine = std::make_unique<platform::emulated::Machine>(config);
        machine->boot("");
        ASSERT_TRUE(machine->drives().change_directory("\\CUR"));
        dos = std::make_unique<RecordingMachine>(*machine);
        area.dos = dos.get();
        files.area = &area;
    }

    // Every full path a search gives.
    std::vector<std::string> matches(const char* pattern) {
        std::vector<std::string> paths;
        if (!find_first_match(files, pattern)) return paths;
        do paths.emplace_back(area.path_buffer);
        while (find_next_match(files));
        return paths;
    }

    testing_support::TemporaryFolder temporary{"quorlix-files"};
    fs::path root = temporary.path();
    fs::path cur = root / "CUR";
    std::unique_ptr<platform::emulated::Machine> machine;
    std::unique_ptr<RecordingMachine> dos;
    platform::ProgramArea area{};
    FileCommands files{};
};

}  // namespace filecmd::testing
