// SPDX-License-Identifier: GPL-2.0-or-later
// The PC's processor: a 386 in real mode, its address space the machine's
// conventional memory itself, with the A20 wrap (FFFFh:0010h and up read
// the first 64 KiB again). Every INT instruction and every exception comes
// to an InterruptHandler, which serves it or delivers it to the vector.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <tl/expected.hpp>

struct uc_struct;

namespace platform::emulated {

struct UnicornLibrary;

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

// A CPU made, or why none could be: the CPU library cannot be loaded, or
// refused to make one.
using CpuResult = tl::expected<std::unique_ptr<Cpu>, std::string>;

class InterruptHandler {
  public:
    // INT `number` (or an exception) with IP past the instruction (at it
    // for a fault). The registers are the CPU's; what the handler leaves in
    // them is written back.
    virtual void interrupt(Cpu& cpu, CpuRegisters& registers, uint8_t number) = 0;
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

    static CpuResult create(uint8_t* memory, InterruptHandler& handler);
    ~Cpu();
    Cpu(const Cpu&) = delete;
    Cpu& operator=(const Cpu&) = delete;

    // broken: the CPU library gave up inside (its code generator aborted);
    // this CPU cannot run any more and is to be replaced by a new one.
    enum class End { stopped, invalid_instruction, fault, broken };
    // Runs from `start` until the handler calls stop() or the code cannot
    // go on; the registers are then those of the stop.
    // `timeout_us` of 0 is none; a run that reaches it ends as stopped.
    // A run also ends as stopped at the end of a slice of `slice_ms` when
    // the handler wants it (the caller then looks at the keyboard and goes
    // on).
    static constexpr int slice_ms = 100;
    End run(const CpuRegisters& start, CpuRegisters& stopped, uint64_t timeout_us = 0);
    void stop();

    // The host wrote guest memory, `size` bytes from the CPU's address
    // `linear` on (wrapping past 1 MiB): code translated from it must go.
    void forget_code(uint32_t linear, uint32_t size);

    // Every instruction from `first` to `last` (linear, both included) is
    // told to the handler before it runs; code elsewhere runs at full speed.
    bool watch_code(uint32_t first, uint32_t last);

    // Counts the instructions run, at a cost (for measuring only).
    void count_instructions();
    uint64_t instructions() const { return instructions_; }

  private:
    Cpu(const UnicornLibrary& library, uc_struct* engine, InterruptHandler& handler);
    static void on_interrupt(uc_struct* engine, uint32_t number, void* self);
    static void on_instruction(uc_struct* engine, uint64_t address, uint32_t size, void* self);
    static void on_watched(uc_struct* engine, uint64_t address, uint32_t size, void* self);
    void read_registers(CpuRegisters& registers);
    void write_registers(const CpuRegisters& registers);

    // Stops a run at the end of each slice, from a thread of its own.
    class Slicer;
    std::unique_ptr<Slicer> slicer_;
    const UnicornLibrary& library_;
    uc_struct* engine_;
    InterruptHandler& handler_;
    uint64_t instructions_ = 0;
    bool broken_ = false;
};

}  // namespace platform::emulated
