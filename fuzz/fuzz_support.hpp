// SPDX-License-Identifier: GPL-2.0-or-later
// Shared pieces of the fuzz targets: a check that stops the run with a
// message, input split into fields, a trace sink that keeps nothing and an
// emulated PC with it, and a service double whose services do nothing.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos.hpp"
#include "platform/emulated/devices/host_interfaces.hpp"
#include "platform/emulated/kernel/machine.hpp"
#include "platform/testing/neutral_dos.hpp"
#include "platform/testing/test_memory.hpp"

namespace fuzz {

[[noreturn]] inline void fail(const char* file, int line, const char* what) {
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
    std::abort();
}

#define FUZZ_CHECK(condition) ((condition) ? void(0) : ::fuzz::fail(__FILE__, __LINE__, #condition))

// Reads NUL-separated fields from the input, one after the other; the last
// field runs to the end of the input.
class Fields {
  public:
    Fields(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    std::string next() {
        std::string field;
        while (position_ < size_ && data_[position_] != 0)
            field += static_cast<char>(data_[position_++]);
        if (position_ < size_) ++position_;
        return field;
    }
    uint8_t next_byte() { return position_ < size_ ? data_[position_++] : 0; }
    std::string rest() {
        std::string field(reinterpret_cast<const char*>(data_ + position_), size_ - position_);
        position_ = size_;
        return field;
    }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};

// A heap copy of exactly the string and its NUL, so that a read past the NUL
// is caught by the address sanitizer.
inline std::unique_ptr<char[]> exact_copy(const std::string& text) {
    auto copy = std::make_unique<char[]>(text.size() + 1);
    std::memcpy(copy.get(), text.data(), text.size());
    copy[text.size()] = 0;
    return copy;
}

// Counts the trace lines of the output services and keeps nothing.
class CountingTrace final : public platform::emulated::TraceSink {
  public:
    void trace_line(const std::string& line) override {
        if (line.rfind("10.0E", 0) == 0 || line.rfind("21.02", 0) == 0) ++output_calls;
    }
    size_t output_calls = 0;
};

// The emulated PC, its trace counting the output calls.
struct TracedMachine {
    CountingTrace trace;
    platform::emulated::Machine machine{[this] {
        platform::emulated::MachineConfig config;
        config.trace = &trace;
        return config;
    }()};
};

// The neutral test double with what the targets need on top: the transfer
// address is kept, far addresses land in a memory of its own, the size of the
// PC's, so that an environment block can be placed anywhere, and ending the
// program aborts, which libFuzzer reports as a finding.
class NullDos : public testing_support::NeutralDos {
  public:
    NullDos() : memory_(memory_size) {}

    void set_transfer_address(platform::FarPtr area) override { transfer_address = area; }
    platform::FarPtr get_transfer_address() override { return transfer_address; }
    [[noreturn]] void end_program(uint8_t) override { std::abort(); }
    platform::ProgramLayout program_layout() override { return {0x1000, 0x2000}; }
    platform::FarPtr far_address(uint16_t segment, uint16_t offset) override {
        return memory_.far_address(segment, offset);
    }

    platform::FarPtr transfer_address{};

  protected:
    ~NullDos() = default;

  private:
    static constexpr size_t memory_size = 0x110000;
    testing_support::TestMemory memory_;
};

}  // namespace fuzz
