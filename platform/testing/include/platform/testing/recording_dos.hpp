// SPDX-License-Identifier: GPL-2.0-or-later
// A test double of the DOS and BIOS services that records every call, holds
// a megabyte of memory for far pointers and hands out queued keys.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "platform/dos.hpp"
#include "platform/testing/neutral_dos.hpp"
#include "platform/testing/test_memory.hpp"

namespace testing_support {

// Thrown by end_program so that a test can see the program's end.
struct ProgramEnded {
    uint8_t return_code;
};
// Thrown when a key is read and none is left.
struct OutOfKeys {};

class RecordingDos final : public NeutralDos {
  public:
    static constexpr uint16_t psp_segment = 0x1000;
    static constexpr uint16_t stack_segment = 0x1234;
    static constexpr uint16_t env_segment = 0x0F00;

    // The calls so far, blank-separated: "t41" teletype 41h, "d41" display
    // character 41h, "g" get video mode, "m03" set video mode 3, "c0,04,09"
    // cursor to page 0 row 4 column 9, "k" key read, "e00" end program, and
    // the start-up services "r<segment>,<paragraphs>" and "a" (transfer area),
    // and the file and program services by name and path ("find *.*").
    std::string log() const {
        std::string joined;
        for (const std::string& call : calls_) {
            if (!joined.empty()) joined += ' ';
            joined += call;
        }
        return joined;
    }
    void clear_log() { calls_.clear(); }
    const std::vector<std::string>& calls() const { return calls_; }

    std::deque<uint8_t> keys;
    uint8_t video_mode = 3;
    platform::FarPtr transfer_address{};

    // Puts `tail` into the command tail: count byte, text, CR.
    void set_tail(const std::string& tail) {
        set_tail_raw(static_cast<uint8_t>(tail.size()), tail);
    }
    void set_tail_raw(uint8_t count, const std::string& text) {
        platform::ProgramPrefix psp(far_address(psp_segment, 0));
        // The tail area: the count byte, then room for the text and its CR up
        // to the end of the prefix.
        const platform::FarPtr area = psp.default_transfer_area();
        const size_t room = platform::ProgramPrefix::longest_tail + 1u;
        for (uint16_t i = 0; i <= room; ++i) platform::far_set(platform::far_add(area, i), 0xAA);
        psp.set_tail_count(count);
        for (size_t i = 0; i < text.size() && i < room; ++i)
            platform::far_set(platform::far_add(psp.tail_text(), static_cast<uint16_t>(i)),
                              static_cast<uint8_t>(text[i]));
        if (text.size() < room)
            platform::far_set(
                platform::far_add(psp.tail_text(), static_cast<uint16_t>(text.size())), '\r');
    }
    // Puts the entries, each NUL-terminated, and the final NUL into the
    // environment block, whose segment goes into the program segment prefix.
    void set_environment(const std::vector<std::string>& entries) {
        memory_.put_environment(env_segment, entries);
        platform::ProgramPrefix(far_address(psp_segment, 0)).set_env_segment(env_segment);
    }
    uint8_t* segment(uint16_t segment_number) { return memory_.segment(segment_number); }

    void display_char(uint8_t byte) override { record("d", byte); }
    uint8_t read_key() override {
        calls_.push_back("k");
        if (keys.empty()) throw OutOfKeys{};
        const uint8_t key = keys.front();
        keys.pop_front();
        return key;
    }
    void select_drive(uint8_t drive) override { record("s", drive); }
    void set_transfer_address(platform::FarPtr area) override {
        calls_.push_back("a");
        transfer_address = area;
    }
    platform::FarPtr get_transfer_address() override { return transfer_address; }
    bool delete_file(const char* path) override { return refuse("delete ", path); }
    bool resize_memory(uint16_t segment_number, uint16_t paragraphs) override {
        char text[16];
        std::snprintf(text, sizeof text, "r%04X,%04X", segment_number, paragraphs);
        calls_.push_back(text);
        return true;
    }
    bool load_and_execute(const char* path, platform::ExecBlock&, platform::SavedStack&) override {
        return refuse("exec ", path);
    }
    [[noreturn]] void end_program(uint8_t return_code) override {
        record("e", return_code);
        throw ProgramEnded{return_code};
    }
    bool find_first(const char* pattern, uint8_t) override { return refuse("find ", pattern); }
    bool find_next() override { return refuse("find next", ""); }
    bool rename_file(const char* old_path, const char*) override {
        return refuse("rename ", old_path);
    }

    uint8_t get_video_mode() override {
        calls_.push_back("g");
        return video_mode;
    }
    void set_video_mode(uint8_t mode) override { record("m", mode); }
    void set_cursor_position(uint8_t page, uint8_t row, uint8_t column) override {
        char text[16];
        std::snprintf(text, sizeof text, "c%u,%02X,%02X", page, row, column);
        calls_.push_back(text);
    }
    void teletype_output(uint8_t byte) override { record("t", byte); }

    platform::ProgramLayout program_layout() override { return {psp_segment, stack_segment}; }
    platform::FarPtr far_address(uint16_t segment_number, uint16_t offset) override {
        return memory_.far_address(segment_number, offset);
    }

  private:
    void record(const char* name, uint8_t byte) {
        char text[8];
        std::snprintf(text, sizeof text, "%s%02X", name, byte);
        calls_.push_back(text);
    }
    // The file services find nothing and fail: the double has no files.
    bool refuse(const char* name, const char* argument) {
        calls_.push_back(std::string(name) + argument);
        return false;
    }

    TestMemory memory_{0x110000};
    std::vector<std::string> calls_;
};

// The log entries for `bytes` written with `prefix` ("t" or "d").
inline std::string output_log(const char* prefix, const std::string& bytes) {
    std::string joined;
    for (unsigned char c : bytes) {
        char text[8];
        std::snprintf(text, sizeof text, "%s%02X", prefix, c);
        if (!joined.empty()) joined += ' ';
        joined += text;
    }
    return joined;
}

}  // namespace testing_support
