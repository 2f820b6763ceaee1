// SPDX-License-Identifier: GPL-2.0-or-later
// What the engine does on its own where no reference has a 386's answer:
// faults past 64 KiB, the coprocessor's absence, instructions after the 386,
// the hooks, stopping from another thread, code that rewrites itself, and
// random code kept inside its megabyte.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <chrono>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "cpu_engine/engine.hpp"

namespace cpu_engine {
namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint32_t megabyte = Engine::memory_size;
// Has to be a multiple of the host's page size, because mprotect accepts only page-aligned
// addresses.
constexpr uint32_t page = 4096;

// 1 MiB with a page no access may touch on each side.
class GuardedMemory {
  public:
    // Reserves everything with no access, then opens only the middle. The page before and the page
    // after stay closed, so a stray access there kills the test process instead of reading a
    // neighbour's data.
    GuardedMemory()
        : mapping_(static_cast<uint8_t*>(
              mmap(nullptr, megabyte + 2 * page, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0))) {
        mprotect(mapping_ + page, megabyte, PROT_READ | PROT_WRITE);
    }
    ~GuardedMemory() { munmap(mapping_, megabyte + 2 * page); }
    // The object owns its mapping; a copy would unmap the same range a second time.
    GuardedMemory(const GuardedMemory&) = delete;
    GuardedMemory& operator=(const GuardedMemory&) = delete;
    // Guest address 0 lies one page into the mapping.
    uint8_t* bytes() { return mapping_ + page; }

  private:
    uint8_t* mapping_;
};

// One call of the interrupt hook. eip is what the engine reported during the call: the instruction
// itself for a fault, the one after it for INT.
struct Taken {
    uint8_t number;
    Event event;
    uint32_t eip;
};

// Records interrupts and stops at each; answers IN with `port_value`.
struct Recorder final : Hooks {
    std::vector<Taken> taken;
    std::vector<uint32_t> watched_at;
    std::vector<std::pair<uint16_t, uint32_t>> outputs;
    // Handed back whole whatever width is asked for, so cutting it down to AL or AX is left to the
    // engine.
    uint32_t port_value = 0;
    bool halted_seen = false;
    // When false, the hook returns without delivering anything and the engine carries on, which
    // lets a test run through several interrupts up to its HLT.
    bool stop_at_interrupt = true;
    bool stop_when_watched = false;
    void interrupt(Engine& engine, uint8_t number, Event event) override {
        taken.push_back({number, event, engine.registers().eip});
        if (stop_at_interrupt) engine.stop();
    }
    uint32_t port_in(uint16_t, unsigned) override { return port_value; }
    void port_out(uint16_t port, unsigned, uint32_t value) override {
        outputs.emplace_back(port, value);
    }
    void halted(Engine& engine) override {
        halted_seen = true;
        engine.stop();
    }
    void watched(Engine& engine, uint32_t linear) override {
        watched_at.push_back(linear);
        if (stop_when_watched) engine.stop();
    }
};

class EngineTest : public ::testing::Test {
  protected:
    // Code at 1000h:0100h; DS 2000h, SS 3000h with SP FFF0h.
    Registers put(const Bytes& code) {
        // Linear address 1000h * 16 + 100h = 10100h, the place cs and eip point to below.
        std::memcpy(memory_.bytes() + 0x10100, code.data(), code.size());
        Registers r{};
        r.sreg[cs] = 0x1000;
        r.sreg[ds] = r.sreg[es] = 0x2000;
        r.sreg[ss] = 0x3000;
        r.gpr[esp] = 0xFFF0;
        r.eip = 0x100;
        r.eflags = 0x0202;
        return r;
    }
    // The limit ends a test whose code fails to stop by itself. What hooks_ has recorded is not
    // cleared, so a second run in one test adds to it.
    Registers run(Registers r, uint64_t limit = 1000) {
        engine_.set_registers(r);
        engine_.run(limit);
        return engine_.registers();
    }
    // memory_ and hooks_ must stay declared before engine_, which is built from both and is
    // destroyed before them.
    GuardedMemory memory_;
    Recorder hooks_;
    Engine engine_{memory_.bytes(), hooks_};
};

struct FaultCase {
    // Becomes part of the test's name, so it must be unique and hold only characters GoogleTest
    // accepts.
    const char* name;
    Bytes code;
    // Values loaded before the run; the other registers keep what put() gives them, so BP is 0.
    uint32_t ebx, esp, esi;
    uint8_t vector;
};

// The limit cases go just past FFFFh. A word at FFFFh also needs 10000h; with BP 0, [bp-1] is
// FFFFh in the stack segment; a push at SP 1 would write at FFFFh. The 32-bit jump ends at 106h
// and aims at 10106h. In the cut store, nine prefixes, opcode, ModR/M and address make 13 bytes,
// so two of the four immediate bytes fall beyond fifteen. LMSW BX with BX 1 asks for the PE bit.
const FaultCase fault_cases[] = {
    {"AWordAtOffsetFFFFIsAGeneralFault", {0x8B, 0x07}, 0xFFFF, 0xFFF0, 0, vector::general_fault},
    {"ADwordAtOffsetFFFDIsAGeneralFault",
     {0x66, 0x8B, 0x07},
     0xFFFD,
     0xFFF0,
     0,
     vector::general_fault},
    {"AThirtyTwoBitOffsetPast64KIsAGeneralFault",
     {0x67, 0x8A, 0x03},
     0x10000,
     0xFFF0,
     0,
     vector::general_fault},
    {"ABpWordAtFFFFIsAStackFault", {0x8B, 0x46, 0xFF}, 0, 0xFFF0, 0, vector::stack_fault},
    {"APushAtStackOffsetOneIsAStackFault", {0x50}, 0, 1, 0, vector::stack_fault},
    {"APopAtStackOffsetFFFFIsAStackFault", {0x58}, 0, 0xFFFF, 0, vector::stack_fault},
    {"AStringWordAtFFFFIsAGeneralFault", {0xAD}, 0, 0xFFF0, 0xFFFF, vector::general_fault},
    {"AJumpPastTheSegmentIsAGeneralFault",
     {0x66, 0xE9, 0x00, 0x00, 0x01, 0x00},
     0,
     0xFFF0,
     0,
     vector::general_fault},
    {"AFarJumpToAnOffsetPast64KIsAGeneralFault",
     {0x66, 0xEA, 0x00, 0x00, 0x01, 0x00, 0x00, 0x10},
     0,
     0xFFF0,
     0,
     vector::general_fault},
    // Nine prefixes and an eight-byte store: the operand's last bytes lie
    // past the fifteenth.
    {"AStoreCutAtFifteenBytesIsAGeneralFault",
     {0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0xC7, 0x06, 0x00, 0x00, 0x11, 0x22,
      0x33, 0x44},
     0,
     0xFFF0,
     0,
     vector::general_fault},
    {"AnInstructionOfSixteenBytesIsAGeneralFault",
     {0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66,
      0x90},
     0,
     0xFFF0,
     0,
     vector::general_fault},
    {"EscapeRaisesNoCoprocessor", {0xD9, 0x06, 0x00, 0x00}, 0, 0xFFF0, 0, vector::no_coprocessor},
    {"FwaitRunsWithoutACoprocessor", {0x9B, 0xDB, 0xE3}, 0, 0xFFF0, 0, vector::no_coprocessor},
    {"CpuidIsInvalid", {0x0F, 0xA2}, 0, 0xFFF0, 0, vector::invalid_opcode},
    {"BswapIsInvalid", {0x66, 0x0F, 0xC8}, 0, 0xFFF0, 0, vector::invalid_opcode},
    {"CmpxchgIsInvalid", {0x0F, 0xB1, 0xC8}, 0, 0xFFF0, 0, vector::invalid_opcode},
    {"XaddIsInvalid", {0x0F, 0xC1, 0xC8}, 0, 0xFFF0, 0, vector::invalid_opcode},
    {"RdtscIsInvalid", {0x0F, 0x31}, 0, 0xFFF0, 0, vector::invalid_opcode},
    {"CmovIsInvalid", {0x0F, 0x44, 0xC1}, 0, 0xFFF0, 0, vector::invalid_opcode},
    {"ProtectedModeInstructionsAreInvalid",
     {0x0F, 0x00, 0xC0},
     0,
     0xFFF0,
     0,
     vector::invalid_opcode},
    {"ArplIsInvalid", {0x63, 0xC0}, 0, 0xFFF0, 0, vector::invalid_opcode},
    {"MovToCsIsInvalid", {0x8E, 0xC8}, 0, 0xFFF0, 0, vector::invalid_opcode},
    {"EnteringProtectedModeIsRefused", {0x0F, 0x01, 0xF3}, 1, 0xFFF0, 0, vector::invalid_opcode},
    {"LockBeforeAMoveIsInvalid", {0xF0, 0x89, 0x07}, 0, 0xFFF0, 0, vector::invalid_opcode},
};

class FaultCases : public EngineTest, public ::testing::WithParamInterface<FaultCase> {};

// A fault must look as if the instruction had not begun: IP back at its first byte, prefixes
// included, SP unmoved by a failed push or pop, and AX not loaded.
TEST_P(FaultCases, FaultAtTheInstructionWithTheRegistersAsBefore) {
    const FaultCase& c = GetParam();
    Registers r = put(c.code);
    r.gpr[ebx] = c.ebx;
    r.gpr[esp] = c.esp;
    r.gpr[esi] = c.esi;
    // A marker. Fresh memory is zero, so a load that went through in spite of the fault would
    // change it.
    r.gpr[eax] = 0x1234;
    // The ESC case's FWAIT runs first.
    const Registers after = run(r);
    // The recorder stops at the first interrupt, so there is exactly one; the assertion also
    // guards the indexing below.
    ASSERT_EQ(hooks_.taken.size(), 1u);
    EXPECT_EQ(hooks_.taken[0].number, c.vector);
    EXPECT_EQ(hooks_.taken[0].event, Event::fault);
    // FWAIT (9Bh) takes one byte and completes, so the fault belongs to the escape at 101h.
    const uint32_t expected_ip = c.code[0] == 0x9B ? 0x101 : 0x100;
    EXPECT_EQ(after.eip, expected_ip);
    EXPECT_EQ(after.gpr[esp], c.esp);
    EXPECT_EQ(after.gpr[eax], 0x1234u);
}

INSTANTIATE_TEST_SUITE_P(Engine, FaultCases, ::testing::ValuesIn(fault_cases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(EngineTest, PopfdCannotSetTheFlagsAbove386s) {
    // pushfd; or dword [esp],00240000h (AC, ID); popfd; pushfd; pop eax; pop eax
    const Registers after = run(put({0x66, 0x9C, 0x67, 0x66, 0x81, 0x0C, 0x24, 0x00, 0x00, 0x24,
                                     0x00, 0x66, 0x9D, 0x66, 0x9C, 0x66, 0x58, 0xF4}));
    // Reaching HLT shows that nothing on the way faulted and stopped the run early.
    EXPECT_TRUE(hooks_.halted_seen);
    EXPECT_EQ(after.gpr[eax] & 0x00240000u, 0u);
    // The OR touches only the upper half of the pushed image, so POPFD brings back the starting
    // 0202h whatever flags the OR itself left.
    EXPECT_EQ(after.gpr[eax] & 0xFFFFu, 0x0202u);
}

TEST_F(EngineTest, TheA20WrapServesEveryAccessFromTheFirst64K) {
    // DS FFFFh has base FFFF0h, so offset 20h is 100010h, which wraps to 00010h.
    memory_.bytes()[0x00010] = 0x11;
    memory_.bytes()[0xFFFFF] = 0x22;
    memory_.bytes()[0x00000] = 0x33;
    // mov ax,ffff; mov ds,ax; mov al,[0020h]; mov bx,[000Fh]; mov word [0030h],5566h
    Registers r = put({0xB8, 0xFF, 0xFF, 0x8E, 0xD8, 0xA0, 0x20, 0x00, 0x8B, 0x1E, 0x0F, 0x00, 0xC7,
                       0x06, 0x30, 0x00, 0x66, 0x55, 0xF4});
    const Registers after = run(r);
    EXPECT_EQ(after.gpr[eax] & 0xFF, 0x11u);
    // The word straddles the top: its low byte is at FFFFFh (22h), its high byte at 100000h, which
    // wraps to 0 (33h).
    EXPECT_EQ(after.gpr[ebx] & 0xFFFF, 0x3322u);
    // Offset 30h is 100020h and wraps to 20h; the word 5566h lands low byte first.
    EXPECT_EQ(memory_.bytes()[0x20], 0x66);
    EXPECT_EQ(memory_.bytes()[0x21], 0x55);
}

TEST_F(EngineTest, PortsGoToTheHooks) {
    hooks_.port_value = 0xABCD;
    // in al,60h; mov bl,al; mov dx,3F8h; in ax,dx; out dx,al; out 80h,ax
    const Registers after =
        run(put({0xE4, 0x60, 0x88, 0xC3, 0xBA, 0xF8, 0x03, 0xED, 0xEE, 0xE7, 0x80, 0xF4}));
    // IN AL must keep just the low byte of ABCDh.
    EXPECT_EQ(after.gpr[ebx] & 0xFF, 0xCDu);
    EXPECT_EQ(after.gpr[eax] & 0xFFFF, 0xABCDu);
    ASSERT_EQ(hooks_.outputs.size(), 2u);
    // OUT DX,AL follows an IN that filled AX, so CDh shows that only AL reaches the hook.
    EXPECT_EQ(hooks_.outputs[0], (std::pair<uint16_t, uint32_t>{0x3F8, 0xCD}));
    EXPECT_EQ(hooks_.outputs[1], (std::pair<uint16_t, uint32_t>{0x80, 0xABCD}));
}

TEST_F(EngineTest, SoftwareInterruptsComeWithIpPastThem) {
    hooks_.stop_at_interrupt = false;
    // INT 21h fills 100h and 101h, so its hook sees 102h. The one-byte CCh must arrive as number 3
    // and as a software event too.
    run(put({0xCD, 0x21, 0xCC, 0xF4}));
    ASSERT_EQ(hooks_.taken.size(), 2u);
    EXPECT_EQ(hooks_.taken[0].number, 0x21);
    EXPECT_EQ(hooks_.taken[0].eip, 0x102u);
    EXPECT_EQ(hooks_.taken[1].number, 3);
    EXPECT_EQ(hooks_.taken[1].event, Event::software);
    EXPECT_TRUE(hooks_.halted_seen);
}

TEST_F(EngineTest, DeliverGoesThroughTheVectorTable) {
    // Vector 60h at 1000h:0200h, which sets AL and returns.
    memory_.bytes()[0x180] = 0x00;
    // Entry 60h starts at 60h * 4 = 180h: first the offset 0200h, then the segment 1000h, both low
    // byte first.
    memory_.bytes()[0x181] = 0x02;
    memory_.bytes()[0x182] = 0x00;
    memory_.bytes()[0x183] = 0x10;
    std::memcpy(memory_.bytes() + 0x10200, "\xB0\x2A\xCF", 3);
    // Unlike Recorder, this hook enters the guest's handler, so the test needs an engine of its
    // own over the same memory.
    struct Delivering final : Hooks {
        void interrupt(Engine& engine, uint8_t number, Event) override { engine.deliver(number); }
    } delivering;
    Engine engine(memory_.bytes(), delivering);
    engine.set_registers(put({0xF9, 0xCD, 0x60, 0xF4}));
    engine.run(100);
    const Registers after = engine.registers();
    EXPECT_EQ(after.gpr[eax] & 0xFF, 0x2Au);
    EXPECT_EQ(after.eip, 0x104u);  // past the HLT
    EXPECT_EQ(after.gpr[esp], 0xFFF0u);
    // STC ran before the INT, so carry has to survive being pushed with the flags and popped by
    // IRET. SP back at FFF0h shows that the pushes and pops balance.
    EXPECT_TRUE(after.eflags & flag::carry);
}

TEST_F(EngineTest, CodeThatTheHostRewritesRunsAsWritten) {
    const Registers r = put({0xB0, 0x01, 0xF4});
    EXPECT_EQ(run(r).gpr[eax] & 0xFF, 0x01u);
    // The same engine runs the same address again, so anything it kept from the first run must not
    // hide the new byte.
    memory_.bytes()[0x10101] = 0x07;  // the immediate of mov al,01h
    EXPECT_EQ(run(r).gpr[eax] & 0xFF, 0x07u);
}

TEST_F(EngineTest, AStoreIntoTheNextInstructionIsSeen) {
    // mov byte [cs:106h],40h (inc ax); nop; nop; then 106h: nop -> inc ax; hlt
    const Registers after = run(put({0x2E, 0xC6, 0x06, 0x06, 0x01, 0x40, 0x90, 0xF4}));
    // The store fills 100h to 105h, which makes its target the very next instruction. AX starts at
    // 0 and reaches 1 only if the new 40h runs; a NOP fetched ahead would leave 0.
    EXPECT_EQ(after.gpr[eax] & 0xFFFF, 1u);
}

TEST_F(EngineTest, WatchedCodeIsToldBeforeItRunsAndAStopKeepsItFromRunning) {
    hooks_.stop_when_watched = true;
    engine_.watch(0xF0000, 0xFFFFF);
    // jmp far F000:0123
    const Registers after = run(put({0xEA, 0x23, 0x01, 0x00, 0xF0}));
    ASSERT_EQ(hooks_.watched_at.size(), 1u);
    EXPECT_EQ(hooks_.watched_at[0], 0xF0123u);
    EXPECT_EQ(after.sreg[cs], 0xF000);
    // The target bytes are zero, which decode as a two-byte ADD. Had it run, IP would be 125h.
    EXPECT_EQ(after.eip, 0x123u);
}

TEST_F(EngineTest, StopFromAnotherThreadEndsAnEndlessLoop) {
    // cli; jmp $
    engine_.set_registers(put({0xFA, 0xEB, 0xFE}));
    std::thread stopper([this] {
        // Gives run() time to enter the loop, so that the stop arrives while it is running.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        engine_.stop();
    });
    // No limit is passed, so the other thread's stop is what ends this call.
    const uint64_t ran = engine_.run();
    stopper.join();
    EXPECT_GT(ran, 1000u);
    // The jump at 101h goes to itself, so IP is the same whichever pass the stop meets.
    EXPECT_EQ(engine_.registers().eip, 0x101u);
}

TEST_F(EngineTest, RandomCodeNeverTouchesOutsideItsMegabyte) {
    // Guard pages on both sides: any access outside would end the test.
    hooks_.stop_at_interrupt = false;
    // A fixed seed gives the same bytes and registers each time, so a failure can be repeated.
    std::mt19937 random(386);
    for (uint32_t i = 0; i < megabyte; ++i) memory_.bytes()[i] = static_cast<uint8_t>(random());
    // Memory is filled once, before the rounds, so later rounds also run over what earlier ones
    // wrote.
    for (int round = 0; round < 300; ++round) {
        Registers r{};
        for (auto& g : r.gpr) g = random();
        // Segments F000h to FFFFh put the bases near the top of memory, where large offsets pass
        // the end: FFFFh:FFFFh is 10FFEFh before wrapping.
        for (auto& s : r.sreg) s = static_cast<uint16_t>(0xF000 | random());
        r.eip = random() & 0xFFFF;
        // The mask lets the arithmetic and direction flags vary but keeps the trap and interrupt
        // flags clear; bit 1 is always set on x86.
        r.eflags = (random() & 0x0CD5) | 2;
        engine_.set_registers(r);
        engine_.run(2000);
    }
    SUCCEED();
}

}  // namespace
}  // namespace cpu_engine
