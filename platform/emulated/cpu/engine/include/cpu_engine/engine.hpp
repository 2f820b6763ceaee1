// SPDX-License-Identifier: GPL-2.0-or-later
// A 386 in real mode, interpreted: every instruction of the 386's real mode
// (16- and 32-bit operands and addresses, every prefix, the 0Fh page, the
// string instructions), with the flags computed from the last result when
// they are read. Its memory is the caller's 1 MiB itself; every access the
// CPU makes wraps past 1 MiB to the start (the A20 line off), so nothing
// outside those 1 MiB is ever read or written. Nothing is kept decoded, so
// code that rewrites itself, and memory that the host rewrites, run as they
// stand.
//
// Where the 386 leaves a flag undefined this engine gives:
//  - AND, OR, XOR, TEST, AAM, AAD: AF 0 (and CF, OF 0 for AAM, AAD);
//  - MUL, IMUL: SF, ZF and PF from the low half of the product, AF 0;
//  - DIV, IDIV, BT, BTS, BTR, BTC, BSF, BSR (but ZF), AAA, AAS (but AF, CF),
//    DAA, DAS (OF): unchanged;
//  - shifts: AF 0; OF for a count above 1 as for a count of 1 (SHL, SAL:
//    the top bit of the result against CF; SHR: the top bit of the
//    operand; SAR: 0); rotates: OF likewise (the rule of a count of 1);
//  - SHLD and SHRD of a 16-bit operand by 17 to 31: the operand and the
//    source shifted as one 32-bit value, flags likewise.
// AAA and AAS add 6 to (or take 6 from) the whole of AX, as the 386's
// successors do. MOV and PUSH of a segment register with a 32-bit operand
// give the selector zero-extended.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace cpu_engine {

// The order of the 386's own register numbers.
enum Gpr : uint8_t { eax, ecx, edx, ebx, esp, ebp, esi, edi };
enum Sreg : uint8_t { es, cs, ss, ds, fs, gs };

struct Registers {
    uint32_t gpr[8];
    uint32_t eip;
    uint32_t eflags;
    uint16_t sreg[6];
};

namespace flag {
inline constexpr uint32_t carry = 0x0001;
inline constexpr uint32_t parity = 0x0004;
inline constexpr uint32_t adjust = 0x0010;
inline constexpr uint32_t zero = 0x0040;
inline constexpr uint32_t sign = 0x0080;
inline constexpr uint32_t trap = 0x0100;
inline constexpr uint32_t interrupt = 0x0200;
inline constexpr uint32_t direction = 0x0400;
inline constexpr uint32_t overflow = 0x0800;
// The six that arithmetic sets.
inline constexpr uint32_t arithmetic = 0x08D5;
}  // namespace flag

// Exception vectors of the 386 in real mode.
namespace vector {
inline constexpr uint8_t divide = 0;          // #DE
inline constexpr uint8_t debug = 1;           // #DB: single step (TF)
inline constexpr uint8_t breakpoint = 3;      // INT 3
inline constexpr uint8_t overflow = 4;        // INTO
inline constexpr uint8_t bound = 5;           // #BR
inline constexpr uint8_t invalid_opcode = 6;  // #UD
inline constexpr uint8_t no_coprocessor = 7;  // #NM: ESC with CR0.EM set
inline constexpr uint8_t stack_fault = 12;    // #SS: a stack access past 64 KiB
inline constexpr uint8_t general_fault = 13;  // #GP: any other access past 64 KiB
}  // namespace vector

enum class Event : uint8_t {
    // INT n, INT 3, INTO, INT1 (F1h) and the single-step trap: EIP is past
    // the instruction.
    software,
    // A fault (#DE, #BR, #UD, #NM, #SS, #GP): EIP is at the instruction,
    // whose work is undone, and the registers are as before it.
    fault,
};

class Engine;

// What the CPU does not do itself. Every call may read and change the
// registers and memory and call stop(); the instruction after the call
// comes from the registers as the call leaves them.
class Hooks {
  public:
    // An interrupt or exception, taken instead of the vector table: the
    // hook serves it or delivers it (Engine::deliver).
    virtual void interrupt(Engine& engine, uint8_t number, Event event) = 0;
    // IN and OUT (and INS, OUTS): a PC with no device there reads 0.
    virtual uint32_t port_in(uint16_t /*port*/, unsigned /*bytes*/) { return 0; }
    virtual void port_out(uint16_t /*port*/, unsigned /*bytes*/, uint32_t /*value*/) {}
    // HLT, with EIP past it: the CPU waits for an interrupt, which only the
    // caller can give; by default the run ends (as stopped).
    virtual void halted(Engine& engine);
    // An instruction at `linear` (CS * 16 + EIP, unwrapped) inside the range
    // given to watch() is about to run; a stop() here keeps it from running.
    virtual void watched(Engine& /*engine*/, uint32_t /*linear*/) {}

  protected:
    ~Hooks() = default;
};

class Engine {
  public:
    static constexpr uint32_t memory_size = 0x100000;

    // `memory` holds 1 MiB and outlives the engine. The registers start as
    // a 386 leaves a reset, but at CS:IP 0:0.
    Engine(uint8_t* memory, Hooks& hooks);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    Registers registers() const;
    void set_registers(const Registers& registers);

    // Runs until stop() (from a hook or another thread) or until `limit`
    // instructions have run (a REP string instruction counts one for each
    // element); gives the count run.
    uint64_t run(uint64_t limit = ~uint64_t{0});
    // Ends run() before its next instruction; safe from any thread. A stop
    // asked while nothing runs is dropped when the next run begins.
    void stop() { stop_.store(true, std::memory_order_relaxed); }

    // Every instruction at linear addresses `first` to `last` (both in) is
    // told to Hooks::watched before it runs.
    void watch(uint32_t first, uint32_t last);

    // Instructions run since the engine was made.
    uint64_t instructions() const;

    // Delivers interrupt `number` as the CPU does through the vector table
    // at 0: FLAGS, CS and IP pushed, IF and TF cleared, CS:IP from the table.
    void deliver(uint8_t number);

    // CR0 as the engine keeps it: EM set (no coprocessor), PE never.
    uint32_t cr0() const;

    struct Core;

  private:
    std::unique_ptr<Core> core_;
    std::atomic<bool> stop_{false};
    friend struct Core;
};

}  // namespace cpu_engine
