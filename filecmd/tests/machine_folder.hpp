// The file commands on the emulated PC over a real temporary folder: the
// folder is drive C:, and every find first text passes through a recorder.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "filecmd/filecmd.hpp"
#include "platform/emulated/machine.hpp"
#include "platform/host/host_folder.hpp"
#include "platform/testing/forwarding_dos.hpp"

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

inline void write_file(const fs::path& path, const std::string& content = "data") {
    std::ofstream(path, std::ios::binary) << content;
}

inline std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<std::string> host_names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

inline bool set_dos_attributes(const fs::path& path, const char* text) {
    return setxattr(path.c_str(), "user.DOSATTRIB", text, std::char_traits<char>::length(text),
                    0) == 0;
}

// Drive C: on a fresh temporary folder; `cur` is made the current
// directory once `start` runs.
class MachineFolder {
  public:
    MachineFolder() {
        std::string pattern = (fs::temp_directory_path() / "quorlix-files-XXXXXX").string();
        root = mkdtemp(pattern.data());
        cur = root / "CUR";
        fs::create_directory(cur);
    }
    ~MachineFolder() {
        std::error_code ignored;
        for (const auto& entry : fs::recursive_directory_iterator(root, ignored))
            chmod(entry.path().c_str(), 0755);
        fs::remove_all(root, ignored);
    }
    MachineFolder(const MachineFolder&) = delete;
    MachineFolder& operator=(const MachineFolder&) = delete;

    void start() {
        platform::emulated::MachineConfig config;
        config.drives = {platform::host::host_drive('C', root.string())};
        machine = std::make_unique<platform::emulated::Machine>(config);
        machine->boot("");
        uint16_t error = 0;
        ASSERT_TRUE(machine->drives().change_directory("\\CUR", error));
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

    fs::path root;
    fs::path cur;
    std::unique_ptr<platform::emulated::Machine> machine;
    std::unique_ptr<RecordingMachine> dos;
    platform::ProgramArea area{};
    FileCommands files{};
};

}  // namespace filecmd::testing
