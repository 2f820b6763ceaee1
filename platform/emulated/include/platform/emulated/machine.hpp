// SPDX-License-Identifier: GPL-2.0-or-later
// The emulated PC: conventional memory, the program segment prefix and
// environment, an 80x25 text screen, a keyboard, drives and program loading,
// behind the same service interface as real DOS. It is deterministic and
// touches nothing of the host by itself: the host is reached only through the
// interfaces in host_interfaces.hpp.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos.hpp"
#include "platform/dos_shell.hpp"
#include "platform/emulated/drives.hpp"
#include "platform/emulated/host_interfaces.hpp"
#include "platform/emulated/keyboard.hpp"
#include "platform/emulated/loader.hpp"
#include "platform/emulated/memory.hpp"
#include "platform/emulated/screen.hpp"
#include "platform/emulated/trace.hpp"

namespace platform::emulated {

struct MachineConfig {
    // The DOS environment, in order: NAME, VALUE.
    std::vector<std::pair<std::string, std::string>> environment = {{"COMSPEC", "Z:\\COMMAND.COM"},
                                                                    {"PATH", "Z:\\"}};
    std::vector<DriveMount> drives;  // C: the first host folder, Z: built in
    KeySource* keys = nullptr;       // nullptr: no keys at all
    ScreenObserver* screen_observer = nullptr;
    TraceSink* trace = nullptr;
    // Without a trace sink: keep the lines for trace().lines() (tests do), or
    // drop them, unbuilt; a long run would otherwise hold a line for every
    // byte written.
    bool keep_trace = false;
    HostProcessRunner* host_runner = nullptr;
    // Built-in programs, each a file on Z: that load and execute can start
    // (the Linux programs give Z:\COMMAND.COM).
    std::vector<BuiltinProgram> programs;
};

// How a run of the machine ended.
struct ProgramRun {
    uint8_t return_code = 0;
    enum class End { normal, ctrl_c, out_of_input } end = End::normal;
};
// A run's end, or DOS's code when the program could not be loaded at all
// (8: not enough memory).
using RunResult = DosResult<ProgramRun>;

// What a new process gets in its program segment prefix.
struct ProgramStart {
    std::string tail;  // command tail text; cut to 126 bytes
    uint8_t first_fcb[37] = {};
    uint8_t second_fcb[37] = {};
    // Environment to copy: 0 gives the parent's (the machine's own for the
    // first process), as load and execute does.
    uint16_t env_segment = 0;
    // The program's full path, stored behind the environment's strings;
    // empty: the current drive's root and the program's name.
    std::string program_path;
};

// One running program: what DOS keeps per process.
struct Process {
    uint16_t psp_segment = 0;
    uint16_t stack_segment = 0;
    FarPtr transfer_address{};
    uint16_t child_return_code = 0;
    uint16_t env_segment = 0;
};

// Thrown by end program and by DOS's break to leave the running program from
// wherever it is; caught where the program was started.
struct ProgramEnd {
    uint8_t return_code;
    uint8_t how;  // termination
};

// Thrown when a key is read and the host has none left: every program on the
// machine ends at once.
struct OutOfInput {};

class Machine final : public Dos, public DosShell {
  public:
    // The least room a program is loaded with: its prefix, code and data,
    // and what start-up keeps past them (the stack and 512 bytes above it).
    static constexpr uint16_t paragraphs_past_image = platform::paragraphs_kept_from_stack;
    static constexpr uint16_t psp_paragraphs = 0x10;

    explicit Machine(MachineConfig config);
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // Loads `program` as the first process with `tail` (at most 126 bytes) as
    // its command tail, runs it to its end and gives how it ended.
    RunResult run(const BuiltinProgram& program, const std::string& tail);

    // Sets up the first process (program segment prefix, environment, memory
    // block) without running any code, so that tests can call the services
    // directly as that process.
    void boot(const std::string& tail, uint16_t image_paragraphs = 0x100);

    // INT 21h
    void display_char(uint8_t byte) override;
    uint8_t read_key() override;
    void select_drive(uint8_t drive) override;
    void set_transfer_address(FarPtr area) override;
    FarPtr get_transfer_address() override;
    bool delete_file(const char* path) override;
    bool resize_memory(uint16_t segment, uint16_t paragraphs) override;
    bool load_and_execute(const char* path, ExecBlock& block, SavedStack& saved_stack) override;
    [[noreturn]] void end_program(uint8_t return_code) override;
    uint16_t child_return_code() override;
    bool find_first(const char* pattern, uint8_t attributes) override;
    bool find_next() override;
    bool rename_file(const char* old_path, const char* new_path) override;
    // DosShell: the command interpreter's services (loader_services.cpp).
    uint8_t current_drive() override;
    uint8_t read_key_direct() override;
    void get_cursor_position(uint8_t& row, uint8_t& column) override;
    bool get_current_directory(uint8_t drive, char* directory) override;
    bool change_directory(const char* path) override;
    bool get_free_space(uint8_t drive, DiskSpace& space) override;

    // INT 10h
    uint8_t get_video_mode() override;
    void set_video_mode(uint8_t mode) override;
    void set_cursor_position(uint8_t page, uint8_t row, uint8_t column) override;
    void teletype_output(uint8_t byte) override;

    ProgramLayout program_layout() override;
    FarPtr far_address(uint16_t segment, uint16_t offset) override;

    Memory& memory() { return memory_; }
    Screen& screen() { return screen_; }
    Keyboard& keyboard() { return keyboard_; }
    Drives& drives() { return drives_; }
    Loader& loader() { return loader_; }
    Trace& trace() { return trace_; }
    Process& current_process() { return processes_.back(); }
    bool has_process() const { return !processes_.empty(); }
    const std::vector<std::pair<std::string, std::string>>& environment() const {
        return config_.environment;
    }
    HostProcessRunner* host_runner() const { return config_.host_runner; }

    // Starts `program` as a child of the current process (or as the first
    // process) and runs it to its end. Used by run() and by the loader.
    RunResult start_program(const BuiltinProgram& program, const ProgramStart& start);

    // The environment strings (NAME=VALUE\0 ... \0) of the block at
    // `segment`, read up to its end or the end of its memory block.
    std::string environment_strings(uint16_t segment) const;

  private:
    // Allocates and fills the blocks of a new process and pushes it; DOS's
    // error when there is no room.
    DosResult<> create_process(const BuiltinProgram& program, const ProgramStart& start);
    void write_psp(uint16_t psp, uint16_t env, uint16_t parent, const ProgramStart& start);
    ProgramPrefix prefix(uint16_t psp);
    // The new environment block's segment.
    DosResult<uint16_t> create_environment(const ProgramStart& start, const char* name);
    void end_process(uint8_t return_code, uint8_t how);
    bool file_result(const char* service, const std::string& arguments, bool ok, uint16_t error);
    // The same line for a service's result; true when it succeeded.
    template <class T>
    bool file_result(const char* service, const std::string& arguments,
                     const DosResult<T>& result) {
        return file_result(service, arguments, result.has_value(), result ? 0 : result.error());
    }
    // As file_result, with the name found on success.
    bool search_result(const char* service, const std::string& arguments, const DosResult<>& found);
    std::string describe(FarPtr p) const;
    // The next key byte, traced under `service`; false at the end of the
    // input.
    bool take_key_byte(const char* service, uint8_t& byte);
    // As take_key_byte; throws OutOfInput at the end of the input.
    uint8_t next_key_byte(const char* service);

    MachineConfig config_;
    Memory memory_;
    Screen screen_;
    Keyboard keyboard_;
    bool end_of_input_given_ = false;  // read_key_direct gave the end-of-file mark
    Trace trace_;
    Drives drives_;
    Loader loader_;
    std::vector<Process> processes_;
};

}  // namespace platform::emulated
