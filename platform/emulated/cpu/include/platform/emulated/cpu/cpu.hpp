// SPDX-License-Identifier: GPL-2.0-or-later
// The PC's processor: a 386 in real mode (the interpreter in engine/), its
// address space the machine's conventional memory itself, with the A20 wrap
// (FFFFh:0010h and up read the first 64 KiB again). Every INT instruction
// comes to an InterruptHandler, which serves it or delivers it to the
// vector; so does every fault whose vector the handler says a program took.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <tl/expected.hpp>

namespace cpu_engine {
class Engine;
}

namespace platform::emulated {

struct CpuRegisters {
    uint32_t eax, ebx, ecx, edx, esi, edi, ebp, esp, eflags;
    uint16_t ip, cs, ds, es, ss, fs, gs;

    uint16_t ax() const { return static_cast<uint16_t>(eax); }
    uint16_t bx() const { return static_cast<uint16_t>(ebx); }
    uint16_t cx() const { return static_cast<uint16_t>(ecx); }
    uint16_t dx() const { return static_cast<uint16_t>(edx); }
    uint16_t si() const { return static_cast<uint16_t>(esi); }
    uint16_t di() const { return static_cast<uint16_t>(edi); }
    uint16_t sp() const { return static_cast<uint16_t>(esp); }
    uint8_t ah() const { return static_cast<uint8_t>(eax >> 8); }
    uint8_t al() const { return static_cast<uint8_t>(eax); }
    uint8_t bl() const { return static_cast<uint8_t>(ebx); }
    uint8_t bh() const { return static_cast<uint8_t>(ebx >> 8); }
    uint8_t cl() const { return static_cast<uint8_t>(ecx); }
    uint8_t ch() const { return static_cast<uint8_t>(ecx >> 8); }
    uint8_t dl() const { return static_cast<uint8_t>(edx); }
    uint8_t dh() const { return static_cast<uint8_t>(edx >> 8); }
    void set_ax(uint16_t v) { eax = (eax & 0xFFFF0000u) | v; }
    void set_bx(uint16_t v) { ebx = (ebx & 0xFFFF0000u) | v; }
    void set_cx(uint16_t v) { ecx = (ecx & 0xFFFF0000u) | v; }
    void set_dx(uint16_t v) { edx = (edx & 0xFFFF0000u) | v; }
    void set_sp(uint16_t v) { esp = (esp & 0xFFFF0000u) | v; }
    void set_al(uint8_t v) { eax = (eax & 0xFFFFFF00u) | v; }
    void set_ah(uint8_t v) { eax = (eax & 0xFFFF00FFu) | uint32_t{v} << 8; }
    void set_dl(uint8_t v) { edx = (edx & 0xFFFFFF00u) | v; }
};

namespace cpu_flag {
inline constexpr uint32_t carry = 0x0001;
inline constexpr uint32_t zero = 0x0040;
inline constexpr uint32_t trap = 0x0100;
inline constexpr uint32_t interrupt = 0x0200;
}  // namespace cpu_flag

class Cpu;

// A CPU made, or why none could be.
using CpuResult = tl::expected<std::unique_ptr<Cpu>, std::string>;

class InterruptHandler {
  public:
    // INT `number` (or an exception) with IP past the instruction (at it
    // for a fault). The registers are the CPU's; what the handler leaves in
    // them is written back.
    virtual void interrupt(Cpu& cpu, CpuRegisters& registers, uint8_t number) = 0;
    // A fault of the instruction at CS:IP: #DE 0, #BR 5 (BOUND), #UD 6, #NM 7
    // (ESC, with no coprocessor), #SS 12 and #GP 13 (an offset past a
    // segment's 64 KiB). True: it comes to interrupt() to be served or
    // delivered; false: the run ends with it (End::invalid_instruction for
    // #UD, End::fault with Cpu::fault_number() for the others).
    virtual bool takes_fault(uint8_t /*number*/) { return false; }
    // Asked from another thread once a slice while the CPU runs: whether to
    // end the run (as stopped) so that the caller can look at the keyboard
    // or show the screen (only the running program's thread touches the
    // display).
    virtual bool slice_end_wanted() { return false; }
    // An instruction at `linear`, inside a range given to Cpu::watch_code,
    // is about to run.
    virtual void watched_code(Cpu& /*cpu*/, uint32_t /*linear*/) {}

  protected:
    ~InterruptHandler() = default;
};

class Cpu {
  public:
    // The address space: 1 MiB and the 64 KiB that wraps to its start; the
    // memory must be page-aligned and hold 1 MiB.
    static constexpr uint32_t address_space = 0x110000;

    // The CPU, or why it cannot be made: its slice thread cannot be started.
    static CpuResult create(uint8_t* memory, InterruptHandler& handler);
    ~Cpu();
    Cpu(const Cpu&) = delete;
    Cpu& operator=(const Cpu&) = delete;

    enum class End { stopped, invalid_instruction, fault };
    // Runs from `start` until the handler calls stop() or the code cannot
    // go on; the registers are then those of the stop.
    // `timeout_us` of 0 is none; a run that reaches it ends as stopped.
    // A run also ends as stopped at the end of a slice of `slice_ms` when
    // the handler wants it (the caller then looks at the keyboard and goes
    // on).
    static constexpr int slice_ms = 100;
    End run(const CpuRegisters& start, CpuRegisters& stopped, uint64_t timeout_us = 0);
    void stop();

    // The fault that ended the last run as End::fault.
    uint8_t fault_number() const { return fault_number_; }

    // The host wrote guest memory, `size` bytes from the CPU's address
    // `linear` on (wrapping past 1 MiB). The interpreter keeps nothing
    // decoded, so nothing is to be forgotten; the call stays for the callers
    // that must say so of a CPU that does.
    void forget_code(uint32_t linear, uint32_t size);

    // Every instruction from `first` to `last` (linear, both included) is
    // told to the handler before it runs; code elsewhere runs at full speed.
    bool watch_code(uint32_t first, uint32_t last);

    // The instructions run (each element of a repeated string instruction
    // counts); the interpreter always counts them, at no cost worth a switch.
    void count_instructions() {}
    uint64_t instructions() const;

  private:
    Cpu(uint8_t* memory, InterruptHandler& handler);

    // The engine's hooks, on to the handler.
    class Hooks;
    // Stops a run at the end of each slice, from a thread of its own.
    class Slicer;
    InterruptHandler& handler_;
    std::unique_ptr<Hooks> hooks_;
    std::unique_ptr<cpu_engine::Engine> engine_;
    std::unique_ptr<Slicer> slicer_;
    End end_ = End::stopped;
    uint8_t fault_number_ = 0;
};

}  // namespace platform::emulated
