// Shared pieces of the fuzz targets: a check that stops the run with a
// message, input split into fields, a trace sink that keeps nothing, and a
// service double whose services do nothing.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos.hpp"
#include "platform/emulated/host_interfaces.hpp"
#include "platform/emulated/machine.hpp"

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

// Every service a no-op; far addresses land in a memory of its own, the
// size of the PC's, so that an environment block can be placed anywhere.
class NullDos : public platform::Dos {
  public:
    NullDos() : memory_(std::make_unique<uint8_t[]>(memory_size)) {}

    void display_char(uint8_t) override {}
    uint8_t read_key() override { return 0; }
    void select_drive(uint8_t) override {}
    void set_transfer_address(platform::FarPtr area) override { transfer_address = area; }
    platform::FarPtr get_transfer_address() override { return transfer_address; }
    bool delete_file(const char*) override { return false; }
    bool resize_memory(uint16_t, uint16_t) override { return false; }
    bool load_and_execute(const char*, platform::ExecBlock&, platform::SavedStack&) override {
        return false;
    }
    [[noreturn]] void end_program(uint8_t) override { std::abort(); }
    uint16_t child_return_code() override { return 0; }
    bool find_first(const char*, uint8_t) override { return false; }
    bool find_next() override { return false; }
    bool rename_file(const char*, const char*) override { return false; }
    uint8_t get_video_mode() override { return 3; }
    void set_video_mode(uint8_t) override {}
    void set_cursor_position(uint8_t, uint8_t, uint8_t) override {}
    void teletype_output(uint8_t) override {}
    platform::ProgramLayout program_layout() override { return {0x1000, 0x2000}; }
    platform::FarPtr far_address(uint16_t segment, uint16_t offset) override {
        return {memory_.get() + segment * 16u, offset};
    }

    platform::FarPtr transfer_address{};

  protected:
    ~NullDos() = default;

  private:
    static constexpr size_t memory_size = 0x110000;
    std::unique_ptr<uint8_t[]> memory_;
};

}  // namespace fuzz
