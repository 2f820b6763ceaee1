// SPDX-License-Identifier: GPL-2.0-or-later
// Zeroed memory that a double's far addresses point into.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/far.hpp"

namespace testing_support {

class TestMemory {
  public:
    explicit TestMemory(size_t bytes) : bytes_(bytes, 0) {}

    uint8_t* segment(uint16_t segment_number) { return bytes_.data() + segment_number * 16u; }
    platform::FarPtr far_address(uint16_t segment_number, uint16_t offset) {
        return {segment(segment_number), offset};
    }

    // Lays out an environment block at `segment_number`: each entry
    // ("NAME=VALUE") and its NUL, then the final NUL.
    void put_environment(uint16_t segment_number, const std::vector<std::string>& entries) {
        uint8_t* block = segment(segment_number);
        size_t at = 0;
        for (const std::string& entry : entries) {
            for (char c : entry) block[at++] = static_cast<uint8_t>(c);
            block[at++] = 0;
        }
        block[at] = 0;
    }

  private:
    std::vector<uint8_t> bytes_;
};

}  // namespace testing_support
