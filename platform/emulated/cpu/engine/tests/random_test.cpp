// SPDX-License-Identifier: GPL-2.0-or-later
// Random code from random states, on the engine and on Unicorn.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "oracle.hpp"

namespace cpu_engine::testing {
namespace {

TEST(RandomCode, AgreesWithUnicornInstructionByInstruction) {
    Differential d;
    std::mt19937 random(34);
    std::vector<uint8_t> memory(Engine::memory_size);
    int compared = 0;
    int diverged = 0;
    for (auto& b : memory) b = static_cast<uint8_t>(random());
    d.fill(memory.data());
    for (int run = 0; run < 1500; ++run) {
        Registers r{};
        for (auto& g : r.gpr) g = random();
        // Small values often, so that offsets stay inside their segments.
        for (int i = 0; i < 8; ++i)
            if (random() % 2) r.gpr[i] &= 0xFFFF;
        r.gpr[esp] = (random() & 0xFFFE) | 0x100;
        for (auto& s : r.sreg) s = static_cast<uint16_t>(random());
        r.eip = random() & 0xFFF0;
        r.eflags = (random() & 0x0ED5 & ~flag::trap) | 0x0002;
        std::vector<uint8_t> code(48);
        for (auto& b : code) b = static_cast<uint8_t>(random());
        d.load(r.sreg[cs] * 16u + r.eip, code);
        std::string note;
        const std::string difference = d.run(r, 16, &note);
        ASSERT_EQ(difference, "") << "run " << run;
        ++compared;
        if (!note.empty()) ++diverged;
    }
    EXPECT_GT(compared, diverged);
}

}  // namespace
}  // namespace cpu_engine::testing
