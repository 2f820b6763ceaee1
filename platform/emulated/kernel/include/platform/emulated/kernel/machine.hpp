// SPDX-License-Identifier: GPL-2.0-or-later
// The emulated PC: conventional memory, the program segment prefix and
// environment, an 80x25 text screen, a keyboard, drives and program loading,
// behind the same service interface as real DOS. It is deterministic and
// touches nothing of the host by itself: the host is reached only through the
// interfaces in host_interfaces.hpp.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos.hpp"
#include "platform/dos_files.hpp"
#include "platform/dos_shell.hpp"
#include "platform/emulated/devices/host_interfaces.hpp"
#include "platform/emulated/devices/keyboard.hpp"
#include "platform/emulated/devices/output_refresh.hpp"
#include "platform/emulated/devices/screen.hpp"
#include "platform/emulated/devices/tick_clock.hpp"
#include "platform/emulated/kernel/drives.hpp"
#include "platform/emulated/kernel/fcb_files.hpp"
#include "platform/emulated/kernel/loader.hpp"
#include "platform/emulated/kernel/memory.hpp"
#include "platform/emulated/kernel/trace.hpp"

namespace platform::emulated {

struct ProgramRun;

// Told when the first program ends by end program (4Ch); it does not return:
// the host ends there, with nothing unwound back through the program.
class FinalEnd {
  public:
    virtual ~FinalEnd() = default;
    [[noreturn]] virtual void program_ended(const ProgramRun& run) = 0;
};

struct MachineConfig {
    // The DOS environment, in order: NAME, VALUE.
    std::vector<std::pair<std::string, std::string>> environment = {{"COMSPEC", "Z:\\COMMAND.COM"},
                                                                    {"PATH", "Z:\\"}};
    std::vector<DriveMount> drives;  // C: the first host folder, Z: built in
    KeySource* keys = nullptr;       // nullptr: no keys at all
    // With the keys redirected: the keyboard that the console reads through
    // handles 1 and 2 (a pager's keypress on handle 2), as DOS reads CON
    // while standard input is a file; nullptr: none, such a read finds the
    // end at once.
    KeySource* console_keys = nullptr;
    ScreenObserver* screen_observer = nullptr;
    // Tells when a DOS program's output is shown while it runs (nullptr:
    // only once it goes quiet, at its key reads and at its end).
    HostClock* clock = nullptr;
    TraceSink* trace = nullptr;
    // The keys come from a file or a pipe rather than a keyboard: standard
    // input is then a file, whose end a program can see.
    bool keys_redirected = false;
    // Without a trace sink: keep the lines for trace().lines() (tests do), or
    // drop them, unbuilt; a long run would otherwise hold a line for every
    // byte written.
    bool keep_trace = false;
    HostProcessRunner* host_runner = nullptr;
    // The CPU time that DOS programs may take in all, in milliseconds; a
    // program still running when it is spent is ended (0: no limit). For
    // runs of programs nobody vouches for, such as fuzzing.
    uint32_t cpu_time_limit_ms = 0;
    // The DOS version that 30h reports, as it gives it: minor << 8 | major.
    uint16_t dos_version = 0x0005;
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
    // Loaded without running (4Bh 01h): no program of the host runs it, so
    // its end is DOS's termination where the CPU stands (see DosRunner).
    bool loaded_only = false;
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

// Thrown when the PC itself cannot go on (no CPU can be made for a DOS
// program): every program on the machine ends, and the run with `reason`.
struct PcFailure {
    std::string reason;
};

// One entry of DOS's table of open files, which the handles of every
// process point into.
struct OpenFile {
    std::unique_ptr<DriveFile> file;  // nullptr: the console
    uint8_t access = 0;
    uint16_t references = 0;
    uint16_t device = 0;   // the device information word of a device (NUL); 0 for a file
    uint8_t drive = 0;     // of a file: its drive, 0 for A:
    bool written = false;  // of a file: written since it was opened
    // For the system file table: the open mode, the name in FCB form and
    // the prefix of the process that opened it.
    uint8_t mode = 0;
    char fcb_name[11] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    uint16_t owner = 0;
};

// A drive's media ID as IOCTL 440Dh 0866h gives it.
struct MediaId {
    uint32_t serial = 0;
    char label[11];       // "NO NAME    ": no drive has a label
    char file_system[8];  // "FAT16   "
};

class DosRunner;

class Machine final : public Dos, public DosShell, public DosFiles {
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
    // DosShell: the command interpreter's services (shell_services.cpp).
    uint8_t current_drive() override;
    uint8_t read_key_direct() override;
    void get_cursor_position(uint8_t& row, uint8_t& column) override;
    bool get_current_directory(uint8_t drive, char* directory) override;
    bool change_directory(const char* path) override;
    bool get_free_space(uint8_t drive, DiskSpace& space) override;
    [[noreturn]] void end_by_break() override;
    // The rest of DosShell (shell_services.cpp).
    DosFiles& files() override { return *this; }
    bool duplicate(uint16_t handle, uint16_t& copy) override;
    bool force_duplicate_handle(uint16_t handle, uint16_t target) override;
    bool remove_directory(const char* path) override;
    bool get_file_time(uint16_t handle, uint16_t& time, uint16_t& date) override;
    bool create_pipe_file(char* path, uint16_t& handle) override;
    bool allocate_memory(uint16_t paragraphs, uint16_t& segment) override;
    bool free_memory(uint16_t segment) override;
    void get_date(DosDate& date) override;
    void get_time(DosTime& time) override;
    bool verify() override { return verify_; }
    void set_verify(bool on) override { verify_ = on; }
    bool take_break() override;
    uint8_t read_console_key() override;
    bool input_ended() override { return end_of_input_given_ || redirected_input_ended_; }

    // The services themselves, for the interfaces above and for DOS
    // programs on the CPU (kernel/src/services). Each describes what it was
    // given and what it found in `note`, for its call's trace line; a
    // service called from within another passes CallNote::none().
    // Handles index the current process's handle table in its prefix
    // (machine_files.cpp).
    DosResult<uint16_t> open_handle(const char* path, uint8_t mode,
                                    CallNote& note = CallNote::none());
    DosResult<uint16_t> create_handle(const char* path, uint8_t attributes, bool only_new,
                                      CallNote& note = CallNote::none());
    DosResult<> close_handle(uint16_t handle, CallNote& note = CallNote::none());
    DosResult<uint16_t> read_handle(uint16_t handle, uint8_t* buffer, uint16_t count,
                                    CallNote& note = CallNote::none());
    DosResult<uint16_t> write_handle(uint16_t handle, const uint8_t* data, uint16_t count,
                                     CallNote& note = CallNote::none());
    DosResult<uint32_t> seek_handle(uint16_t handle, uint8_t origin, int32_t offset,
                                    CallNote& note = CallNote::none());
    DosResult<uint16_t> device_information(uint16_t handle, CallNote& note = CallNote::none());
    DosResult<uint16_t> duplicate_handle(uint16_t handle, CallNote& note = CallNote::none());
    DosResult<> force_duplicate(uint16_t handle, uint16_t target,
                                CallNote& note = CallNote::none());
    DosResult<std::pair<uint16_t, uint16_t>> handle_time(uint16_t handle,
                                                         CallNote& note = CallNote::none());
    DosResult<> set_handle_time(uint16_t handle, uint16_t time, uint16_t date,
                                CallNote& note = CallNote::none());
    // IOCTL (44h) as far as drives on host folders have it (machine_ioctl.cpp).
    // DOS's tables (dos_tables.hpp) written afresh from the drives and open
    // files (machine_tables.cpp): at start, at 52h and as files open and
    // close; the list of lists' far address.
    void write_dos_tables();
    // With `stamps`, the file's time, size and position too (each a system
    // call: at 52h only, not at every open and close).
    void write_file_table(uint8_t index, bool stamps = false);
    // The path in the current directory structure of `drive` (0 for A:).
    void write_current_directory(uint8_t drive);
    FarPtr list_of_lists(CallNote& note = CallNote::none());  // 52h
    // Whether `handle` is open in the current process (untraced).
    bool handle_open(uint16_t handle) { return file_index(handle).has_value(); }
    DosResult<> set_device_information(uint16_t handle, uint16_t information,
                                       CallNote& note = CallNote::none());            // 44h 01h
    DosResult<bool> input_ready(uint16_t handle, CallNote& note = CallNote::none());  // 44h 06h
    DosResult<> output_ready(uint16_t handle, CallNote& note = CallNote::none());     // 44h 07h
    // A drive of IOCTL's numbering (0 the current one, 1 A:): 0 for A:, or
    // error 0Fh when it is not there.
    DosResult<uint8_t> ioctl_drive(uint8_t number);
    DosResult<MediaId> media_id(uint8_t number, CallNote& note = CallNote::none());  // 44h 0Dh
    // Whether a key can be read now, without waiting.
    bool key_ready();
    // 67h: a table of `count` handles (20 to 255), in a memory block of the
    // process beyond 20; the handles open stay.
    DosResult<> set_handle_count(uint16_t count, CallNote& note = CallNote::none());
    // Paths, directories and searches.
    DosResult<> make_directory_at(const char* path, CallNote& note = CallNote::none());
    DosResult<> remove_directory_at(const char* path, CallNote& note = CallNote::none());
    DosResult<> change_directory_at(const char* path, CallNote& note = CallNote::none());
    DosResult<std::string> current_directory(uint8_t drive, CallNote& note = CallNote::none());
    DosResult<DiskSpace> free_space(uint8_t drive, CallNote& note = CallNote::none());
    DosResult<uint8_t> attributes_of(const char* path, CallNote& note = CallNote::none());
    DosResult<> set_attributes_at(const char* path, uint8_t attributes,
                                  CallNote& note = CallNote::none());
    DosResult<std::string> true_name(const char* path, CallNote& note = CallNote::none());
    DosResult<> delete_at(const char* path, CallNote& note = CallNote::none());
    DosResult<> rename_at(const char* old_path, const char* new_path,
                          CallNote& note = CallNote::none());
    DosResult<> search_first(const char* pattern, uint8_t attributes,
                             CallNote& note = CallNote::none());
    DosResult<> search_next(CallNote& note = CallNote::none());
    uint8_t drive_in_use(CallNote& note = CallNote::none());
    // Memory and processes.
    DosResult<uint16_t> allocate_block(uint16_t paragraphs, CallNote& note = CallNote::none());
    DosResult<> free_block(uint16_t segment, CallNote& note = CallNote::none());
    DosResult<> resize_block(uint16_t segment, uint16_t paragraphs,
                             CallNote& note = CallNote::none());
    // Load and execute, with its two lines in the trace: the call, and after
    // the child's own lines the call with its result.
    DosResult<> execute(const char* path, ExecBlock& block);
    uint16_t take_child_return_code(CallNote& note = CallNote::none());
    // Ends the running program with `return_code` (traced by the caller).
    [[noreturn]] void end_with(uint8_t return_code);
    // The trace's line of end program (4Ch), called or stood for by a
    // built-in program's return.
    void trace_end_program(uint8_t return_code);
    bool break_state(CallNote& note = CallNote::none());
    void set_break_state(bool on, CallNote& note = CallNote::none());
    // Keys. A key read without echo: the next key, DOS's break at Ctrl-C,
    // and at the end of the keys the end-of-file mark (1Ah) once, the run
    // ended at the next read.
    uint8_t key_without_echo(CallNote& note = CallNote::none());
    // The same without the break, as 07h reads.
    uint8_t direct_key(CallNote& note = CallNote::none());
    // A byte of console output (02h, 06h, the echo of 01h): on the screen,
    // or into standard output's file when that is redirected.
    void display(uint8_t byte, CallNote& note = CallNote::none());
    // Standard output (handle 1) is a file or a device other than the
    // console: the console services (02h, 09h) write there, as DOS's do.
    bool output_redirected();
    // "^C" and a new line, as DOS shows its break.
    void show_break();
    // Video.
    uint8_t video_mode(CallNote& note = CallNote::none());
    void change_video_mode(uint8_t mode, CallNote& note = CallNote::none());
    void move_cursor(uint8_t page, uint8_t row, uint8_t column, CallNote& note = CallNote::none());
    void cursor_position(uint8_t& row, uint8_t& column, CallNote& note = CallNote::none());

    // A far address as the trace shows it: segment:offset, or "program-data"
    // outside the PC's memory.
    std::string describe(FarPtr p) const;
    // DOS's extended error (59h): the code of the last call that failed,
    // with its class, action and locus, or what set extended error (5Dh 0Ah)
    // gave since.
    struct ExtendedError {
        uint16_t error = 0;
        uint16_t class_action = 0x0D01;  // BH class: unknown; BL action: retry later
        uint8_t locus = 1;               // unknown
    };
    void set_extended_error(uint16_t code) { extended_error_ = {code}; }
    void set_extended_error(const ExtendedError& error) { extended_error_ = error; }
    const ExtendedError& extended_error() const { return extended_error_; }

    // DosFiles, for the package's DOS programs built into the machine.
    bool make_directory(const char* path) override;
    bool create_file(const char* path, uint16_t& handle) override;
    bool open_file(const char* path, uint8_t mode, uint16_t& handle) override;
    bool close_file(uint16_t handle) override;
    bool read_file(uint16_t handle, void* buffer, uint16_t count, uint16_t& done) override;
    bool write_file(uint16_t handle, const void* data, uint16_t count, uint16_t& done) override;
    bool seek_file(uint16_t handle, uint8_t origin, int32_t offset, uint32_t& position) override;
    bool get_attributes(const char* path, uint8_t& attributes) override;
    bool set_file_time(uint16_t handle, uint16_t time, uint16_t date) override;
    bool full_path(const char* path, char* full) override;
    bool break_checking() override;
    void set_break_checking(bool on) override;
    void write_output(const char* text, uint16_t count) override;
    bool read_input(uint8_t& byte) override;
    bool device_info(uint16_t handle, uint16_t& info) override;
    bool program_path(char* path, uint16_t size) override;
    void command_tail(char* tail) override;

    // INT 10h
    uint8_t get_video_mode() override;
    void set_video_mode(uint8_t mode) override;
    void set_cursor_position(uint8_t page, uint8_t row, uint8_t column) override;
    void teletype_output(uint8_t byte) override;

    ProgramLayout program_layout() override;
    FarPtr far_address(uint16_t segment, uint16_t offset) override;

    Memory& memory() { return memory_; }
    Screen& screen() { return screen_; }
    TickClock& tick_clock() { return tick_clock_; }
    OutputRefresh& output_refresh() { return output_refresh_; }
    Keyboard& keyboard() { return keyboard_; }
    Drives& drives() { return drives_; }
    FcbFiles& fcb_files() { return fcb_files_; }
    Loader& loader() { return loader_; }
    Trace& trace() { return trace_; }
    Process& current_process() { return processes_.back(); }
    bool has_process() const { return !processes_.empty(); }
    const std::vector<std::pair<std::string, std::string>>& environment() const {
        return config_.environment;
    }
    HostProcessRunner* host_runner() const { return config_.host_runner; }
    uint32_t cpu_time_limit_ms() const { return config_.cpu_time_limit_ms; }
    uint16_t dos_version() const override { return config_.dos_version; }
    // When set, the first program's end program goes to `end` rather than
    // back to run()'s caller; nullptr (as at start) for a caller that goes on
    // after the run.
    void set_final_end(FinalEnd* end) { final_end_ = end; }

    bool keys_redirected() const { return config_.keys_redirected; }
    // DOS's extended error (59h), which the interfaces' bool services leave.
    uint16_t last_error() const override { return extended_error_.error; }
    bool break_on() const { return break_on_; }
    // A program set BREAK off (33h 01h with DL=0) and has not set it on.
    bool break_turned_off() const { return break_turned_off_; }
    // The CPU's room, made when the first DOS program runs.
    DosRunner& dos_runner();

    // Makes a child process for `program` without running anything: it is
    // the current process from now on, its prefix's segment the result.
    DosResult<uint16_t> load_process(const BuiltinProgram& program, const ProgramStart& start);
    // The end of a process loaded without running, as end program makes it.
    void end_loaded_process(uint8_t return_code, uint8_t how);
    // Starts `program` as a child of the current process (or as the first
    // process) and runs it to its end. Used by run() and by the loader.
    RunResult start_program(const BuiltinProgram& program, const ProgramStart& start);
    // A byte written while the trace is on: its line, then the screen.
    [[gnu::noinline]] void traced_output(const char* number, const char* name, uint8_t byte);

    // The environment strings (NAME=VALUE\0 ... \0) of the block at
    // `segment`, read up to its end or the end of its memory block.
    std::string environment_strings(uint16_t segment) const;

    static constexpr uint16_t bios_data_segment = 0x40;

  private:
    void write_bios_data();
    // Allocates and fills the blocks of a new process and pushes it; DOS's
    // error when there is no room.
    DosResult<> create_process(const BuiltinProgram& program, const ProgramStart& start);
    void write_psp(uint16_t psp, uint16_t env, uint16_t parent, const ProgramStart& start);
    ProgramPrefix prefix(uint16_t psp);
    // The new environment block's segment.
    DosResult<uint16_t> create_environment(const ProgramStart& start, const char* name);
    void end_process(uint8_t return_code, uint8_t how);
    // The processes of the children that the program at `depth` loaded
    // without running (4Bh 01h), which end with it.
    void end_loaded_children(size_t depth);
    // A program left by an exception: its loaded children, and its own
    // process unless a final end (4Ch) ended it already.
    void end_abandoned(size_t depth);
    // Deletes the pipe files that the process at `psp` made and left.
    void remove_pipe_files(uint16_t psp);
    void next_pipe_name(char* name);
    // The handle table of the process at `psp`: a fresh one (standard
    // handles on the console) or a copy of the parent's, each file shared.
    void write_handle_table(uint16_t psp, uint16_t parent);
    void close_handle_table(uint16_t psp);
    // Where the handles of the process at `psp` lie and how many it has.
    struct HandleTable {
        uint16_t segment;
        uint16_t offset;
        uint16_t count;
    };
    HandleTable handle_table(uint16_t psp) const;
    uint8_t handle_slot(const HandleTable& table, uint16_t handle) const;
    void set_handle_slot(const HandleTable& table, uint16_t handle, uint8_t index);
    // Standard input (handle 0) is not the console: the key services read a
    // byte of it instead of a key (1Ah at its end) and give true.
    bool redirected_input_byte(uint8_t& byte, CallNote& note);
    // The open file that `handle` of the current process stands for.
    DosResult<uint8_t> file_index(uint16_t handle);
    DosResult<uint16_t> new_handle(uint8_t index);
    // A new open file for `file` at the first free index, named after the
    // last part of `path` (its drive too, for a file), and a handle on it.
    DosResult<uint16_t> take_file(DosResult<std::unique_ptr<DriveFile>> file, uint8_t access,
                                  uint16_t device, const char* path);
    void name_open_file(uint8_t index, const char* path);
    // The drive a file path names (0 for A:).
    uint8_t drive_of(const char* path) const;
    // NUL and CON, which a path names in any directory: a handle on them,
    // or nothing when `path` names neither.
    std::optional<DosResult<uint16_t>> open_device(const char* path, uint8_t access);
    DosResult<uint16_t> read_console(uint8_t* buffer, uint16_t count);
    std::string edited_line();
    // A result for an interface's bool service: true on success, else false
    // with the error kept for 59h.
    // The console device read while standard input is redirected: the
    // console keyboard's keys, a line edited and echoed, or as they come in
    // raw mode (44h 01h) (machine_console.cpp).
    DosResult<uint16_t> read_console_keyboard(uint8_t* buffer, uint16_t count);
    template <class T>
    bool answer(const DosResult<T>& result) {
        if (!result) extended_error_ = {result.error()};
        return result.has_value();
    }
    // A search's result, with the name found in the note.
    DosResult<> search_note(const DosResult<>& found, CallNote& note);
    // The next key byte, noted; false at the end of the input.
    bool take_key_byte(uint8_t& byte, CallNote& note);
    // The observer shown the screen before a key is read.
    void show_before_key_read();
    // As take_key_byte; throws OutOfInput at the end of the input.
    uint8_t next_key_byte(CallNote& note);
    // The next key byte; at the end of the input `end_mark` once.
    uint8_t key_or_end_of_file(uint8_t end_mark, CallNote& note);
    // `byte`, unless it is a Ctrl-C typed (not a scan code): then DOS's break.
    uint8_t break_checked(bool scan_code, uint8_t byte);

    MachineConfig config_;
    FinalEnd* final_end_ = nullptr;
    // The console's raw bit (20h) as IOCTL 44h 01h set it.
    uint16_t console_raw_ = 0;
    Memory memory_;
    Screen screen_;
    TickClock tick_clock_;
    OutputRefresh output_refresh_;
    BiosKeyRing key_ring_;  // the BIOS data area's keyboard buffer
    Keyboard keyboard_;
    Keyboard console_keyboard_;  // the console while the keys are redirected
    // read_key_direct gave the end-of-file mark to the running program
    bool end_of_input_given_ = false;
    Trace trace_;
    Drives drives_;
    FcbFiles fcb_files_{memory_, drives_};
    Loader loader_;
    std::vector<Process> processes_;
    std::vector<OpenFile> open_files_;
    bool break_on_ = false;
    bool break_turned_off_ = false;
    ExtendedError extended_error_;
    bool verify_ = false;
    bool redirected_input_ended_ = false;  // the last key read was a redirected input's end
    // Pipe files still there: the maker's prefix and the file's full path.
    std::vector<std::pair<uint16_t, std::string>> pipe_files_;
    uint32_t pipe_file_number_ = 0;
    std::unique_ptr<DosRunner> dos_runner_;
};

}  // namespace platform::emulated
