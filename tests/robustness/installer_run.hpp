// SPDX-License-Identifier: GPL-2.0-or-later
// The installer's listing or installation step on a fresh emulated PC whose
// drive C: is a real temporary folder, seen through a FaultyFolder, with host
// children run for real. Beside the folder lie an "outside" folder that
// nothing may touch and the log that the stand-in programs write.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "faulty_folder.hpp"
#include "installer/installer.hpp"
#include "platform/emulated/kernel/machine.hpp"
#include "platform/host/host_folder.hpp"
#include "platform/host/host_process.hpp"
#include "programs/programs.hpp"

namespace robustness {

namespace fs = std::filesystem;

enum class Step { listing, installation };

struct StepRun {
    installer::InstallerData data;
    Step step = Step::installation;
};

inline void step_entry(platform::Dos& dos, StepRun& run) {
    installer::bind(run.data, dos);
    installer::start_up(run.data);
    console::set_bios_output(run.data.console);
    if (run.step == Step::listing) {
        installer::list_directory(run.data);
        dos.end_program(0);
    }
    installer::run_installation(run.data);
}

inline std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void write_file(const fs::path& path, const std::string& text, bool executable = false) {
    std::ofstream(path, std::ios::binary) << text;
    if (executable) fs::permissions(path, fs::perms::owner_all | fs::perms::group_read);
}

// Every entry below `folder`, links not followed: a file's content, "<dir>"
// for a directory, "-> target" for a link.
inline std::map<std::string, std::string> snapshot(const fs::path& folder) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).string();
        if (entry.is_symlink()) {
            entries[name] = "-> " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_directory()) {
            entries[name] = "<dir>";
        } else {
            entries[name] = read_file(entry.path());
        }
    }
    return entries;
}

class InstallerRun : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "quorlix-robust-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        folder = root / "c";
        outside = root / "outside";
        fs::create_directories(folder);
        fs::create_directories(outside);
        log_path = root / "log";
        write_file(root / "setup-standin", logging_script("qrxsetup"), true);
        faults = std::make_shared<FaultyFolder>(
            platform::host::HostFolder::open(folder.string()).value_or(nullptr));
    }

    void TearDown() override {
        // Give back write permission wherever a test took it away.
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            if (!entry.is_symlink())
                fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
        }
        fs::remove_all(root);
    }

    // A host script that appends "LABEL" to the log, then runs `then`.
    std::string logging_script(const std::string& label, const std::string& then = "") const {
        return "#!/bin/sh\necho '" + label + "' >>'" + log_path.string() + "'\n" + then + "\n";
    }

    // The archive stand-in: logs its run and puts the setup program into the
    // current directory, as the real archive extracts it; then runs `then`.
    std::string archive_script(const std::string& tag, const std::string& then = "") const {
        return logging_script("vortalin-" + tag, "cp '" + (root / "setup-standin").string() +
                                                     "' qrxsetup.exe\n" + then);
    }

    // The distribution folder of a first run, and a file of the user's.
    void write_distribution() {
        write_file(folder / "go-qrx.exe", "old go\n");
        write_file(folder / "readme.qrx", "old readme\n");
        write_file(folder / "vortalin.095", archive_script("shipped"), true);
        write_file(folder / "keep.txt", "the user's\n");
        write_file(outside / "important.txt", "outside\n");
    }

    uint8_t run_step(Step step) {
        platform::emulated::MachineConfig config;
        config.drives.emplace_back('C', folder.string(), faults);
        config.host_runner = &runner;
        config.trace = trace;
        config.keep_trace = true;
        config.programs = programs::standard_programs();
        machine = std::make_unique<platform::emulated::Machine>(config);
        run = std::make_unique<StepRun>();
        run->step = step;
        StepRun& step_run = *run;
        const platform::emulated::BuiltinProgram program{
            "INSTALL.COM", [&step_run](platform::Dos& dos) { step_entry(dos, step_run); }, 0x400};
        return machine->run(program, "")->return_code;
    }

    std::vector<std::string> log_lines() const {
        std::vector<std::string> lines;
        std::istringstream in(read_file(log_path));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    // Whether the installer asked DOS to load `path` (as the runner builds it,
    // extension included).
    bool tried_to_run(const std::string& path) const {
        const std::string call =
            "load_and_execute " + platform::emulated::Trace::quote(path.c_str());
        for (const std::string& line : machine->trace().lines()) {
            if (line.find(call) != std::string::npos) return true;
        }
        return false;
    }

    // The archive under its runnable name, in either case; empty when absent.
    fs::path runnable_archive() const {
        for (const char* name : {"VORTALIN.EXE", "vortalin.exe"}) {
            if (fs::exists(folder / name)) return folder / name;
        }
        return {};
    }

    // How many host entries the archive has under either of its names.
    int archive_names() const {
        int count = 0;
        for (const auto& entry : fs::directory_iterator(folder)) {
            std::string name = entry.path().filename().string();
            for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (name == "vortalin.095" || name == "vortalin.exe") ++count;
        }
        return count;
    }

    fs::path root;
    fs::path folder;
    fs::path outside;
    fs::path log_path;
    std::shared_ptr<FaultyFolder> faults;
    platform::host::PosixProcessRunner runner;
    platform::emulated::TraceSink* trace = nullptr;
    std::unique_ptr<platform::emulated::Machine> machine;
    std::unique_ptr<StepRun> run;
};

}  // namespace robustness
