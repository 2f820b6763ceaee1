// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/emulated/cpu/cpu.hpp"

#include <setjmp.h>
#include <signal.h>
#include <sys/prctl.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "unicorn_library.hpp"

// The CPU library keeps a small table of its own past closing (its code
// generator's page bitmap): not ours to free, so not reported as our leak.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORLIX_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(QUORLIX_ADDRESS_SANITIZER)
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libunicorn.so\n";
}
#endif

namespace platform::emulated {

namespace {

constexpr uint32_t first_megabyte = 0x100000;
constexpr uint32_t wrapped = Cpu::address_space - first_megabyte;
// Never reached: real-mode code cannot address it.
constexpr uint64_t no_end = 0x200000;

constexpr int register_ids[] = {UC_X86_REG_EAX,    UC_X86_REG_EBX, UC_X86_REG_ECX, UC_X86_REG_EDX,
                                UC_X86_REG_ESI,    UC_X86_REG_EDI, UC_X86_REG_EBP, UC_X86_REG_ESP,
                                UC_X86_REG_EFLAGS, UC_X86_REG_IP,  UC_X86_REG_CS,  UC_X86_REG_DS,
                                UC_X86_REG_ES,     UC_X86_REG_SS,  UC_X86_REG_FS,  UC_X86_REG_GS};
constexpr int register_count = sizeof register_ids / sizeof register_ids[0];

// Where an abort inside the CPU library goes: back into Cpu::run.
sigjmp_buf* abort_landing = nullptr;

extern "C" void on_library_abort(int) {
    if (abort_landing != nullptr) siglongjmp(*abort_landing, 1);
}

// Pointers to each field, in the order of register_ids.
void register_pointers(CpuRegisters& r, void* (&pointers)[register_count]) {
    void* fields[register_count] = {&r.eax, &r.ebx, &r.ecx,    &r.edx, &r.esi, &r.edi,
                                    &r.ebp, &r.esp, &r.eflags, &r.ip,  &r.cs,  &r.ds,
                                    &r.es,  &r.ss,  &r.fs,     &r.gs};
    for (int i = 0; i < register_count; ++i) pointers[i] = fields[i];
}

// The library asks for huge pages for its code buffer and writes the start
// of that buffer while it maps the memory: the kernel would clear 2 MiB for
// a few KiB of code, up to a quarter of a short program's run. While the engine
// is made, this process takes no huge pages, so that buffer is filled a page
// at a time from then on; the setting is put back right after.
class NoHugePages {
  public:
    NoHugePages() : previous_(prctl(PR_GET_THP_DISABLE, 0, 0, 0, 0)) {
        if (previous_ == 0) prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0);
    }
    ~NoHugePages() {
        if (previous_ == 0) prctl(PR_SET_THP_DISABLE, 0, 0, 0, 0);
    }
    NoHugePages(const NoHugePages&) = delete;
    NoHugePages& operator=(const NoHugePages&) = delete;

  private:
    const int previous_;
};

uc_err open_engine(const UnicornLibrary& library, uint8_t* memory, uc_engine*& engine) {
    const NoHugePages no_huge_pages;
    uc_err result = library.open(UC_ARCH_X86, UC_MODE_16, &engine);
    if (result == UC_ERR_OK)
        result = library.mem_map_ptr(engine, 0, first_megabyte, UC_PROT_ALL, memory);
    // The A20 wrap: the 64 KiB past 1 MiB are the first 64 KiB again.
    if (result == UC_ERR_OK)
        result = library.mem_map_ptr(engine, first_megabyte, wrapped, UC_PROT_ALL, memory);
    return result;
}

}  // namespace

// One wake-up per slice, and a stop only while the engine runs and the
// handler wants it: each stop and start again costs the engine a few
// milliseconds, and the library's own timeout polls from a new thread in
// every run.
class Cpu::Slicer {
  public:
    Slicer(const UnicornLibrary& library, uc_engine* engine, InterruptHandler& handler)
        : library_(library), engine_(engine), handler_(handler), thread_(start()) {}
    ~Slicer() {
        {
            std::lock_guard<std::mutex> hold(lock_);
            closing_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    void running(bool on) {
        std::lock_guard<std::mutex> hold(lock_);
        running_ = on;
    }

  private:
    // The thread takes no signal: each goes to the main flow, whose
    // blocking waits it interrupts (a resize, a continue).
    std::thread start() {
        sigset_t all;
        sigset_t previous;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, &previous);
        std::thread thread([this] { tick(); });
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        return thread;
    }

    void tick() {
        std::unique_lock<std::mutex> hold(lock_);
        while (!closing_) {
            wake_.wait_for(hold, std::chrono::milliseconds(slice_ms));
            if (running_ && !closing_ && handler_.slice_end_wanted()) library_.emu_stop(engine_);
        }
    }

    const UnicornLibrary& library_;
    uc_engine* engine_;
    InterruptHandler& handler_;
    std::mutex lock_;
    std::condition_variable wake_;
    bool running_ = false;
    bool closing_ = false;
    std::thread thread_;
};

CpuResult Cpu::create(uint8_t* memory, InterruptHandler& handler) {
    std::string error;
    const UnicornLibrary* library = unicorn_library(error);
    if (library == nullptr) return tl::unexpected(error);
    uc_engine* engine = nullptr;
    uc_err result = open_engine(*library, memory, engine);
    if (result != UC_ERR_OK) {
        if (engine != nullptr) library->close(engine);
        return tl::unexpected(std::string(library->strerror(result)));
    }
    std::unique_ptr<Cpu> cpu(new Cpu(*library, engine, handler));
    uc_hook hook = 0;
    result = library->hook_add(engine, &hook, UC_HOOK_INTR,
                               reinterpret_cast<void*>(&Cpu::on_interrupt), cpu.get(), 1, 0);
    if (result != UC_ERR_OK) return tl::unexpected(std::string(library->strerror(result)));
    return cpu;
}

Cpu::Cpu(const UnicornLibrary& library, uc_engine* engine, InterruptHandler& handler)
    : slicer_(std::make_unique<Slicer>(library, engine, handler)),
      library_(library),
      engine_(engine),
      handler_(handler) {}

Cpu::~Cpu() {
    slicer_.reset();
    // A broken engine is left as it is: closing it could fail as it did.
    if (!broken_) library_.close(engine_);
}

void Cpu::read_registers(CpuRegisters& registers) {
    void* pointers[register_count];
    register_pointers(registers, pointers);
    registers = {};
    library_.reg_read_batch(engine_, const_cast<int*>(register_ids), pointers, register_count);
}

void Cpu::write_registers(const CpuRegisters& registers) {
    CpuRegisters copy = registers;
    void* pointers[register_count];
    register_pointers(copy, pointers);
    // CS before IP: in 16-bit mode the engine takes IP relative to CS.
    library_.reg_write_batch(engine_, const_cast<int*>(register_ids), pointers, register_count);
}

void Cpu::on_interrupt(uc_engine*, uint32_t number, void* self) {
    Cpu& cpu = *static_cast<Cpu*>(self);
    CpuRegisters registers;
    cpu.read_registers(registers);
    CpuRegisters before = registers;
    cpu.handler_.interrupt(cpu, registers, static_cast<uint8_t>(number));
    // Only what changed: a write of CS or IP makes the engine leave its
    // translated block, which most services need not cost.
    void* old_fields[register_count];
    void* new_fields[register_count];
    register_pointers(before, old_fields);
    register_pointers(registers, new_fields);
    int ids[register_count];
    void* values[register_count];
    int changed = 0;
    for (int i = 0; i < register_count; ++i) {
        const size_t width = i < 9 ? sizeof(uint32_t) : sizeof(uint16_t);
        if (std::memcmp(old_fields[i], new_fields[i], width) == 0) continue;
        ids[changed] = register_ids[i];
        values[changed++] = new_fields[i];
    }
    // CS before IP (the order of register_ids): in 16-bit mode the engine
    // takes IP relative to CS.
    if (changed != 0) cpu.library_.reg_write_batch(cpu.engine_, ids, values, changed);
}

void Cpu::on_instruction(uc_engine*, uint64_t, uint32_t, void* self) {
    ++static_cast<Cpu*>(self)->instructions_;
}

Cpu::End Cpu::run(const CpuRegisters& start, CpuRegisters& stopped, uint64_t timeout_us) {
    write_registers(start);
    const uint64_t begin = start.cs * 16u + start.ip;
    // Some code makes the library's code generator abort the process. The
    // abort comes back here instead, and the engine is given up, so that no
    // program can take the host program down.
    struct sigaction landing {};
    struct sigaction previous {};
    landing.sa_handler = on_library_abort;
    sigemptyset(&landing.sa_mask);
    sigaction(SIGABRT, &landing, &previous);
    sigjmp_buf jump;
    if (sigsetjmp(jump, 1) != 0) {
        slicer_->running(false);
        abort_landing = nullptr;
        sigaction(SIGABRT, &previous, nullptr);
        broken_ = true;
        stopped = start;
        return End::broken;
    }
    abort_landing = &jump;
    slicer_->running(true);
    const uc_err result = library_.emu_start(engine_, begin, no_end, timeout_us, 0);
    slicer_->running(false);
    abort_landing = nullptr;
    sigaction(SIGABRT, &previous, nullptr);
    read_registers(stopped);
    switch (result) {
        case UC_ERR_OK:
            return End::stopped;
        case UC_ERR_INSN_INVALID:
            return End::invalid_instruction;
        default:
            return End::fault;
    }
}

void Cpu::stop() {
    library_.emu_stop(engine_);
}

void Cpu::forget_code(uint32_t linear, uint32_t size) {
    const auto forget = [this](uint64_t begin, uint64_t end) {
        library_.ctl(engine_, UC_CTL_WRITE(UC_CTL_TB_REMOVE_CACHE, 2), begin, end);
    };
    // Past 1 MiB the bytes are those at the start again; and the first
    // 64 KiB are seen at both addresses.
    linear %= first_megabyte;
    size = std::min(size, first_megabyte);
    while (size != 0) {
        const uint32_t piece = std::min(size, first_megabyte - linear);
        forget(linear, uint64_t{linear} + piece);
        if (linear < wrapped)
            forget(uint64_t{linear} + first_megabyte,
                   uint64_t{std::min(linear + piece, wrapped)} + first_megabyte);
        size -= piece;
        linear = 0;
    }
}

void Cpu::on_watched(uc_engine*, uint64_t address, uint32_t, void* self) {
    Cpu& cpu = *static_cast<Cpu*>(self);
    cpu.handler_.watched_code(cpu, static_cast<uint32_t>(address));
}

bool Cpu::watch_code(uint32_t first, uint32_t last) {
    uc_hook hook = 0;
    return library_.hook_add(engine_, &hook, UC_HOOK_CODE,
                             reinterpret_cast<void*>(&Cpu::on_watched), this, uint64_t{first},
                             uint64_t{last}) == UC_ERR_OK;
}

void Cpu::count_instructions() {
    uc_hook hook = 0;
    library_.hook_add(engine_, &hook, UC_HOOK_CODE, reinterpret_cast<void*>(&Cpu::on_instruction),
                      this, 1, 0);
}

}  // namespace platform::emulated
