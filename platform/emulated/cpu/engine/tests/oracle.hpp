// SPDX-License-Identifier: GPL-2.0-or-later
// The engine beside Unicorn (QEMU's x86) as the reference: both run the same
// instructions from the same state, one at a time, each on a memory of its
// own, and what they leave is compared. Where QEMU does not do what a 386
// does, known_divergence() says why and the comparison ends there.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cpu_engine/engine.hpp"

namespace cpu_engine::testing {

// What one instruction left: the registers, and the interrupt or exception
// that it raised (-1 for none).
struct Outcome {
    Registers registers{};
    int interrupt = -1;
    bool fault = false;  // the interrupt was a fault (EIP at the instruction)
};

// 1 MiB, page-aligned, zeroed.
struct Memory {
    Memory();
    ~Memory();
    Memory(const Memory&) = delete;
    Memory& operator=(const Memory&) = delete;
    uint8_t* bytes;
};

// The engine, one instruction a step.
class EngineRunner final : Hooks {
  public:
    EngineRunner();
    Outcome step(const Registers& from);
    uint8_t* memory() { return memory_.bytes; }
    Engine& engine() { return engine_; }

  private:
    void interrupt(Engine& engine, uint8_t number, Event event) override;
    Memory memory_;
    Engine engine_;
    Outcome taken_;
};

// Unicorn, one instruction a step (with its stepping's IP fixed up). Where
// its count of one cannot finish the instruction (a store into the page of
// the code), it runs on to `until` (linear), where the engine went.
class UnicornRunner {
  public:
    UnicornRunner();
    ~UnicornRunner();
    UnicornRunner(const UnicornRunner&) = delete;
    UnicornRunner& operator=(const UnicornRunner&) = delete;
    Outcome step(const Registers& from, uint64_t until = 0);
    uint8_t* memory() { return memory_.bytes; }
    // The host changed memory: translated code must go.
    void forget_code();

    struct Library;

  private:
    void open();
    Memory memory_;
    std::unique_ptr<Library> uc_;
};

// The flags that the 386 leaves undefined after the instruction at `code`.
uint32_t undefined_flags(const uint8_t* code, const Registers& before);

// Why Unicorn's result for this instruction is not a 386's, or "" when it
// is meant to match. `engine` is what the engine did.
std::string known_divergence(const uint8_t* code, const Registers& before, const Outcome& engine,
                             const Outcome& unicorn);

// Both engines from the same state and memory, `steps` instructions or
// until one stops; "" when they agreed on every register, defined flag,
// interrupt and byte of memory, else what differed. A known divergence ends
// the run as agreed (with the reason in `note`).
struct Differential {
    EngineRunner engine;
    UnicornRunner unicorn;
    // Sets both memories to the same bytes.
    void load(uint32_t linear, const std::vector<uint8_t>& bytes);
    // Sets both memories to the same 1 MiB.
    void fill(const uint8_t* megabyte_of_bytes);
    std::string run(Registers start, int steps, std::string* note = nullptr);
    // Memory is compared after every step, or (faster) only at the end and
    // so not before a step that ends the run as a known divergence.
    bool memory_each_step = true;

  private:
    std::string run_steps(Registers start, int steps, std::string* note);
    std::string memory_difference();
};

std::string describe(const Registers& r);

}  // namespace cpu_engine::testing
