// SPDX-License-Identifier: GPL-2.0-or-later
// Two loops on the PC's CPU and the same loops as native code, in turns in
// one run: a loop of register additions, and a loop of stores into memory
// that never held code. Prints, for each, the median time of the CPU, of
// the native loop and the median of the turns' ratios:
//
//   quorlix-bench-cpu-loops [ITERATIONS [TURNS]]
//
//   register 0.812 s native 0.061 s ratio 13.31
//   store 0.950 s native 0.052 s ratio 18.27
#include <sys/mman.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "cpu_engine/engine.hpp"

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t megabyte = cpu_engine::Engine::memory_size;
constexpr uint16_t code_segment = 0x1000;
constexpr uint16_t data_segment = 0x2000;

// Ends the run at HLT; the loops call nothing else.
struct Quiet final : cpu_engine::Hooks {
    void interrupt(cpu_engine::Engine& engine, uint8_t, cpu_engine::Event) override {
        engine.stop();
    }
};

// mov ecx,N; SETUP; L: BODY; dec ecx; jnz L; hlt
std::vector<uint8_t> counted_loop(uint32_t n, std::initializer_list<uint8_t> setup,
                                  std::initializer_list<uint8_t> body) {
    std::vector<uint8_t> code = {0x66,
                                 0xB9,
                                 static_cast<uint8_t>(n),
                                 static_cast<uint8_t>(n >> 8),
                                 static_cast<uint8_t>(n >> 16),
                                 static_cast<uint8_t>(n >> 24)};
    // Byte by byte: g++ 12 at -O3 warns falsely on inserting an empty list.
    for (const uint8_t byte : setup) code.push_back(byte);
    for (const uint8_t byte : body) code.push_back(byte);
    // jnz back over the body, the dec and itself.
    const auto back = static_cast<uint8_t>(-static_cast<int>(body.size() + 4));
    for (const uint8_t byte : {uint8_t{0x66}, uint8_t{0x49}, uint8_t{0x75}, back, uint8_t{0xF4}})
        code.push_back(byte);
    return code;
}

// add eax,ebx; add edx,ecx
std::vector<uint8_t> register_loop(uint32_t n) {
    return counted_loop(n, {}, {0x66, 0x01, 0xD8, 0x66, 0x01, 0xCA});
}

// xor di,di; L: mov [di],ax; inc ax; add di,2
std::vector<uint8_t> store_loop(uint32_t n) {
    return counted_loop(n, {0x31, 0xFF}, {0x89, 0x05, 0x40, 0x83, 0xC7, 0x02});
}

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double on_cpu(uint8_t* memory, const std::vector<uint8_t>& code) {
    std::memcpy(memory + code_segment * 16u, code.data(), code.size());
    Quiet quiet;
    cpu_engine::Engine engine(memory, quiet);
    cpu_engine::Registers r{};
    r.sreg[cpu_engine::cs] = code_segment;
    r.sreg[cpu_engine::ds] = r.sreg[cpu_engine::es] = data_segment;
    r.sreg[cpu_engine::ss] = 0x3000;
    r.gpr[cpu_engine::esp] = 0xFFF0;
    r.gpr[cpu_engine::ebx] = 3;
    r.eflags = 0x0202;
    engine.set_registers(r);
    const Clock::time_point start = Clock::now();
    engine.run();
    const double took = seconds_since(start);
    if (engine.registers().gpr[cpu_engine::ecx] != 0) {
        std::fprintf(stderr, "quorlix-bench-cpu-loops: the loop did not run to its end\n");
        std::exit(1);
    }
    return took;
}

// The same additions, kept in registers and never folded away.
double native_registers(uint32_t n) {
    uint32_t a = 0, b = 3, d = 0;
    const Clock::time_point start = Clock::now();
    for (uint32_t c = n; c != 0; --c) {
        a += b;
        d += c;
        asm volatile("" : "+r"(a), "+r"(d), "+r"(b));
    }
    const double took = seconds_since(start);
    asm volatile("" ::"r"(a), "r"(d));
    return took;
}

// The same 16-bit stores, each made (the barrier), the index wrapping at
// 64 KiB as DI does.
double native_stores(uint8_t* data, uint32_t n) {
    uint16_t ax = 0;
    uint16_t di = 0;
    const Clock::time_point start = Clock::now();
    for (uint32_t c = n; c != 0; --c) {
        std::memcpy(data + di, &ax, sizeof ax);
        ++ax;
        di = static_cast<uint16_t>(di + 2);
        asm volatile("" ::: "memory");
    }
    return seconds_since(start);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void report(const char* name, const std::vector<double>& cpu, const std::vector<double>& native) {
    std::vector<double> ratios;
    for (size_t i = 0; i < cpu.size(); ++i) ratios.push_back(cpu[i] / std::max(native[i], 1e-9));
    std::printf("%s %.4f s native %.4f s ratio %.2f\n", name, median(cpu), median(native),
                median(ratios));
}

}  // namespace

int main(int argc, char** argv) {
    const uint32_t n =
        argc > 1 ? static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 50'000'000u;
    const int turns = argc > 2 ? std::atoi(argv[2]) : 5;
    if (n == 0 || turns <= 0) {
        std::fprintf(stderr, "usage: quorlix-bench-cpu-loops [ITERATIONS [TURNS]]\n");
        return 2;
    }
    auto* memory = static_cast<uint8_t*>(
        mmap(nullptr, megabyte, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    std::vector<uint8_t> native_data(0x10000);
    std::vector<double> cpu_registers, cpu_stores, native_register_times, native_store_times;
    // Each turn alternates which goes first.
    for (int turn = 0; turn < turns; ++turn) {
        if (turn % 2 == 0) {
            cpu_registers.push_back(on_cpu(memory, register_loop(n)));
            native_register_times.push_back(native_registers(n));
            cpu_stores.push_back(on_cpu(memory, store_loop(n)));
            native_store_times.push_back(native_stores(native_data.data(), n));
        } else {
            native_register_times.push_back(native_registers(n));
            cpu_registers.push_back(on_cpu(memory, register_loop(n)));
            native_store_times.push_back(native_stores(native_data.data(), n));
            cpu_stores.push_back(on_cpu(memory, store_loop(n)));
        }
    }
    report("register", cpu_registers, native_register_times);
    report("store", cpu_stores, native_store_times);
    munmap(memory, megabyte);
    return 0;
}
