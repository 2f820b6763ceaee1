// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/emulated/kernel/loader.hpp"

#include <algorithm>
#include <cerrno>

#include "platform/emulated/kernel/dos_image.hpp"
#include "platform/emulated/kernel/dos_runner.hpp"
#include "platform/emulated/kernel/machine.hpp"

namespace platform::emulated {

namespace {

constexpr size_t max_tail = ProgramPrefix::longest_tail;
constexpr size_t fcb_size = sizeof(ProgramStart::first_fcb);

bool names_equal(const std::string& first, const char* second) {
    size_t i = 0;
    for (; i < first.size() && second[i] != 0; ++i) {
        if (dos_upper(first[i]) != dos_upper(second[i])) return false;
    }
    return i == first.size() && second[i] == 0;
}

// The tail text of the exec block: the count byte's worth of bytes, at most
// what a program segment prefix holds.
std::string tail_text(const ExecBlock& block) {
    if (block.command_tail.segment_base == nullptr) return {};
    const size_t count = std::min<size_t>(far_get(block.command_tail), max_tail);
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text +=
            static_cast<char>(far_get(far_add(block.command_tail, static_cast<uint16_t>(1 + i))));
    return text;
}

void copy_fcb(FarPtr source, uint8_t (&destination)[fcb_size]) {
    if (source.segment_base == nullptr) return;
    for (size_t i = 0; i < fcb_size; ++i)
        destination[i] = far_get(far_add(source, static_cast<uint16_t>(i)));
}

// The program file itself is held open, so a name the host did not find is
// its interpreter's or its loader's: the file is no program this host runs.
uint16_t spawn_error_code(int host_error) {
    switch (host_error) {
        case EACCES:
        case EPERM:
            return dos_error::access_denied;
        case ENOMEM:
            return dos_error::not_enough_memory;
        default:
            return dos_error::invalid_format;
    }
}

// The whole file, up to what conventional memory could hold.
std::vector<uint8_t> read_whole(DriveFile& file) {
    constexpr size_t limit = 0x100000;
    std::vector<uint8_t> bytes;
    uint8_t chunk[0x8000];
    while (bytes.size() < limit) {
        const DosResult<uint16_t> got = file.read(chunk, sizeof chunk);
        if (!got || *got == 0) break;
        bytes.insert(bytes.end(), chunk, chunk + *got);
    }
    return bytes;
}

bool host_program_file(const std::vector<uint8_t>& bytes) {
    const bool elf = bytes.size() >= 4 && bytes[0] == 0x7F && bytes[1] == 'E' && bytes[2] == 'L' &&
                     bytes[3] == 'F';
    const bool script = bytes.size() >= 2 && bytes[0] == '#' && bytes[1] == '!';
    return elf || script;
}

std::string quoted_arguments(const std::vector<std::string>& arguments) {
    std::string text;
    for (const std::string& argument : arguments) text += ' ' + Trace::quote(argument.c_str());
    return text;
}

}  // namespace

uint16_t host_return_word(const HostExit& exit) {
    if (exit.signalled)
        return static_cast<uint16_t>(termination::critical_error << 8 | (exit.status & 0xFF));
    return static_cast<uint16_t>(exit.status & 0xFF);
}

std::vector<std::string> split_tail_arguments(const std::string& text) {
    std::vector<std::string> arguments;
    std::string current;
    for (char c : text) {
        if (c == ' ' || c == '\t') {
            if (!current.empty()) arguments.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) arguments.push_back(current);
    return arguments;
}

const BuiltinProgram* Loader::find_builtin(const std::string& name) const {
    for (const BuiltinProgram& program : builtins_) {
        if (names_equal(name, program.name)) return &program;
    }
    return nullptr;
}

DosResult<> Loader::load_and_execute(Machine& machine, const char* path, ExecBlock& block) {
    DosResult<std::unique_ptr<DriveFile>> file =
        machine.drives().open_file(path, file_access::read);
    // A directory that is not there holds no program to start either: the
    // same answer without looking it up again (a launcher that tries
    // extensions along PATH asks for many such paths). A name missing as a
    // file may still be a built-in program.
    if (!file && file.error() == dos_error::path_not_found) return dos_failure(file.error());
    if (file) {
        if (const std::optional<DosResult<>> ran =
                run_dos_program(machine, path, std::move(*file), block))
            return *ran;
    }
    const ExecTarget target = machine.drives().resolve_program(path);
    switch (target.kind) {
        case ExecTarget::Kind::none:
            return dos_failure(target.error);
        case ExecTarget::Kind::builtin: {
            const BuiltinProgram* program = find_builtin(target.builtin_name);
            // Z: holds built-in programs only: a name the loader does not
            // know is no file there.
            if (program == nullptr) return dos_failure(dos_error::file_not_found);
            if (!program->entry) return dos_failure(dos_error::invalid_format);
            return run_builtin(machine, *program, block);
        }
        case ExecTarget::Kind::host_file:
            return run_host(machine, target, block);
    }
    return dos_failure(dos_error::file_not_found);
}

ProgramStart Loader::program_start(const ExecBlock& block) {
    ProgramStart start;
    start.tail = tail_text(block);
    copy_fcb(block.first_fcb, start.first_fcb);
    copy_fcb(block.second_fcb, start.second_fcb);
    start.env_segment = block.env_segment;
    return start;
}

DosResult<DosImage> Loader::read_image(Machine& machine, const char* path, std::string& full_path) {
    DosResult<std::unique_ptr<DriveFile>> file =
        machine.drives().open_file(path, file_access::read);
    if (!file) return failure_of(file);
    std::vector<uint8_t> bytes = read_whole(**file);
    file->reset();
    const DosResult<std::string> full = machine.drives().full_path(path);
    if (!full) return failure_of(full);
    if (host_program_file(bytes)) return dos_failure(dos_error::invalid_format);
    full_path = *full;
    return parse_dos_image(std::move(bytes));
}

std::optional<DosResult<>> Loader::run_dos_program(Machine& machine, const char* path,
                                                   std::unique_ptr<DriveFile> file,
                                                   const ExecBlock& block) {
    std::vector<uint8_t> bytes = read_whole(*file);
    file.reset();
    const DosResult<std::string> full = machine.drives().full_path(path);
    if (!full || host_program_file(bytes)) return std::nullopt;
    const std::string name = full->substr(full->find_last_of('\\') + 1);
    const DosResult<DosImage> image = parse_dos_image(std::move(bytes));
    if (!image) return dos_failure(image.error());
    ProgramStart start;
    start.tail = tail_text(block);
    copy_fcb(block.first_fcb, start.first_fcb);
    copy_fcb(block.second_fcb, start.second_fcb);
    start.env_segment = block.env_segment;
    start.program_path = *full;
    return machine.dos_runner().execute(name.c_str(), *image, start);
}

DosResult<> Loader::run_builtin(Machine& machine, const BuiltinProgram& program,
                                const ExecBlock& block) {
    ProgramStart start;
    start.tail = tail_text(block);
    copy_fcb(block.first_fcb, start.first_fcb);
    copy_fcb(block.second_fcb, start.second_fcb);
    start.env_segment = block.env_segment;
    start.program_path = std::string("Z:\\") + program.name;
    const RunResult result = machine.start_program(program, start);
    if (!result) return failure_of(result);
    return {};
}

DosResult<> Loader::run_host(Machine& machine, const ExecTarget& target, const ExecBlock& block) {
    HostProcessRunner* runner = machine.host_runner();
    if (runner == nullptr) return dos_failure(dos_error::invalid_format);
    // A child needs room for at least its prefix and stack, as a DOS program
    // would; a parent that kept all memory gets DOS's answer.
    if (machine.memory().largest_free() < Machine::psp_paragraphs + Machine::paragraphs_past_image)
        return dos_failure(dos_error::not_enough_memory);
    // A child works in the DOS current directory, never elsewhere: one that
    // cannot be opened any more stops the load. On Z: it keeps the host's own.
    const std::unique_ptr<HostHandle> directory = machine.drives().open_current_directory();
    if (directory == nullptr && machine.drives().current_drive() != Drives::builtin_drive)
        return dos_failure(dos_error::path_not_found);
    HostStart start;
    start.program = &target.program;
    start.working_directory = directory.get();
    start.host_path = target.host_path;
    start.dos_name = target.dos_name;
    start.arguments = split_tail_arguments(tail_text(block));
    const std::string directory_path = machine.drives().current_host_directory();
    Trace& trace = machine.trace();
    if (trace.on())
        trace.line("-- host_start " + Trace::quote(target.host_path.c_str()) +
                   quoted_arguments(start.arguments) +
                   " cwd=" + Trace::quote(directory_path.c_str()));
    const HostRun run = runner->run(start);
    if (!run) {
        if (trace.on()) trace.line("-- host_failed errno=" + std::to_string(run.error()));
        return dos_failure(spawn_error_code(run.error()));
    }
    const HostExit& exit = *run;
    const uint16_t word = host_return_word(exit);
    machine.current_process().child_return_code = word;
    if (trace.on())
        trace.line("-- host_end " + std::string(exit.signalled ? "signal=" : "status=") +
                   std::to_string(exit.status) + " word=" + Trace::hex16(word));
    return {};
}

}  // namespace platform::emulated
