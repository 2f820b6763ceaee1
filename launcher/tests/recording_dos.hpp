// A Dos that records every load-and-execute attempt and drive change, for
// checking the runner's sequence of attempts without running any program.
#pragma once

#include <cstdint>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "launcher/launcher.hpp"
#include "platform/dos.hpp"

namespace launcher::testing {

inline const uint8_t* host_address(platform::FarPtr p) {
    return p.segment_base + p.offset;
}

struct Attempt {
    std::string path;
    std::string tail;  // count byte, text and CR, as the child would get them
    const uint8_t* first_fcb;
    const uint8_t* second_fcb;
    uint16_t env_segment;
};

class RecordingDos final : public platform::Dos {
  public:
    static constexpr uint16_t env_segment = 0x1000;

    RecordingDos() : memory_(0x30000, 0) {}

    // Lays out the environment block: each entry "NAME=VALUE", then a NUL.
    void set_environment(const std::vector<std::string>& entries) {
        uint8_t* block = memory_.data() + env_segment * 16u;
        size_t position = 0;
        for (const std::string& entry : entries) {
            for (char c : entry) block[position++] = static_cast<uint8_t>(c);
            block[position++] = 0;
        }
        block[position] = 0;
    }

    std::set<std::string> loadable;  // paths whose attempt succeeds
    uint16_t return_word = 0x0000;
    std::vector<Attempt> attempts;
    std::vector<uint8_t> selected_drives;
    int return_code_reads = 0;

    bool load_and_execute(const char* path, platform::ExecBlock& block,
                          platform::SavedStack&) override {
        const uint8_t* tail = host_address(block.command_tail);
        std::string recorded(reinterpret_cast<const char*>(tail), tail[0] + 2u);
        attempts.push_back({path, recorded, host_address(block.first_fcb),
                            host_address(block.second_fcb), block.env_segment});
        return loadable.count(path) != 0;
    }
    uint16_t child_return_code() override {
        ++return_code_reads;
        return return_word;
    }
    void select_drive(uint8_t drive) override { selected_drives.push_back(drive); }
    platform::FarPtr far_address(uint16_t segment, uint16_t offset) override {
        return {memory_.data() + segment * 16u, offset};
    }

    std::vector<std::string> attempted_paths() const {
        std::vector<std::string> paths;
        for (const Attempt& attempt : attempts) paths.push_back(attempt.path);
        return paths;
    }

    void display_char(uint8_t) override {}
    uint8_t read_key() override { return 0; }
    void set_transfer_address(platform::FarPtr) override {}
    platform::FarPtr get_transfer_address() override { return {}; }
    bool delete_file(const char*) override { return false; }
    bool resize_memory(uint16_t, uint16_t) override { return true; }
    [[noreturn]] void end_program(uint8_t) override { throw std::logic_error("end_program"); }
    bool find_first(const char*, uint8_t) override { return false; }
    bool find_next() override { return false; }
    bool rename_file(const char*, const char*) override { return false; }
    uint8_t get_video_mode() override { return 3; }
    void set_video_mode(uint8_t) override {}
    void set_cursor_position(uint8_t, uint8_t, uint8_t) override {}
    void teletype_output(uint8_t) override {}
    platform::ProgramLayout program_layout() override { return {0x0800, 0x0900}; }

  private:
    std::vector<uint8_t> memory_;
};

}  // namespace launcher::testing
