// SPDX-License-Identifier: GPL-2.0-or-later
#include "oracle.hpp"

#include <setjmp.h>
#include <signal.h>
#include <unicorn/unicorn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

// Unicorn keeps tables of its own past closing, and a CPU that aborted is
// never closed: not this program's leaks.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORLIX_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(QUORLIX_ADDRESS_SANITIZER)
// LeakSanitizer finds this function by its name, hence the C linkage. A leak is dropped when a
// frame of its allocation stack matches the pattern in the string.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libunicorn.so\n";
}
#endif

namespace cpu_engine::testing {

namespace {

constexpr uint32_t megabyte = 0x100000;
// At this many elements UnicornRunner::step() gives up with -6, which known_divergence() turns
// into a reason and not into a difference.
constexpr int longest_stepped_repeat = 4096;
// The highest linear address in real mode is FFFFh * 16 + FFFFh = 10FFEFh, so one more 64 KiB past
// the megabyte covers whatever a segment and an offset can reach.
constexpr uint32_t wrap_size = 0x10000;

// What the tests need to know of an instruction: where its opcode is and
// what it operates on.
struct Decoded {
    bool o32 = false, a32 = false, rep = false, lock = false;
    // Both can be set at once, and their order is not kept; rep above is set by either.
    bool repne = false, repe = false;  // F2h, F3h seen
    bool two_byte = false;
    uint8_t opcode = 0;
    uint8_t modrm = 0;
    // It points into the caller's buffer and lives no longer than that. Without a ModR/M byte it
    // is the byte after the opcode, so for INT it is the interrupt number.
    const uint8_t* after_modrm = nullptr;  // the first byte past ModR/M and its displacement
};

// Segment overrides, operand size (66h), address size (67h), LOCK (F0h) and the two repeats (F2h,
// F3h).
bool is_prefix(uint8_t b) {
    switch (b) {
        case 0x26:
        case 0x2E:
        case 0x36:
        case 0x3E:
        case 0x64:
        case 0x65:
        case 0x66:
        case 0x67:
        case 0xF0:
        case 0xF2:
        case 0xF3:
            return true;
        default:
            return false;
    }
}

bool has_modrm(bool two_byte, uint8_t op) {
    if (two_byte)
        return op < 0x04 || (op >= 0x20 && op <= 0x26) || (op >= 0x90 && op <= 0x9F) ||
               (op >= 0xA3 && op <= 0xAF && op != 0xA8 && op != 0xA9 && op != 0xAA) || op >= 0xB0;
    // In the arithmetic blocks of eight the low three bits decide: 0 to 3 are the forms with a
    // ModR/M byte, 4 and 5 take an immediate. So 01h (ADD) has one and 05h has none.
    if (op < 0x40) return (op & 7) < 4;
    return (op >= 0x62 && op <= 0x63) || op == 0x69 || op == 0x6B || (op >= 0x80 && op <= 0x8F) ||
           (op >= 0xC0 && op <= 0xC1) || (op >= 0xC4 && op <= 0xC7) || (op >= 0xD0 && op <= 0xD3) ||
           (op >= 0xD8 && op <= 0xDF) || op == 0xF6 || op == 0xF7 || op == 0xFE || op == 0xFF;
}

// Reads no immediate, only finds where one would start. At worst that is 15 prefixes, two opcode
// bytes, ModR/M, SIB and four bytes of displacement, 23 in all, so the 32 bytes that the callers
// pass are enough.
Decoded decode(const uint8_t* code) {
    Decoded d;
    int n = 0;
    // The bound keeps a run of nothing but prefix bytes from leading the reads past the end of the
    // buffer.
    while (n < 15 && is_prefix(code[n])) {
        if (code[n] == 0x66) d.o32 = true;
        if (code[n] == 0x67) d.a32 = true;
        if (code[n] == 0xF2 || code[n] == 0xF3) d.rep = true;
        if (code[n] == 0xF2) d.repne = true;
        if (code[n] == 0xF3) d.repe = true;
        if (code[n] == 0xF0) d.lock = true;
        ++n;
    }
    d.opcode = code[n++];
    if (d.opcode == 0x0F) {
        d.two_byte = true;
        d.opcode = code[n++];
    }
    if (!has_modrm(d.two_byte, d.opcode)) {
        d.after_modrm = code + n;
        return d;
    }
    d.modrm = code[n++];
    const unsigned mod = d.modrm >> 6, rm = d.modrm & 7;
    if (mod != 3) {
        if (d.a32) {
            if (rm == 4) {
                const uint8_t sib = code[n++];
                // With mod 0, a SIB base of 5 means no base register but a 32-bit displacement. In
                // 67 8B 04 25 the SIB byte is 25h, its low bits are 5, and after_modrm ends up at
                // byte 8.
                if ((sib & 7) == 5 && mod == 0) n += 4;
            }
            if (rm == 5 && mod == 0) n += 4;
            n += mod == 1 ? 1 : mod == 2 ? 4 : 0;
        } else {
            // With 16-bit addressing, mod 0 and rm 6 is a plain 16-bit address in place of [BP].
            // For C7 06 34 12 78 56 this skips 34 12 and after_modrm points at 78, the immediate.
            if (rm == 6 && mod == 0) n += 2;
            n += mod == 1 ? 1 : mod == 2 ? 2 : 0;
        }
    }
    d.after_modrm = code + n;
    return d;
}

constexpr uint32_t cf = flag::carry, pf = flag::parity, af = flag::adjust, zf = flag::zero,
                   sf = flag::sign, of = flag::overflow;

// Here op is the reg field of the shift group: 0 and 1 are ROL and ROR, 2 and 3 RCL and RCR, 4 and
// up the shifts. The count is taken modulo 32 first, as the 386 does: SHL by 33 is a shift by 1,
// which leaves just AF undefined, and a count of 0 touches no flag.
uint32_t shift_undefined(unsigned op, unsigned count, unsigned width) {
    count &= 31;
    if (count == 0) return 0;
    uint32_t undefined = count != 1 ? of : 0;
    if (op >= 4) undefined |= af;
    // A rotate by a whole multiple of the width moves no bit.
    if (op < 2 && count % width == 0) undefined |= cf | of;
    // RCL and RCR turn through the carry, a ring of width + 1 bits, so a byte comes back to where
    // it was after 9, 18 or 27 and a word after 17.
    if ((op == 2 || op == 3) && count % (width + 1) == 0) undefined |= cf | of;
    return undefined;
}

}  // namespace

// The result is a mask that run_steps() clears from the flags of both sides before it compares
// them. The registers from before the instruction are needed because the count of a shift may be
// in CL, which the instruction itself can overwrite.
uint32_t undefined_flags(const uint8_t* code, const Registers& before) {
    const Decoded d = decode(code);
    const unsigned reg = (d.modrm >> 3) & 7;
    const unsigned width = d.o32 ? 32 : 16;
    const unsigned cl = before.gpr[ecx] & 0xFF;
    if (d.two_byte) {
        switch (d.opcode) {
            // IMUL with two operands defines CF and OF alone, as do the other multiplications
            // below.
            case 0xAF:
                return sf | zf | af | pf;
            // The bit tests (BT, BTS, BTR, BTC) define CF alone.
            case 0xA3:
            case 0xAB:
            case 0xB3:
            case 0xBB:
            case 0xBA:
                return of | sf | zf | af | pf;
            // BSF and BSR define ZF alone.
            case 0xBC:
            case 0xBD:
                return cf | of | sf | af | pf;
            case 0xA4:
            case 0xAC:
            case 0xA5:
            case 0xAD: {
                // The odd opcodes of SHLD and SHRD take their count from CL, the even ones from
                // the immediate byte.
                const unsigned count = (d.opcode & 1 ? cl : *d.after_modrm) & 31;
                if (count == 0) return 0;
                // Such a count leaves the result undefined as well as the flags, so
                // known_divergence() also ends the run on it.
                if (width == 16 && count > 16) return cf | of | sf | zf | af | pf;
                return af | (count != 1 ? of : 0);
            }
            default:
                return 0;
        }
    }
    switch (d.opcode) {
        case 0x08:
        case 0x09:
        case 0x0A:
        case 0x0B:
        case 0x0C:
        case 0x0D:
        case 0x20:
        case 0x21:
        case 0x22:
        case 0x23:
        case 0x24:
        case 0x25:
        case 0x30:
        case 0x31:
        case 0x32:
        case 0x33:
        case 0x34:
        case 0x35:
        case 0x84:
        case 0x85:
        case 0xA8:
        case 0xA9:
            return af;
        case 0x80:
        case 0x81:
        case 0x82:
        case 0x83:
            // Of this group just OR (1), AND (4) and XOR (6) leave AF undefined; the additions,
            // subtractions and CMP define every flag.
            return reg == 1 || reg == 4 || reg == 6 ? af : 0;
        case 0x69:
        case 0x6B:
            return sf | zf | af | pf;
        case 0xF6:
        case 0xF7:
            // By the reg field: 0 and 1 are TEST, 4 and 5 MUL and IMUL, 6 and 7 DIV and IDIV,
            // which leave all six flags undefined. NOT and NEG (2 and 3) fall through to 0.
            if (reg < 2) return af;
            if (reg == 4 || reg == 5) return sf | zf | af | pf;
            if (reg >= 6) return cf | pf | af | zf | sf | of;
            return 0;
        case 0xC0:
        case 0xC1:
        case 0xD0:
        case 0xD1:
        case 0xD2:
        case 0xD3: {
            const unsigned w = d.opcode & 1 ? width : 8;
            // C0h and C1h shift by an immediate, D0h and D1h by one, D2h and D3h by CL. For C1 E0
            // 04 that is the 4 after the ModR/M byte, with reg 4 (SHL) and, having no 66h, a width
            // of 16.
            const unsigned count = d.opcode <= 0xC1 ? *d.after_modrm : d.opcode <= 0xD1 ? 1 : cl;
            return shift_undefined(reg, count, w);
        }
        case 0x27:
        case 0x2F:
            return of;
        case 0x37:
        case 0x3F:
            return of | sf | zf | pf;
        case 0xD4:
        case 0xD5:
            return of | af | cf;
        default:
            return 0;
    }
}

// The first reason that fits is returned, and any text at all ends the run as agreed, so a
// condition that is too wide hides real differences. The negative outcomes -2, -4 and -6 of
// UnicornRunner::step() each have a reason here; -3 has none of its own and is reported as a
// difference unless another reason fits.
std::string known_divergence(const uint8_t* code, const Registers& before, const Outcome& engine,
                             const Outcome& unicorn) {
    const Decoded d = decode(code);
    if (engine.fault &&
        (engine.interrupt == vector::general_fault || engine.interrupt == vector::stack_fault) &&
        unicorn.interrupt != engine.interrupt)
        return "QEMU checks no segment limit in real mode; a 386 faults on an offset past 64 KiB";
    if (!d.two_byte && d.opcode == 0xF4 && (before.eflags & flag::trap))
        return "HLT with TF set: the 386 traps after it, Unicorn ends its run at the HLT";
    if (!d.two_byte && d.opcode == 0xCD && d.after_modrm[0] == vector::invalid_opcode)
        return "INT 6 as an instruction: Unicorn takes it for #UD and gives the IP before it";
    {
        const uint32_t sp = before.gpr[esp] & 0xFFFF;
        const uint8_t op = d.opcode;
        // Far returns, IRET, PUSHA, POPA, ENTER and far calls, direct or through memory (FFh /3).
        // The margin of 30h bytes on either side of the wrap is more than the 20h bytes that PUSHA
        // moves with 32-bit operands.
        const bool several =
            !d.two_byte && (op == 0xCA || op == 0xCB || op == 0xCF || op == 0x60 || op == 0x61 ||
                            op == 0x9A || op == 0xC8 || (op == 0xFF && ((d.modrm >> 3) & 7) == 3));
        if (several && (sp < 0x30 || sp > 0xFFD0))
            return "several stack words across SP's wrap between FFFFh and 0: QEMU takes the "
                   "later ones from past the segment's end";
    }
    if (!d.two_byte && d.repne && d.repe &&
        (d.opcode == 0xA6 || d.opcode == 0xA7 || d.opcode == 0xAE || d.opcode == 0xAF))
        return "CMPS or SCAS after both F2h and F3h: the 386 repeats as the last of them says, "
               "QEMU as REPNE whatever their order";
    if (unicorn.interrupt == -2)
        return "Unicorn ended with an error of its own: an access (or a fetch ahead) past the "
               "64 KiB it maps above 1 MiB";
    if (unicorn.interrupt == -6) return "a repeat of more elements than Unicorn is stepped through";
    if (unicorn.interrupt == -4)
        return "Unicorn gave up on this code (its code generator aborted, or its IDIV helper "
               "divided -2^63 by -1 on the host)";
    if (d.lock && engine.interrupt == vector::invalid_opcode &&
        unicorn.interrupt != engine.interrupt)
        return "LOCK before an instruction that a 386 refuses it for (#UD), which QEMU runs";
    if (d.two_byte) {
        const uint8_t op = d.opcode;
        if (op == 0x01 || op == 0x06 || (op >= 0x20 && op <= 0x26))
            return "control and table registers: QEMU's are not a 386's (it has no EM, and "
                   "other values after reset)";
        if (engine.interrupt == vector::invalid_opcode && unicorn.interrupt != engine.interrupt)
            return "an instruction that came after the 386 (QEMU's CPU has it)";
        if ((op == 0xA5 || op == 0xAD || op == 0xA4 || op == 0xAC) && !d.o32) {
            const unsigned count = (op & 1 ? before.gpr[ecx] : *d.after_modrm) & 31;
            if (count > 16) return "a 16-bit SHLD or SHRD by more than 16: undefined on a 386";
        }
    }
    if (!d.two_byte && d.opcode >= 0xD8 && d.opcode <= 0xDF &&
        unicorn.interrupt != engine.interrupt)
        return "ESC: QEMU runs the instruction on a coprocessor of its own, whatever CR0.EM says";
    if (!d.two_byte && (d.opcode == 0xF6 || d.opcode == 0xF7) && ((d.modrm >> 3) & 7) == 1 &&
        unicorn.interrupt == vector::invalid_opcode)
        return "F6h/F7h /1: the 386's second encoding of TEST, invalid to this QEMU";
    if (!d.two_byte && (d.opcode == 0xC6 || d.opcode == 0xC7) && ((d.modrm >> 3) & 7) != 0 &&
        unicorn.interrupt == vector::invalid_opcode)
        return "C6h/C7h with a reg field other than 0: the 386 does not look at it, this QEMU "
               "refuses the memory forms";
    if (!d.two_byte && d.opcode == 0xF1 && unicorn.interrupt == vector::invalid_opcode)
        return "F1h: the 386's INT1 (its in-circuit emulator breakpoint), invalid to this QEMU";
    if (d.opcode == 0x27 && !d.two_byte) {
        // The two tests part when adding 6 wraps the byte, for AL from FAh to FFh. With FAh the
        // sum is 00h: FAh is above 99h, but 00h is not above 9Fh.
        const uint8_t al = static_cast<uint8_t>(before.gpr[eax]);
        const bool adjust = (al & 0xF) > 9 || (before.eflags & flag::adjust);
        const uint8_t added = static_cast<uint8_t>(adjust ? al + 6 : al);
        if ((al > 0x99) != (added > 0x9F))
            return "QEMU's DAA tests AL after adding 6 against 9Fh, the 386 the AL it was given "
                   "against 99h";
    }
    return "";
}

// --- memory and the engine ---------------------------------------------------

Memory::Memory() : bytes(static_cast<uint8_t*>(std::aligned_alloc(4096, megabyte))) {
    // aligned_alloc leaves the bytes as they come, and the two memories have to start out equal or
    // the first comparison would fail on bytes that no instruction wrote.
    std::memset(bytes, 0, megabyte);
}

Memory::~Memory() {
    std::free(bytes);
}

// The engine works straight on memory_.bytes, so memory_ has to stay declared before engine_ in
// the class: members are built in that order and destroyed in the reverse.
EngineRunner::EngineRunner() : engine_(memory_.bytes, *this) {}

// The interrupt is noted and the engine stopped, with no delivery through the vector table here.
// on_interrupt() does the same for Unicorn, so the two can be compared at the same point.
void EngineRunner::interrupt(Engine& engine, uint8_t number, Event event) {
    taken_.interrupt = number;
    taken_.fault = event == Event::fault;
    engine.stop();
}

Outcome EngineRunner::step(const Registers& from) {
    // Cleared first, since interrupt() fills it only when something is raised; otherwise the
    // interrupt of an earlier step would be reported again.
    taken_ = Outcome{};
    engine_.set_registers(from);
    engine_.run(1);
    Outcome out = taken_;
    out.registers = engine_.registers();
    return out;
}

// --- Unicorn -----------------------------------------------------------------

struct UnicornRunner::Library {
    uc_engine* uc = nullptr;
    // The vector that on_interrupt() saw, or -1. The hook holds a pointer to this struct, which
    // therefore has to stay where it is while the CPU is replaced by open().
    int taken = -1;
};

namespace {

// The order is that of Registers::gpr, and segment_ids follows Registers::sreg; the loops that
// copy registers go by index alone.
constexpr int register_ids[] = {UC_X86_REG_EAX, UC_X86_REG_ECX, UC_X86_REG_EDX, UC_X86_REG_EBX,
                                UC_X86_REG_ESP, UC_X86_REG_EBP, UC_X86_REG_ESI, UC_X86_REG_EDI};
constexpr int segment_ids[] = {UC_X86_REG_ES, UC_X86_REG_CS, UC_X86_REG_SS,
                               UC_X86_REG_DS, UC_X86_REG_FS, UC_X86_REG_GS};

void check(uc_err result, const char* what) {
    if (result != UC_ERR_OK)
        throw std::runtime_error(std::string(what) + ": " + uc_strerror(result));
}

void on_interrupt(uc_engine* uc, uint32_t number, void* user) {
    auto* library = static_cast<UnicornRunner::Library*>(user);
    library->taken = static_cast<int>(number);
    uc_emu_stop(uc);
}

// Where an abort inside Unicorn's code generator, or a host division fault
// in its helpers (IDIV of -2^63 by -1), goes: back into step().
sigjmp_buf* abort_landing = nullptr;

extern "C" void on_abort(int) {
    // Once a SIGABRT handler returns, abort() ends the process, so jumping out is the one way to
    // go on with the test.
    if (abort_landing != nullptr) siglongjmp(*abort_landing, 1);
}

// Runs one instruction (or, with `until`, up to that address); false when
// Unicorn aborted or faulted.
bool start_one(uc_engine* uc, uint64_t begin, uc_err& result, uint64_t until = 0) {
    struct sigaction landing {};
    struct sigaction previous_abort {};
    struct sigaction previous_fpe {};
    landing.sa_handler = on_abort;
    sigemptyset(&landing.sa_mask);
    sigaction(SIGABRT, &landing, &previous_abort);
    sigaction(SIGFPE, &landing, &previous_fpe);
    // Runs on both ways out. The jump buffer is a local of this function, so the pointer to it
    // must be gone before the return, and an abort anywhere else has to end the program as usual.
    const auto restore = [&] {
        abort_landing = nullptr;
        sigaction(SIGABRT, &previous_abort, nullptr);
        sigaction(SIGFPE, &previous_fpe, nullptr);
    };
    sigjmp_buf jump;
    // The 1 saves the signal mask too. The signal is blocked while its handler runs, and a jump
    // that did not restore the mask would leave it blocked for the next abort.
    if (sigsetjmp(jump, 1) != 0) {
        restore();
        return false;
    }
    abort_landing = &jump;
    // 200000h lies past all mapped memory, so here the count of one ends the run. As 0 stands for
    // no target, linear address 0 cannot be one.
    result = until == 0 ? uc_emu_start(uc, begin, 0x200000, 0, 1)
                        : uc_emu_start(uc, begin, until, 0, 64);
    restore();
    return true;
}

bool start_until(uc_engine* uc, uint64_t begin, uint64_t until, uc_err& result) {
    return start_one(uc, begin, result, until);
}

void write_registers(uc_engine* uc, const Registers& r) {
    for (int i = 0; i < 6; ++i) {
        uint64_t value = r.sreg[i];
        check(uc_reg_write(uc, segment_ids[i], &value), "segment");
    }
    for (int i = 0; i < 8; ++i) {
        uint64_t value = r.gpr[i];
        check(uc_reg_write(uc, register_ids[i], &value), "register");
    }
    uint64_t value = r.eflags;
    check(uc_reg_write(uc, UC_X86_REG_EFLAGS, &value), "flags");
    value = r.eip;
    check(uc_reg_write(uc, UC_X86_REG_EIP, &value), "eip");
}

Registers read_registers(uc_engine* uc) {
    Registers r{};
    for (int i = 0; i < 6; ++i) {
        // Zeroed first because Unicorn writes just the width of the register, 16 bits for a
        // segment, and would leave the rest of the variable unset.
        uint64_t value = 0;
        uc_reg_read(uc, segment_ids[i], &value);
        r.sreg[i] = static_cast<uint16_t>(value);
    }
    for (int i = 0; i < 8; ++i) {
        uint64_t value = 0;
        uc_reg_read(uc, register_ids[i], &value);
        r.gpr[i] = static_cast<uint32_t>(value);
    }
    uint64_t value = 0;
    uc_reg_read(uc, UC_X86_REG_EFLAGS, &value);
    r.eflags = static_cast<uint32_t>(value);
    value = 0;
    uc_reg_read(uc, UC_X86_REG_EIP, &value);
    r.eip = static_cast<uint32_t>(value);
    return r;
}

}  // namespace

UnicornRunner::UnicornRunner() : uc_(std::make_unique<Library>()) {
    open();
}

// Also called to replace a CPU that aborted or took an exception. The new one maps the same
// memory_.bytes, so guest memory survives; the registers do not, and step() writes them all anew
// when it starts.
void UnicornRunner::open() {
    check(uc_open(UC_ARCH_X86, UC_MODE_16, &uc_->uc), "open");
    check(uc_mem_map_ptr(uc_->uc, 0, megabyte, UC_PROT_ALL, memory_.bytes), "map");
    // The same host bytes a second time, which gives the A20 wrap: FFFFh:0010h is linear 100000h
    // and reads byte 0.
    check(uc_mem_map_ptr(uc_->uc, megabyte, wrap_size, UC_PROT_ALL, memory_.bytes), "map wrap");
    uc_hook hook = 0;
    // A begin (1) above the end (0) makes the hook hold for every address.
    check(uc_hook_add(uc_->uc, &hook, UC_HOOK_INTR, reinterpret_cast<void*>(&on_interrupt),
                      uc_.get(), 1, 0),
          "hook");
    // No coprocessor, as the engine.
    uint64_t cr0 = 0x4;
    check(uc_reg_write(uc_->uc, UC_X86_REG_CR0, &cr0), "cr0");
}

UnicornRunner::~UnicornRunner() {
    // This runs before the members are destroyed, so Unicorn lets go of the mapped bytes before
    // memory_ frees them.
    uc_close(uc_->uc);
}

void UnicornRunner::forget_code() {
    // The range takes in the wrapped 64 KiB as well, since code run from there is cached under its
    // address above 1 MiB.
    uc_ctl_remove_cache(uc_->uc, 0, megabyte + wrap_size);
}

// In the result, interrupt is the vector raised or -1 for none. Below that are states of the
// reference itself: -2 an error from Unicorn, -3 a stop before the instruction, -4 an abort, -6 a
// repeat too long to step through. With until at 0 there is no second try for an instruction that
// made no progress.
Outcome UnicornRunner::step(const Registers& from, uint64_t until) {
    uc_engine* uc = uc_->uc;
    write_registers(uc, from);
    uint8_t code[32];
    for (uint32_t k = 0; k < sizeof code; ++k)
        code[k] = memory_.bytes[(from.sreg[cs] * 16u + from.eip + k) % megabyte];
    const Decoded d = decode(code);
    // INS and OUTS (6Ch to 6Fh), then MOVS, CMPS, STOS, LODS and SCAS; A8h and A9h in the midst of
    // them are TEST.
    const bool string_op =
        !d.two_byte &&
        ((d.opcode >= 0x6C && d.opcode <= 0x6F) ||
         (d.opcode >= 0xA4 && d.opcode <= 0xAF && d.opcode != 0xA8 && d.opcode != 0xA9));
    Outcome out;
    // Each step of a repeated string instruction is one element: the
    // steps go on until it is done, as the engine's one step does, up to a
    // bound (each costs Unicorn a run).
    bool retried = false;
    for (int element = 0;; ++element) {
        if (element == longest_stepped_repeat) {
            out.interrupt = -6;
            return out;
        }
        uc_->taken = -1;
        // Read back from Unicorn and not taken from the argument, because from the second element
        // on the state is what the previous one left.
        Registers now = read_registers(uc);
        const uint64_t begin = now.sreg[cs] * 16u + now.eip;
        uc_err result = UC_ERR_OK;
        if (!start_one(uc, begin, result)) {
            // The broken CPU is left as it is; closing it could fail too.
            open();
            out.interrupt = -4;
            return out;
        }
        out.registers = read_registers(uc);
        out.interrupt = uc_->taken;
        // Unicorn returns an undecodable instruction as an error and not through the hook. It
        // becomes the #UD that the engine raises, with the registers from before, as a fault
        // leaves them.
        if (result == UC_ERR_INSN_INVALID) {
            out.interrupt = vector::invalid_opcode;
            out.fault = true;
            out.registers = now;
            return out;
        }
        if (result != UC_ERR_OK) {
            out.interrupt = -2;
            return out;
        }
        // Stopped by its count, Unicorn's 16-bit mode reports IP as
        // CS * 16 + IP; a HLT or an interrupt (whose hook stops it) stops it
        // before that.
        // A store into the page of the instruction makes QEMU translate it
        // again and begin it anew, which its count of one does not reach:
        // once more, from where it stood.
        const uint32_t base_now = now.sreg[cs] * 16u;
        // IP may come back as an offset or in linear form, and both count as standing still: with
        // CS 0100h and IP 0 that is 0 or 1000h.
        const bool no_progress =
            uc_->taken < 0 && out.registers.sreg[cs] == now.sreg[cs] &&
            (out.registers.eip == now.eip || out.registers.eip == now.eip + base_now);
        Registers compared = out.registers;
        compared.eip = now.eip;
        const bool unchanged = std::memcmp(&compared, &now, sizeof now) == 0;
        // If until equals begin, the engine too ended where it started, as a jump to itself does,
        // and there is nothing to catch up on. A HLT stays where it is by its nature.
        if (no_progress && unchanged && !retried && until != 0 && until != begin &&
            !(d.opcode == 0xF4 && !d.two_byte)) {
            // Once more to where the engine went, by address rather than by
            // a count of one (and at most 64 instructions).
            retried = true;
            write_registers(uc, now);
            uc_->taken = -1;
            if (!start_until(uc, begin, until, result)) {
                open();
                out.interrupt = -4;
                return out;
            }
            out.registers = read_registers(uc);
            out.interrupt = uc_->taken;
            if (result != UC_ERR_OK) out.interrupt = -2;
            const uint32_t base_after = out.registers.sreg[cs] * 16u;
            // Turns a linear IP into an offset: with CS 1000h, 10005h becomes 5. If IP is below
            // the base, the unsigned difference wraps to a large number and the test leaves IP
            // alone.
            if (out.registers.eip > 0xFFFF && out.registers.eip - base_after <= 0xFFFF)
                out.registers.eip -= base_after;
            return out;
        }
        // An instruction that ran has a linear IP here, so a plain offset equal to the old one
        // means that it did not run. With CS 0 the two forms are the same and the test could not
        // tell this from a jump to itself.
        if (out.registers.eip == now.eip && out.registers.sreg[cs] == now.sreg[cs] &&
            uc_->taken < 0 && now.sreg[cs] != 0) {
            // Stopped before the instruction, as it does at one it cannot
            // decode without raising #UD.
            out.interrupt = -3;
            return out;
        }
        const uint32_t segment_base = out.registers.sreg[cs] * 16u;
        const bool linear_ip = out.registers.eip > 0xFFFF && out.registers.eip >= segment_base &&
                               out.registers.eip - segment_base <= 0xFFFF;
        if ((!(d.opcode == 0xF4 && !d.two_byte) && uc_->taken < 0) ||
            (uc_->taken >= 0 && linear_ip)) {
            // A NOP at 0100h:0000h comes back with IP 1001h, and less the base of 1000h that is 1.
            // Unicorn gets the corrected value too, or the next element would start from the wrong
            // address.
            out.registers.eip -= segment_base;
            write_registers(uc, out.registers);
        }
        const bool same_place =
            out.registers.eip == from.eip && out.registers.sreg[cs] == from.sreg[cs];
        // An unfinished repeat leaves CS:IP on the instruction, so the loop goes on until IP moves
        // past it or something is raised. Anything else is done after one round.
        if (!(d.rep && string_op && same_place && out.interrupt < 0)) break;
    }
    // QEMU keeps an exception that a hook took as pending, and would make
    // the next one a double fault: a fresh CPU after each.
    if (out.interrupt >= 0 && !(!d.two_byte && (d.opcode == 0xCD || d.opcode == 0xCC))) {
        uc_close(uc);
        open();
    }
    return out;
}

// --- the comparison ----------------------------------------------------------

std::string describe(const Registers& r) {
    // The line comes to about 180 characters; snprintf would cut a longer one short.
    char text[256];
    std::snprintf(text, sizeof text,
                  "EAX=%08X ECX=%08X EDX=%08X EBX=%08X ESP=%08X EBP=%08X ESI=%08X EDI=%08X "
                  "EIP=%08X FL=%08X ES=%04X CS=%04X SS=%04X DS=%04X FS=%04X GS=%04X",
                  r.gpr[0], r.gpr[1], r.gpr[2], r.gpr[3], r.gpr[4], r.gpr[5], r.gpr[6], r.gpr[7],
                  r.eip, r.eflags, r.sreg[0], r.sreg[1], r.sreg[2], r.sreg[3], r.sreg[4],
                  r.sreg[5]);
    return text;
}

void Differential::load(uint32_t linear, const std::vector<uint8_t>& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Addresses wrap at 1 MiB as the CPU's do: loading at 10FFF0h writes from FFF0h on.
        engine.memory()[(linear + i) % megabyte] = bytes[i];
        unicorn.memory()[(linear + i) % megabyte] = bytes[i];
    }
    unicorn.forget_code();
}

// The source has to hold the whole 1 MiB, as all of it is copied to both sides.
void Differential::fill(const uint8_t* bytes) {
    std::memcpy(engine.memory(), bytes, megabyte);
    std::memcpy(unicorn.memory(), bytes, megabyte);
    unicorn.forget_code();
}

namespace {

std::string hex_bytes(const uint8_t* p, int n) {
    std::string out;
    char b[4];
    for (int i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, "%02X ", p[i]);
        out += b;
    }
    return out;
}

}  // namespace

std::string Differential::memory_difference() {
    if (std::memcmp(engine.memory(), unicorn.memory(), megabyte) == 0) return "";
    // The search needs no bound, since memcmp has just found that some byte differs. The lowest
    // such address is the one reported.
    uint32_t first = 0;
    while (engine.memory()[first] == unicorn.memory()[first]) ++first;
    char where[96];
    std::snprintf(where, sizeof where, "  memory differs at %05X: engine %02X, unicorn %02X", first,
                  engine.memory()[first], unicorn.memory()[first]);
    return where;
}

std::string Differential::run(Registers start, int steps, std::string* note) {
    const std::string difference = run_steps(start, steps, note);
    if (!difference.empty()) return difference;
    // Needed when memory_each_step is off. After a known divergence it finds nothing, because
    // run_steps() has by then copied the engine's memory over Unicorn's.
    const std::string memory = memory_difference();
    return memory.empty() ? "" : "after the run\n" + memory;
}

std::string Differential::run_steps(Registers start, int steps, std::string* note) {
    Registers state = start;
    for (int i = 0; i < steps; ++i) {
        // Longer than any instruction with its prefixes, for decode().
        uint8_t bytes[32];
        // Taken before either side runs, because the instruction may overwrite itself; the check
        // for rewritten code further down compares against this copy.
        for (uint32_t k = 0; k < sizeof bytes; ++k)
            bytes[k] = engine.memory()[(state.sreg[cs] * 16u + state.eip + k) % megabyte];
        // The engine goes first, since where it ends is the address that Unicorn may have to run
        // on to. If it raised an interrupt there is no such address, and 0 is passed.
        const Outcome mine = engine.step(state);
        const Outcome theirs = unicorn.step(
            state,
            mine.interrupt < 0 ? uint64_t{mine.registers.sreg[cs]} * 16u + mine.registers.eip : 0);
        const std::string at = "step " + std::to_string(i) + " at " + hex_bytes(bytes, 8) +
                               "\n  from " + describe(state) + "\n";
        std::string reason = known_divergence(bytes, state, mine, theirs);
        const uint32_t here = state.sreg[cs] * 16u + state.eip;
        bool rewritten = false;
        // Sixteen bytes cover the longest instruction, which is 15.
        for (int k = 0; k < 16; ++k)
            rewritten = rewritten || engine.memory()[(here + k) % megabyte] != bytes[k];
        const bool stood_still =
            theirs.registers.eip == state.eip && theirs.registers.sreg[cs] == state.sreg[cs];
        if (reason.empty() && rewritten && stood_still && theirs.interrupt < 0)
            reason =
                "an instruction wrote over its own bytes: Unicorn, run one instruction at a "
                "time, starts it again, a 386 finishes it";
        if (reason.empty() && rewritten && decode(bytes).rep)
            reason =
                "a repeated string instruction wrote over its own bytes: QEMU translates "
                "them again in the middle of it, a 386 goes on with what it decoded";
        if (!reason.empty()) {
            if (note != nullptr) *note = reason;
            // Unicorn's memory is the engine's again for the next run.
            std::memcpy(unicorn.memory(), engine.memory(), megabyte);
            unicorn.forget_code();
            return "";
        }
        // QEMU keeps AC and ID, which a 386 does not have; each step starts
        // both from the engine's flags, so they never reach later steps.
        const uint32_t compared = ~undefined_flags(bytes, state) & 0x7FD7u;
        Registers a = mine.registers;
        Registers b = theirs.registers;
        a.eflags &= compared;
        b.eflags &= compared;
        if (mine.interrupt != theirs.interrupt)
            return at + "  interrupt: engine " + std::to_string(mine.interrupt) + ", unicorn " +
                   std::to_string(theirs.interrupt) + "\n  engine  " + describe(a) +
                   "\n  unicorn " + describe(b);
        if (std::memcmp(&a, &b, sizeof a) != 0)
            return at + "  engine  " + describe(a) + "\n  unicorn " + describe(b);
        if (memory_each_step) {
            const std::string memory = memory_difference();
            if (!memory.empty()) return at + memory;
        }
        // Going on from the engine's state: its flags are the 386's.
        state = mine.registers;
        // A fault leaves EIP on the instruction, which would just raise it again. After an INT the
        // run goes on, as neither side delivered it.
        if (mine.fault || bytes[0] == 0xF4) return "";
    }
    return "";
}

}  // namespace cpu_engine::testing
