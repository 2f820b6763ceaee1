// SPDX-License-Identifier: GPL-2.0-or-later
// DOS programs on the PC's CPU: loading COM and MZ images into a process of
// the machine, the interrupt vector table, and the interrupts decoded into
// calls on the machine's own services, so that a DOS program and a built-in
// program are served (and traced) by one implementation.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "platform/emulated/cpu/cpu.hpp"
#include "platform/emulated/kernel/dos_image.hpp"
#include "platform/emulated/kernel/dos_result.hpp"
#include "platform/emulated/kernel/trace.hpp"

namespace platform::emulated {

class Machine;
struct ProgramStart;
struct ProgramEnd;

// Where the default vectors lead: INT n is served when its vector is
// F000h:(n*4), where INT n and IRET stand for a program that chains on.
inline constexpr uint16_t bios_segment = 0xF000;

// How a program that the CPU cannot go on with ends.
inline constexpr uint8_t fault_return_code = 0xFF;

class DosRunner final : public InterruptHandler {
  public:
    explicit DosRunner(Machine& machine);
    ~DosRunner();

    // Loads `image` as a child of the current process (or as the first
    // process) and runs it to its end; DOS's error when it cannot be loaded.
    DosResult<> execute(const char* name, const DosImage& image, const ProgramStart& start);

    void interrupt(Cpu& cpu, CpuRegisters& registers, uint8_t number) override;
    bool slice_end_wanted() override;
    bool takes_fault(uint8_t number) override;
    // Code run in the BIOS segment: only the entries of the default vectors
    // (INT n, and its IRET after a chained call) are code; anything else
    // there is a wild jump, which ends the program.
    void watched_code(Cpu& cpu, uint32_t linear) override;

    // Counts the CPU's instructions from now on (for measuring; it slows the
    // CPU down).
    void count_instructions();
    uint64_t instructions() const;

    // For the services (kernel/src/services).
    // Ends the program with `message` on the screen and return code FFh.
    [[noreturn]] void fault(const std::string& message);
    // Load and execute, once the CPU has stopped: the call at DS:DX, ES:BX.
    void request_exec();
    // Load without running and load overlay, 4Bh 01h and 03h, for the call
    // made with `registers` (load_services.cpp).
    DosResult<> load_only(const CpuRegisters& registers, CallNote& note);
    DosResult<> load_overlay(const CpuRegisters& registers, CallNote& note);
    // The next key as INT 16h gives it: the character, or the scan code in
    // the high byte for an extended key. The status call looks at once
    // (peek): nothing when no key is there; a key it saw is the next read's.
    uint16_t bios_key();
    std::optional<uint16_t> peek_bios_key();
    // A NUL-terminated string at `segment`:`offset`, at most `limit` bytes.
    std::string guest_string(uint16_t segment, uint16_t offset, size_t limit = 128);
    // The host wrote `count` bytes from `segment`:`offset` on, straight on
    // past the segment's end: code translated from there must go.
    void forget_code(uint16_t segment, uint16_t offset, uint32_t count);
    // The same for bytes written within the segment, whose offsets wrap at
    // its end.
    void forget_code_in_segment(uint16_t segment, uint16_t offset, uint32_t count);

  private:
    enum class Pending { none, exec, fault };

    void set_up_vectors();
    // The vector of interrupt `number`, as segment << 16 | offset.
    uint32_t vector_of(uint8_t number) const;
    // A program set INT 08h or INT 1Ch: the timer's ticks are delivered.
    bool timer_hooked() const;
    // Between two slices: the timer interrupts due since the last slice.
    void deliver_timer(CpuRegisters& registers);
    // Between two slices of the CPU's run: a Ctrl-C typed meanwhile.
    void look_for_break(CpuRegisters& registers);
    // DOS's break: "^C", then the program's INT 23h, else its end. In a
    // DOS call (`in_call`) the handler is given the call to make again.
    void take_break(CpuRegisters& registers, bool in_call);
    // A new CPU, counting and watching as this runner does; nullptr, with
    // the reason in cpu_error_, when none can be made.
    std::unique_ptr<Cpu> make_cpu();
    // No CPU can be made: the PC cannot go on (PcFailure).
    [[noreturn]] void no_cpu();
    // Runs the current process from `entry` until it ends (by exception).
    [[noreturn]] void run_process(CpuRegisters registers);
    // The end of a program whose run the CPU could not go on with.
    [[noreturn]] void fault_at_stop(Cpu::End end, const CpuRegisters& registers);
    [[noreturn]] void run_slices(CpuRegisters& registers);
    void place_loaded_child(const CpuRegisters& registers, const DosImage& image,
                            const ProgramStart& start, uint16_t psp, uint16_t parent);
    void place_overlay(const DosImage& image, uint16_t segment, uint16_t factor);
    // The end of a child loaded without running, which no host frame runs:
    // DOS's termination, the CPU going on at the child's terminate address
    // with the parent's stack. False when the current process is no such
    // child.
    bool end_loaded_child(CpuRegisters& registers, const ProgramEnd& end);
    // What a fault that ended a program (Cpu::End::fault) is called.
    static std::string fault_text(uint8_t number);
    // Load and execute, outside the CPU's run.
    void exec(CpuRegisters& registers);
    // The vector of INT `number` as the table holds it: segment:offset.
    uint32_t vector(uint8_t number) const;
    // Serves INT `number` through its row in the tables (dispatch.cpp).
    void serve(CpuRegisters& registers, uint8_t number);
    // A service's result into the registers: the carry and DOS's error code
    // in AX for a failure, the carry cleared for a success that `report`
    // shows by it.
    void reply(CpuRegisters& registers, Report report, const DosResult<>& result);
    // Hands INT `number` to the program's own vector, as the CPU does.
    void deliver(CpuRegisters& registers, uint32_t vector);
    // Ctrl-C at a console read, for a program with an INT 23h of its own;
    // false when it has none.
    bool deliver_break(CpuRegisters& registers);
    // The flags word that the IRET behind a call chained on to a default
    // vector takes: the service's flags go there.
    void put_stacked_flags(const CpuRegisters& registers);

    Machine& machine_;
    std::unique_ptr<Cpu> cpu_;
    std::string cpu_error_;
    bool vectors_set_ = false;  // a CPU was made, and the vector table with it
    Pending pending_ = Pending::none;
    std::exception_ptr pending_exception_;
    std::string fault_message_;
    // What is left of the machine's CPU time limit, in microseconds.
    uint64_t time_left_us_ = 0;
    bool time_limited_ = false;
    bool counting_ = false;
    // A Ctrl-C typed while BREAK is off, for the next console call.
    bool break_typed_ = false;
    // The offset in the BIOS segment of the IRET that a chained INT served
    // last goes on to (none: above the entries).
    uint32_t chained_iret_ = no_iret;
    static constexpr uint32_t no_iret = 0x10000;
    // A key that INT 16h's status call has seen and a read has yet to take:
    // character and scan code.
    int peeked_key_ = -1;
};

}  // namespace platform::emulated
