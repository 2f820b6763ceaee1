// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "oracle.hpp"

namespace cpu_engine::testing {
namespace {

TEST(Engine, Builds) {
    Differential d;
    // NOP, INC AX, ADD BX,AX and HLT at 0100h:0000h; the run ends at the HLT, its fourth step of
    // five.
    d.load(0x1000, {0x90, 0x40, 0x01, 0xC3, 0xF4});
    Registers r{};
    r.sreg[cs] = 0x100;
    r.eflags = 2;
    std::string note;
    EXPECT_EQ(d.run(r, 5, &note), "") << note;
}

}  // namespace
}  // namespace cpu_engine::testing
