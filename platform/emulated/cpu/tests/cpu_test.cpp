// SPDX-License-Identifier: GPL-2.0-or-later
// The CPU on its own: code in its memory, interrupts and exceptions handed to
// the handler, the registers the handler leaves, the A20 wrap, code the host
// rewrites, and watched code.
#include "platform/emulated/cpu/cpu.hpp"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace platform::emulated {
namespace {

constexpr uint32_t megabyte = 0x100000;
constexpr uint16_t code_segment = 0x1000;

// 1 MiB of page-aligned memory, as the CPU takes it.
class CpuMemory {
  public:
    CpuMemory()
        : bytes_(static_cast<uint8_t*>(mmap(nullptr, megabyte, PROT_READ | PROT_WRITE,
                                            MAP_PRIVATE | MAP_ANONYMOUS, -1, 0))) {}
    ~CpuMemory() { munmap(bytes_, megabyte); }
    CpuMemory(const CpuMemory&) = delete;
    CpuMemory& operator=(const CpuMemory&) = delete;
    uint8_t* bytes() { return bytes_; }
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
    std::function<void(uint8_t, CpuRegisters&)> serve;

    void interrupt(Cpu& cpu, CpuRegisters& registers, uint8_t number) override {
        calls.push_back({number, registers});
        if (serve) serve(number, registers);
        if (number == 0xFF) cpu.stop();
    }
    void watched_code(Cpu&, uint32_t linear) override { watched.push_back(linear); }
    // The faults whose vectors a program took.
    std::vector<uint8_t> taken_faults;
    bool takes_fault(uint8_t number) override {
        return std::find(taken_faults.begin(), taken_faults.end(), number) != taken_faults.end();
    }
};

class CpuTest : public ::testing::Test {
  protected:
    void SetUp() override {
        CpuResult made = Cpu::create(memory_.bytes(), handler_);
        ASSERT_TRUE(made) << made.error();
        cpu_ = std::move(*made);
    }
    // Runs code at 1000h:0100h with the stack below 2000h:0000h.
    Cpu::End run(const std::vector<uint8_t>& code, CpuRegisters& stopped) {
        memory_.put(code_segment, 0x100, code);
        return run_again(stopped);
    }
    // Runs what stands at 1000h:0100h.
    Cpu::End run_again(CpuRegisters& stopped) {
        CpuRegisters start{};
        start.cs = start.ds = start.es = code_segment;
        start.ss = 0x2000;
        start.ip = 0x100;
        start.esp = 0xFFFE;
        start.eflags = 0x0202;
        return cpu_->run(start, stopped);
    }

    CpuMemory memory_;
    Recorder handler_;
    std::unique_ptr<Cpu> cpu_;
};

TEST_F(CpuTest, AnIntInstructionComesToTheHandlerWithTheRegistersAndIpPastIt) {
    CpuRegisters stopped{};
    // mov ax,1234h; mov bx,5678h; int 21h; int 0FFh
    const Cpu::End end = run({0xB8, 0x34, 0x12, 0xBB, 0x78, 0x56, 0xCD, 0x21, 0xCD, 0xFF}, stopped);
    EXPECT_EQ(end, Cpu::End::stopped);
    ASSERT_EQ(handler_.calls.size(), 2u);
    EXPECT_EQ(handler_.calls[0].number, 0x21);
    EXPECT_EQ(handler_.calls[0].registers.ax(), 0x1234);
    EXPECT_EQ(handler_.calls[0].registers.bx(), 0x5678);
    EXPECT_EQ(handler_.calls[0].registers.cs, code_segment);
    EXPECT_EQ(handler_.calls[0].registers.ip, 0x108);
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
    // int 21h; mov bx,ax; sbb cx,cx; int 0FFh
    run({0xCD, 0x21, 0x89, 0xC3, 0x19, 0xC9, 0xCD, 0xFF}, stopped);
    EXPECT_EQ(stopped.bx(), 0xBEEF);
    EXPECT_EQ(stopped.cx(), 0xFFFF);  // the carry was set
}

TEST_F(CpuTest, ADivideByZeroComesAsInterruptZeroWithIpAtTheInstruction) {
    handler_.taken_faults = {0};
    handler_.serve = [](uint8_t number, CpuRegisters& registers) {
        if (number == 0) registers.ip = 0x110;  // on to the INT 0FFh below
    };
    std::vector<uint8_t> code = {0x31, 0xC9, 0xF7, 0xF1};  // xor cx,cx; div cx
    code.resize(0x10, 0x90);
    code.insert(code.end(), {0xCD, 0xFF});
    CpuRegisters stopped{};
    run(code, stopped);
    ASSERT_EQ(handler_.calls.size(), 2u);
    EXPECT_EQ(handler_.calls[0].number, 0x00);
    EXPECT_EQ(handler_.calls[0].registers.ip, 0x102);
}

TEST_F(CpuTest, AnUndefinedOpcodeEndsTheRunAsAnInvalidInstruction) {
    CpuRegisters stopped{};
    const Cpu::End end = run({0x90, 0x0F, 0xFF}, stopped);
    EXPECT_EQ(end, Cpu::End::invalid_instruction);
    EXPECT_EQ(stopped.ip, 0x101);
}

TEST_F(CpuTest, AnUndefinedOpcodeWhoseVectorAProgramTookComesToTheHandler) {
    handler_.taken_faults = {6};
    handler_.serve = [](uint8_t number, CpuRegisters& registers) {
        if (number == 6) registers.ip = 0x103;  // past it, to the INT 0FFh
    };
    CpuRegisters stopped{};
    const Cpu::End end = run({0x0F, 0xFF, 0x90, 0xCD, 0xFF}, stopped);
    EXPECT_EQ(end, Cpu::End::stopped);
    ASSERT_EQ(handler_.calls.size(), 2u);
    EXPECT_EQ(handler_.calls[0].number, 6);
    EXPECT_EQ(handler_.calls[0].registers.ip, 0x100);
}

struct FaultEnd {
    const char* name;
    std::vector<uint8_t> code;
    uint8_t number;
    uint16_t at;  // the faulting instruction's IP
};

const FaultEnd fault_ends[] = {
    // mov bx,0FFFFh; mov ax,[bx]
    {"AWordPastTheSegmentsEndIsAGeneralFault", {0xBB, 0xFF, 0xFF, 0x8B, 0x07}, 13, 0x103},
    // mov sp,1; push ax
    {"APushPastTheStacksEndIsAStackFault", {0xBC, 0x01, 0x00, 0x50}, 12, 0x103},
    // fld st(1): no coprocessor
    {"AnEscapeInstructionIsNoCoprocessor", {0xD9, 0xC1}, 7, 0x100},
    // mov ax,9; bound ax,[cs:0110h] with bounds 0 and 8 there
    {"BoundOutsideTheRangeIsItsFault",
     {0xB8, 0x09, 0x00, 0x2E, 0x62, 0x06, 0x0A, 0x01, 0x00, 0x00, 0x00, 0x00, 0x08, 0x00},
     5,
     0x103},
};

class FaultEnds : public CpuTest, public ::testing::WithParamInterface<FaultEnd> {};

TEST_P(FaultEnds, EndTheRunWithTheFaultAndIpAtTheInstruction) {
    const FaultEnd& c = GetParam();
    CpuRegisters stopped{};
    const Cpu::End end = run(c.code, stopped);
    EXPECT_EQ(end, Cpu::End::fault);
    EXPECT_EQ(cpu_->fault_number(), c.number);
    EXPECT_EQ(stopped.ip, c.at);
}

INSTANTIATE_TEST_SUITE_P(Cpu, FaultEnds, ::testing::ValuesIn(fault_ends),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(CpuTest, ARunEndsAsStoppedWhenItsTimeIsUp) {
    memory_.put(code_segment, 0x100, {0xFA, 0xEB, 0xFE});  // cli; jmp $
    CpuRegisters start{};
    start.cs = start.ds = start.es = code_segment;
    start.ss = 0x2000;
    start.ip = 0x100;
    start.esp = 0xFFFE;
    CpuRegisters stopped{};
    EXPECT_EQ(cpu_->run(start, stopped, 20'000), Cpu::End::stopped);
    EXPECT_EQ(stopped.ip, 0x101);
}

TEST_F(CpuTest, PastOneMegabyteTheCpuSeesTheFirst64KibAgain) {
    memory_.bytes()[0x0400] = 0x5A;
    CpuRegisters stopped{};
    // mov ax,0FFFFh; mov ds,ax; mov al,[0410h]; mov byte [0420h],0A5h; int 0FFh
    run({0xB8, 0xFF, 0xFF, 0x8E, 0xD8, 0xA0, 0x10, 0x04, 0xC6, 0x06, 0x20, 0x04, 0xA5, 0xCD, 0xFF},
        stopped);
    EXPECT_EQ(stopped.al(), 0x5A);
    EXPECT_EQ(memory_.bytes()[0x0410], 0xA5);
}

TEST_F(CpuTest, CodeTheHostRewroteRunsAsRewrittenOnceForgotten) {
    CpuRegisters stopped{};
    run({0xB0, 0x01, 0xCD, 0xFF}, stopped);  // mov al,1; int 0FFh
    EXPECT_EQ(stopped.al(), 1);
    memory_.put(code_segment, 0x101, {0x02});  // mov al,2
    cpu_->forget_code(code_segment * 16u + 0x101, 1);
    run_again(stopped);
    EXPECT_EQ(stopped.al(), 2);
}

TEST_F(CpuTest, WatchedCodeIsToldToTheHandlerBeforeItRuns) {
    ASSERT_TRUE(cpu_->watch_code(code_segment * 16u + 0x102, code_segment * 16u + 0x102));
    CpuRegisters stopped{};
    run({0x90, 0x90, 0x90, 0xCD, 0xFF}, stopped);  // nop x3; int 0FFh
    EXPECT_EQ(handler_.watched, std::vector<uint32_t>{code_segment * 16u + 0x102});
}

TEST_F(CpuTest, CountedInstructionsAreEveryOneRun) {
    cpu_->count_instructions();
    CpuRegisters stopped{};
    run({0x90, 0x90, 0x90, 0xCD, 0xFF}, stopped);
    EXPECT_EQ(cpu_->instructions(), 4u);
}

}  // namespace
}  // namespace platform::emulated
