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

namespace filecmd::testing {

namespace fs = std::filesystem;

// Hands every service to the machine and keeps the find-first texts.
class RecordingMachine final : public platform::Dos {
  public:
    explicit RecordingMachine(platform::emulated::Machine& machine) : m_(machine) {}

    std::vector<std::string> searched;
    std::vector<std::string> deleted;

    bool find_first(const char* pattern, uint8_t attributes) override {
        searched.push_back(attributes == 0 ? pattern : std::string(pattern) + " (probe)");
        return m_.find_first(pattern, attributes);
    }
    bool delete_file(const char* path) override {
        deleted.emplace_back(path);
        return m_.delete_file(path);
    }
    bool find_next() override { return m_.find_next(); }
    bool rename_file(const char* old_path, const char* new_path) override {
        return m_.rename_file(old_path, new_path);
    }
    void set_transfer_address(platform::FarPtr area) override { m_.set_transfer_address(area); }
    platform::FarPtr get_transfer_address() override { return m_.get_transfer_address(); }

    void display_char(uint8_t byte) override { m_.display_char(byte); }
    uint8_t read_key() override { return m_.read_key(); }
    void select_drive(uint8_t drive) override { m_.select_drive(drive); }
    bool resize_memory(uint16_t segment, uint16_t paragraphs) override {
        return m_.resize_memory(segment, paragraphs);
    }
    bool load_and_execute(const char* path, platform::ExecBlock& block,
                          platform::SavedStack& saved) override {
        return m_.load_and_execute(path, block, saved);
    }
    [[noreturn]] void end_program(uint8_t code) override { m_.end_program(code); }
    uint16_t child_return_code() override { return m_.child_return_code(); }
    uint8_t get_video_mode() override { return m_.get_video_mode(); }
    void set_video_mode(uint8_t mode) override { m_.set_video_mode(mode); }
    void set_cursor_position(uint8_t page, uint8_t row, uint8_t column) override {
        m_.set_cursor_position(page, row, column);
    }
    void teletype_output(uint8_t byte) override { m_.teletype_output(byte); }
    platform::ProgramLayout program_layout() override { return m_.program_layout(); }
    platform::FarPtr far_address(uint16_t segment, uint16_t offset) override {
        return m_.far_address(segment, offset);
    }

  private:
    platform::emulated::Machine& m_;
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
        config.drives = {platform::emulated::DriveMount('C', root.string())};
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
