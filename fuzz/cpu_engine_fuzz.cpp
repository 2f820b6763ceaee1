// SPDX-License-Identifier: GPL-2.0-or-later
// Random code from random registers on the CPU's engine and on Unicorn, one
// instruction at a time: every register, defined flag, interrupt and byte of
// memory must agree, but where Unicorn is known not to be a 386 (the oracle
// says why). Memory around the code is the same pattern at every input.
// Input: 40 bytes of registers (EAX to EDI, EIP, EFLAGS, ES to GS), then the
// code (at most 64 bytes) at CS:EIP.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "oracle.hpp"

namespace {

using cpu_engine::Registers;

constexpr size_t register_bytes = 40;
constexpr size_t most_code = 64;

std::vector<uint8_t> pattern() {
    std::vector<uint8_t> bytes(cpu_engine::Engine::memory_size);
    uint32_t state = 386;
    for (auto& b : bytes) {
        state = state * 1103515245u + 12345u;
        b = static_cast<uint8_t>(state >> 16);
    }
    return bytes;
}

Registers registers_of(const uint8_t* input) {
    Registers r{};
    std::memcpy(r.gpr, input, 32);
    uint16_t words[4];
    std::memcpy(words, input + 32, sizeof words);
    r.eip = words[0];
    // No single-step trap (a stepped HLT is a known divergence that would
    // hide the rest) and bit 1 set, as always.
    r.eflags = (words[1] & 0x0ED5u & ~cpu_engine::flag::trap) | 0x0002;
    r.sreg[cpu_engine::cs] = words[2];
    r.sreg[cpu_engine::ss] = words[3];
    r.sreg[cpu_engine::ds] = static_cast<uint16_t>(words[2] + 0x100);
    r.sreg[cpu_engine::es] = static_cast<uint16_t>(words[3] - 0x100);
    r.sreg[cpu_engine::fs] = 0xFFFF;
    r.sreg[cpu_engine::gs] = 0x0000;
    // A stack pointer inside its segment more often than not.
    if (r.gpr[cpu_engine::esp] & 1) r.gpr[cpu_engine::esp] &= 0xFFFE;
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    static const std::vector<uint8_t> memory = pattern();
    static cpu_engine::testing::Differential* both = [] {
        auto* made = new cpu_engine::testing::Differential;
        made->memory_each_step = false;
        return made;
    }();
    if (size < register_bytes || size > register_bytes + most_code) return 0;
    const Registers start = registers_of(input);
    both->fill(memory.data());
    both->load(start.sreg[cpu_engine::cs] * 16u + start.eip,
               std::vector<uint8_t>(input + register_bytes, input + size));
    const std::string difference = both->run(start, 32);
    if (!difference.empty()) {
        std::fprintf(stderr, "check failed: the engine and Unicorn differ\n%s\n",
                     difference.c_str());
        std::abort();
    }
    return 0;
}
