// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/emulated/cpu/cpu.hpp"

#include <signal.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "cpu_engine/engine.hpp"

namespace platform::emulated {

namespace {

using cpu_engine::Registers;

Registers to_engine(const CpuRegisters& r) {
    Registers out{};
    out.gpr[cpu_engine::eax] = r.eax;
    out.gpr[cpu_engine::ecx] = r.ecx;
    out.gpr[cpu_engine::edx] = r.edx;
    out.gpr[cpu_engine::ebx] = r.ebx;
    out.gpr[cpu_engine::esp] = r.esp;
    out.gpr[cpu_engine::ebp] = r.ebp;
    out.gpr[cpu_engine::esi] = r.esi;
    out.gpr[cpu_engine::edi] = r.edi;
    out.eip = r.ip;
    out.eflags = r.eflags;
    out.sreg[cpu_engine::es] = r.es;
    out.sreg[cpu_engine::cs] = r.cs;
    out.sreg[cpu_engine::ss] = r.ss;
    out.sreg[cpu_engine::ds] = r.ds;
    out.sreg[cpu_engine::fs] = r.fs;
    out.sreg[cpu_engine::gs] = r.gs;
    return out;
}

CpuRegisters from_engine(const Registers& r) {
    CpuRegisters out{};
    out.eax = r.gpr[cpu_engine::eax];
    out.ecx = r.gpr[cpu_engine::ecx];
    out.edx = r.gpr[cpu_engine::edx];
    out.ebx = r.gpr[cpu_engine::ebx];
    out.esp = r.gpr[cpu_engine::esp];
    out.ebp = r.gpr[cpu_engine::ebp];
    out.esi = r.gpr[cpu_engine::esi];
    out.edi = r.gpr[cpu_engine::edi];
    // Real-mode code runs below 64 KiB of CS: EIP past it faults first.
    out.ip = static_cast<uint16_t>(r.eip);
    out.eflags = r.eflags;
    out.es = r.sreg[cpu_engine::es];
    out.cs = r.sreg[cpu_engine::cs];
    out.ss = r.sreg[cpu_engine::ss];
    out.ds = r.sreg[cpu_engine::ds];
    out.fs = r.sreg[cpu_engine::fs];
    out.gs = r.sreg[cpu_engine::gs];
    return out;
}

}  // namespace

class Cpu::Hooks final : public cpu_engine::Hooks {
  public:
    explicit Hooks(Cpu& cpu) : cpu_(cpu) {}

    void interrupt(cpu_engine::Engine& engine, uint8_t number, cpu_engine::Event event) override {
        if (event == cpu_engine::Event::fault && !cpu_.handler_.takes_fault(number)) {
            cpu_.end_ = number == cpu_engine::vector::invalid_opcode ? End::invalid_instruction
                                                                     : End::fault;
            cpu_.fault_number_ = number;
            engine.stop();
            return;
        }
        CpuRegisters registers = from_engine(engine.registers());
        cpu_.handler_.interrupt(cpu_, registers, number);
        engine.set_registers(to_engine(registers));
    }
    // HLT waits for an interrupt, which only the caller can give: the run
    // ends as stopped, past the HLT, as at the end of a slice.
    void halted(cpu_engine::Engine& engine) override { engine.stop(); }
    void watched(cpu_engine::Engine&, uint32_t linear) override {
        cpu_.handler_.watched_code(cpu_, linear);
    }

  private:
    Cpu& cpu_;
};

// One wake-up per slice, and a stop only while the engine runs and the
// handler wants it, or when the run's time is up.
class Cpu::Slicer {
  public:
    using Clock = std::chrono::steady_clock;

    Slicer(cpu_engine::Engine& engine, InterruptHandler& handler)
        : engine_(engine), handler_(handler), thread_(start()) {}
    ~Slicer() {
        {
            std::lock_guard<std::mutex> hold(lock_);
            closing_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    // `deadline` is Clock::time_point::max() for none.
    void running(bool on, Clock::time_point deadline = Clock::time_point::max()) {
        {
            std::lock_guard<std::mutex> hold(lock_);
            running_ = on;
            deadline_ = deadline;
        }
        wake_.notify_one();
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
        Clock::time_point slice_end = Clock::now() + std::chrono::milliseconds(slice_ms);
        while (!closing_) {
            wake_.wait_until(hold, std::min(slice_end, deadline_));
            if (closing_) break;
            const Clock::time_point now = Clock::now();
            if (running_ && now >= deadline_) engine_.stop();
            if (now < slice_end) continue;
            slice_end = now + std::chrono::milliseconds(slice_ms);
            if (running_ && handler_.slice_end_wanted()) engine_.stop();
        }
    }

    cpu_engine::Engine& engine_;
    InterruptHandler& handler_;
    std::mutex lock_;
    std::condition_variable wake_;
    bool running_ = false;
    bool closing_ = false;
    Clock::time_point deadline_ = Clock::time_point::max();
    std::thread thread_;
};

CpuResult Cpu::create(uint8_t* memory, InterruptHandler& handler) {
    try {
        return std::unique_ptr<Cpu>(new Cpu(memory, handler));
    } catch (const std::system_error& failure) {
        // The slice thread cannot be started (no room for its stack under
        // an address-space limit, or no thread left).
        return tl::unexpected<std::string>(std::string("its slice thread cannot be started (") +
                                           failure.what() + ")");
    }
}

Cpu::Cpu(uint8_t* memory, InterruptHandler& handler)
    : handler_(handler),
      hooks_(std::make_unique<Hooks>(*this)),
      engine_(std::make_unique<cpu_engine::Engine>(memory, *hooks_)),
      slicer_(std::make_unique<Slicer>(*engine_, handler)) {}

Cpu::~Cpu() = default;

Cpu::End Cpu::run(const CpuRegisters& start, CpuRegisters& stopped, uint64_t timeout_us) {
    engine_->set_registers(to_engine(start));
    end_ = End::stopped;
    const auto deadline = timeout_us == 0
                              ? Slicer::Clock::time_point::max()
                              : Slicer::Clock::now() + std::chrono::microseconds(timeout_us);
    slicer_->running(true, deadline);
    engine_->run();
    // A stop right after an instruction that ends at CS's last byte leaves
    // EIP at 10000h, which IP cannot hold: the fetch there faults, as the
    // 386 goes on.
    if (end_ == End::stopped && engine_->registers().eip > 0xFFFF) engine_->run(1);
    slicer_->running(false);
    stopped = from_engine(engine_->registers());
    return end_;
}

void Cpu::stop() {
    engine_->stop();
}

void Cpu::forget_code(uint32_t, uint32_t) {}

bool Cpu::watch_code(uint32_t first, uint32_t last) {
    engine_->watch(first, last);
    return true;
}

uint64_t Cpu::instructions() const {
    return engine_->instructions();
}

}  // namespace platform::emulated
