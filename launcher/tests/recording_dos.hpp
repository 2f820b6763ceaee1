// SPDX-License-Identifier: GPL-2.0-or-later
// A Dos that records every load-and-execute attempt and drive change, for
// checking the runner's sequence of attempts without running any program.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "launcher/launcher.hpp"
#include "platform/dos.hpp"
#include "platform/testing/neutral_dos.hpp"
#include "platform/testing/test_memory.hpp"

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

class RecordingDos final : public testing_support::NeutralDos {
  public:
    static constexpr uint16_t env_segment = 0x1000;

    // Lays out the environment block: each entry "NAME=VALUE", then a NUL.
    void set_environment(const std::vector<std::string>& entries) {
        memory_.put_environment(env_segment, entries);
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
        return memory_.far_address(segment, offset);
    }

    std::vector<std::string> attempted_paths() const {
        std::vector<std::string> paths;
        for (const Attempt& attempt : attempts) paths.push_back(attempt.path);
        return paths;
    }

    platform::ProgramLayout program_layout() override { return {0x0800, 0x0900}; }

  private:
    testing_support::TestMemory memory_{0x30000};
};

}  // namespace launcher::testing
