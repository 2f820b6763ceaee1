// SPDX-License-Identifier: GPL-2.0-or-later
// The CPU on its own: code in its memory, interrupts and exceptions handed to
// the handler, the registers the handler leaves, the A20 wrap, code the host
// rewrites, and watched code.
#include "platform/emulated/cpu/cpu.hpp"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace platform::emulated {
namespace {

constexpr uint32_t megabyte = 0x100000;
// Offset 0100h in this segment is linear 10100h (1000h * 16 + 100h), which is the form
// watch_code(), forget_code() and watched_code() use.
constexpr uint16_t code_segment = 0x1000;

// 1 MiB of page-aligned memory, as the CPU takes it.
class CpuMemory {
  public:
    CpuMemory()
        : bytes_(static_cast<uint8_t*>(mmap(nullptr, megabyte, PROT_READ | PROT_WRITE,
                                            MAP_PRIVATE | MAP_ANONYMOUS, -1, 0))) {}
    ~CpuMemory() { munmap(bytes_, megabyte); }
    // A copy would unmap the same block a second time.
    CpuMemory(const CpuMemory&) = delete;
    CpuMemory& operator=(const CpuMemory&) = delete;
    uint8_t* bytes() { return bytes_; }
    // The linear address is segment * 16 + offset, and nothing checks it: the caller keeps the
    // whole of `code` inside the megabyte.
    void put(uint16_t segment, uint16_t offset, const std::vector<uint8_t>& code) {
        std::memcpy(bytes_ + segment * 16u + offset, code.data(), code.size());
    }

  private:
    uint8_t* bytes_;
};

// Records each interrupt with the registers it came with, lets `serve` change
// them, and stops the CPU at INT 0FFh.
struct Recorder final : InterruptHandler {
    struct Call {
        uint8_t number;
        CpuRegisters registers;
    };
    std::vector<Call> calls;
    std::vector<uint32_t> watched;
    // May be left empty. When set it runs for every interrupt that arrives, the closing INT 0FFh
    // included, so a test's function has to look at the number.
    std::function<void(uint8_t, CpuRegisters&)> serve;

    void interrupt(Cpu& cpu, CpuRegisters& registers, uint8_t number) override {
        // Recorded before `serve` runs, so a call holds the registers as they arrived and not as
        // the handler left them.
        calls.push_back({number, registers});
        if (serve) serve(number, registers);
        if (number == 0xFF) cpu.stop();
    }
    void watched_code(Cpu&, uint32_t linear) override { watched.push_back(linear); }
    // The faults whose vectors a program took.
    std::vector<uint8_t> taken_faults;
    // Asked for faults only, not for INT instructions. With `taken_faults` empty, as it starts, a
    // fault ends the run and never reaches interrupt(), so `calls` shows nothing of it.
    bool takes_fault(uint8_t number) override {
        return std::find(taken_faults.begin(), taken_faults.end(), number) != taken_faults.end();
    }
};

// A program of tests/programs, as the build made it.
std::vector<uint8_t> test_program(const std::string& name) {
    std::ifstream in(std::string(QUORLIX_TEST_PROGRAMS) + "/" + name + ".com", std::ios::binary);
    // Stream buffer iterators pass on every byte, where formatted reading would skip those that
    // look like white space. A file that cannot be opened gives an empty vector.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
}

class CpuTest : public ::testing::Test {
  protected:
    void SetUp() override {
        CpuResult made = Cpu::create(memory_.bytes(), handler_);
        // A fatal failure here returns before `made` is dereferenced and keeps the test body from
        // running without a CPU.
        ASSERT_TRUE(made) << made.error();
        cpu_ = std::move(*made);
    }
    // Runs the program of tests/programs at 1000h:0100h with the stack
    // below 2000h:0000h.
    Cpu::End run(const std::string& program, CpuRegisters& stopped) {
        const std::vector<uint8_t> code = test_program(program);
        // EXPECT rather than ASSERT, which can only be used in a function returning void.
        EXPECT_FALSE(code.empty()) << program;
        return run_code(code, stopped);
    }
    Cpu::End run_code(const std::vector<uint8_t>& code, CpuRegisters& stopped) {
        memory_.put(code_segment, 0x100, code);
        return run_again(stopped);
    }
    // Runs what stands at 1000h:0100h.
    Cpu::End run_again(CpuRegisters& stopped) {
        // Registers start afresh at each run, but memory keeps what earlier runs and the test left
        // in it.
        CpuRegisters start{};
        start.cs = start.ds = start.es = code_segment;
        start.ss = 0x2000;
        start.ip = 0x100;
        start.esp = 0xFFFE;
        // Interrupts enabled (bit 9), plus bit 1, which is always set on an x86.
        start.eflags = 0x0202;
        return cpu_->run(start, stopped);
    }

    // The order matters: members are destroyed last to first, so the CPU goes, and its slice
    // thread is joined, while the memory and the handler it refers to still exist.
    CpuMemory memory_;
    Recorder handler_;
    std::unique_ptr<Cpu> cpu_;
};

TEST_F(CpuTest, AnIntInstructionComesToTheHandlerWithTheRegistersAndIpPastIt) {
    CpuRegisters stopped{};
    const Cpu::End end = run("int_with_registers", stopped);
    EXPECT_EQ(end, Cpu::End::stopped);
    ASSERT_EQ(handler_.calls.size(), 2u);
    EXPECT_EQ(handler_.calls[0].number, 0x21);
    EXPECT_EQ(handler_.calls[0].registers.ax(), 0x1234);
    EXPECT_EQ(handler_.calls[0].registers.bx(), 0x5678);
    EXPECT_EQ(handler_.calls[0].registers.cs, code_segment);
    EXPECT_EQ(handler_.calls[0].registers.ip, 0x108);
    // Both INTs are two bytes long: the first ends at 108h, where INT 0FFh stands, and the run
    // stops past that one, at 10Ah.
    EXPECT_EQ(stopped.ip, 0x10A);
}

TEST_F(CpuTest, WhatTheHandlerLeavesInTheRegistersTheCodeGoesOnWith) {
    handler_.serve = [](uint8_t number, CpuRegisters& registers) {
        if (number == 0x21) {
            registers.set_ax(0xBEEF);
            registers.eflags |= cpu_flag::carry;
        }
    };
    CpuRegisters stopped{};
    run("registers_from_handler", stopped);
    EXPECT_EQ(stopped.bx(), 0xBEEF);
    EXPECT_EQ(stopped.cx(), 0xFFFF);  // the carry was set
}

TEST_F(CpuTest, ADivideByZeroComesAsInterruptZeroWithIpAtTheInstruction) {
    // Without this the divide fault would end the run as End::fault and no call would be recorded.
    handler_.taken_faults = {0};
    handler_.serve = [](uint8_t number, CpuRegisters& registers) {
        // A fault's IP is that of the instruction itself, so leaving it alone would run the same
        // divide again.
        if (number == 0) registers.ip = 0x110;  // on to the INT 0FFh below
    };
    CpuRegisters stopped{};
    run("divide_by_zero", stopped);
    ASSERT_EQ(handler_.calls.size(), 2u);
    EXPECT_EQ(handler_.calls[0].number, 0x00);
    EXPECT_EQ(handler_.calls[0].registers.ip, 0x102);
}

TEST_F(CpuTest, AnUndefinedOpcodeEndsTheRunAsAnInvalidInstruction) {
    CpuRegisters stopped{};
    // nop; 0Fh FFh: bytes, since an assembler makes no undefined opcode.
    const Cpu::End end = run_code({0x90, 0x0F, 0xFF}, stopped);
    EXPECT_EQ(end, Cpu::End::invalid_instruction);
    // The nop at 100h has run; IP stays at the opcode that could not.
    EXPECT_EQ(stopped.ip, 0x101);
}

TEST_F(CpuTest, AnUndefinedOpcodeWhoseVectorAProgramTookComesToTheHandler) {
    handler_.taken_faults = {6};
    handler_.serve = [](uint8_t number, CpuRegisters& registers) {
        // The undefined opcode fills 100h and 101h and the nop 102h, which puts INT 0FFh at 103h.
        if (number == 6) registers.ip = 0x103;  // past it, to the INT 0FFh
    };
    CpuRegisters stopped{};
    // 0Fh FFh, undefined, as bytes as above; nop; int 0FFh.
    const Cpu::End end = run_code({0x0F, 0xFF, 0x90, 0xCD, 0xFF}, stopped);
    EXPECT_EQ(end, Cpu::End::stopped);
    ASSERT_EQ(handler_.calls.size(), 2u);
    EXPECT_EQ(handler_.calls[0].number, 6);
    EXPECT_EQ(handler_.calls[0].registers.ip, 0x100);
}

struct FaultEnd {
    // Becomes part of the test's name, so it must be unique and made of letters and digits.
    const char* name;
    const char* program;  // of tests/programs
    uint8_t number;
    uint16_t at;  // the faulting instruction's IP
};

// Vector 6 has no place here, since an invalid opcode ends the run as End::invalid_instruction and
// not as End::fault.
const FaultEnd fault_ends[] = {
    {"AWordPastTheSegmentsEndIsAGeneralFault", "word_past_segment", 13, 0x103},
    {"APushPastTheStacksEndIsAStackFault", "push_past_stack", 12, 0x103},
    {"AnEscapeInstructionIsNoCoprocessor", "escape_instruction", 7, 0x100},
    {"BoundOutsideTheRangeIsItsFault", "bound_outside", 5, 0x103},
};

class FaultEnds : public CpuTest, public ::testing::WithParamInterface<FaultEnd> {};

TEST_P(FaultEnds, EndTheRunWithTheFaultAndIpAtTheInstruction) {
    const FaultEnd& c = GetParam();
    CpuRegisters stopped{};
    const Cpu::End end = run(c.program, stopped);
    EXPECT_EQ(end, Cpu::End::fault);
    // Meaningful only after a run that ended on a fault: run() resets the end but not this number.
    EXPECT_EQ(cpu_->fault_number(), c.number);
    EXPECT_EQ(stopped.ip, c.at);
}

INSTANTIATE_TEST_SUITE_P(Cpu, FaultEnds, ::testing::ValuesIn(fault_ends),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(CpuTest, ARunEndsAsStoppedWhenItsTimeIsUp) {
    memory_.put(code_segment, 0x100, test_program("loop_interrupts_off"));
    // Flags stay zero, so interrupts are off, unlike in run_again(), which also passes no time
    // limit.
    CpuRegisters start{};
    start.cs = start.ds = start.es = code_segment;
    start.ss = 0x2000;
    start.ip = 0x100;
    start.esp = 0xFFFE;
    CpuRegisters stopped{};
    // The limit is in microseconds, here 20 ms; the slice thread stops the engine when it is
    // reached.
    EXPECT_EQ(cpu_->run(start, stopped, 20'000), Cpu::End::stopped);
    EXPECT_EQ(stopped.ip, 0x101);
}

TEST_F(CpuTest, PastOneMegabyteTheCpuSeesTheFirst64KibAgain) {
    // Seen from past the megabyte this byte is, for example, FFFFh:0410h: FFFF0h + 0410h =
    // 100400h, which wraps to 00400h. The program's own write must wrap likewise to reach 0410h.
    memory_.bytes()[0x0400] = 0x5A;
    CpuRegisters stopped{};
    run("past_one_megabyte", stopped);
    EXPECT_EQ(stopped.al(), 0x5A);
    EXPECT_EQ(memory_.bytes()[0x0410], 0xA5);
}

TEST_F(CpuTest, CodeTheHostRewroteRunsAsRewrittenOnceForgotten) {
    CpuRegisters stopped{};
    run("al_is_1", stopped);
    EXPECT_EQ(stopped.al(), 1);
    memory_.put(code_segment, 0x101, {0x02});  // the immediate of its mov al: mov al,2
    cpu_->forget_code(code_segment * 16u + 0x101, 1);
    // Not run(), which would copy the program in again and undo the rewrite.
    run_again(stopped);
    EXPECT_EQ(stopped.al(), 2);
}

TEST_F(CpuTest, WatchedCodeIsToldToTheHandlerBeforeItRuns) {
    // Both ends of the range are included, so this watches one byte, the third nop at linear
    // 10102h.
    ASSERT_TRUE(cpu_->watch_code(code_segment * 16u + 0x102, code_segment * 16u + 0x102));
    CpuRegisters stopped{};
    run("three_nops", stopped);
    EXPECT_EQ(handler_.watched, std::vector<uint32_t>{code_segment * 16u + 0x102});
}

TEST_F(CpuTest, CountedInstructionsAreEveryOneRun) {
    cpu_->count_instructions();
    CpuRegisters stopped{};
    run("three_nops", stopped);
    // The three nops and the INT 0FFh that ends the run.
    EXPECT_EQ(cpu_->instructions(), 4u);
}

}  // namespace
}  // namespace platform::emulated
