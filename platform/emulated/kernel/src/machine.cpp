// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/emulated/kernel/machine.hpp"

#include <algorithm>
#include <initializer_list>

#include "platform/emulated/kernel/dos_runner.hpp"
#include "text/control.hpp"

namespace platform::emulated {

namespace {
// Runs programs as DOS processes in emulated memory and answers their calls for files, keys,
// screen and memory. Construction fills the BIOS data and DOS tables and registers the built-in
// programs; start_program() then builds an environment, a memory block and a prefix, pushes a
// Process and calls the program's entry. The last element of processes_ is the running program,
// and the services that read the current process need one there. A program ends by returning a
// code or by an exception, and end_process() releases what it owned and hands the return word to
// its parent. Many services open a trace line and leave the work to a helper that takes the note.
constexpr uint16_t max_tail = ProgramPrefix::longest_tail;
constexpr uint32_t max_environment = 0x8000;  // DOS's limit for an environment block
// The owner of a new process's blocks until its prefix is known: DOS's own
// (an owner of 0 would be a free block in the chain).
constexpr uint16_t loading_owner = 0x0008;
using text::control::carriage_return;

void put_bytes(FarPtr to, const uint8_t* bytes, uint16_t count) {
    for (uint16_t i = 0; i < count; ++i) far_set(far_add(to, i), bytes[i]);
}

void put_bytes(FarPtr to, std::initializer_list<uint8_t> bytes) {
    put_bytes(to, bytes.begin(), static_cast<uint16_t>(bytes.size()));
}

std::string line_start(const char* number, const char* name) {
    return std::string(number) + ' ' + name;
}

// The line of a one-byte output service, out of line: the services that a
// program calls for every byte it writes stay small with the trace off.
[[gnu::noinline]] void trace_byte(Trace& trace, const char* number, const char* name,
                                  uint8_t byte) {
    trace.line(line_start(number, name) + ' ' + Trace::quote_byte(byte));
}
}  // namespace

// The argument is moved into config_ first, so the other members are built from config_ and not
// from the parameter. That holds only while config_ is declared ahead of them in the class.
Machine::Machine(MachineConfig config)
    : config_(std::move(config)),
      screen_(config_.screen_observer, memory_.base()),
      tick_clock_(memory_.base(), config_.clock),
      output_refresh_(config_.screen_observer, config_.clock),
      key_ring_(memory_.base()),
      keyboard_(config_.keys),
      console_keyboard_(config_.console_keys),
      trace_(config_.trace, config_.keep_trace),
      drives_(config_.drives) {
    write_bios_data();
    keyboard_.attach_ring(&key_ring_);
    write_dos_tables();
    for (const BuiltinProgram& program : config_.programs) {
        // Both sides need the name: drives_ resolves a path to a built-in program's name, and
        // loader_ then looks up the program by that name.
        loader_.add_builtin(program);
        drives_.add_builtin_file(program.name);
    }
}

Machine::~Machine() = default;

void Machine::write_bios_data() {
    // What programs read there directly (the screen keeps its own): the
    // equipment word (a colour display, 80x25), the memory size in KiB, and
    // an empty keyboard buffer from 001Eh to 003Eh.
    memory_.set_word(bios_data_segment, 0x10, 0x0020);
    memory_.set_word(bios_data_segment, 0x13, 640);
    memory_.set_word(bios_data_segment, BiosKeyRing::start, BiosKeyRing::first_word);
    memory_.set_word(bios_data_segment, BiosKeyRing::end, BiosKeyRing::past_words);
    key_ring_.reset();
}

// Made on the first request, so a machine that is never asked for it does not carry one.
DosRunner& Machine::dos_runner() {
    if (!dos_runner_) dos_runner_ = std::make_unique<DosRunner>(*this);
    return *dos_runner_;
}

// With no environment segment and no program path in the start, create_environment() chooses the
// strings itself and makes up a path from the current drive and the program's name.
RunResult Machine::run(const BuiltinProgram& program, const std::string& tail) {
    ProgramStart start;
    start.tail = tail;
    return start_program(program, start);
}

// Only sets up a process and runs nothing: the program has no entry, and the caller goes on inside
// the new process. The result is dropped, so a failed creation shows only in that no process was
// added.
void Machine::boot(const std::string& tail, uint16_t image_paragraphs) {
    ProgramStart start;
    start.tail = tail;
    (void)create_process(BuiltinProgram{"PROGRAM.COM", nullptr, image_paragraphs}, start);
}

// Turns each way a program can end into one result: a returned code, a ProgramEnd thrown from deep
// inside it, or the end of the input. Any other exception passes through once the process has been
// cleaned up. A built-in program that starts another comes back here through the loader, so these
// calls nest.
RunResult Machine::start_program(const BuiltinProgram& program, const ProgramStart& start) {
    if (const DosResult<> created = create_process(program, start); !created)
        return failure_of(created);
    ProgramRun result;
    // Taken after the new process is pushed, so it counts that process: 1 for the first program, 2
    // for its child. The cleanup below uses it to tell this level's process from those stacked on
    // top.
    const size_t depth = processes_.size();
    uint8_t how = termination::normal;
    try {
        // An entry that returns no code leaves return_code as ProgramRun sets it, and no
        // end_program line is traced.
        if (const std::optional<uint8_t> code = program.entry(*this, *this)) {
            trace_end_program(*code);
            result.return_code = *code;
        }
    } catch (const ProgramEnd& end) {
        result.return_code = end.return_code;
        how = end.how;
    } catch (const OutOfInput&) {
        // Out of input ends every program: each level cleans up its own
        // process; the first one reports it.
        end_abandoned(depth);
        // A child's level passes the exception on so that its parent ends too; only the outermost
        // level turns it into a result.
        if (depth != 1) throw;
        result.end = ProgramRun::End::out_of_input;
        return result;
    } catch (...) {
        end_abandoned(depth);
        throw;
    }
    // Children that were loaded but not ended still lie above this process. end_process() takes
    // whatever is last, so they have to go first.
    end_loaded_children(depth);
    end_process(result.return_code, how);
    if (how == termination::ctrl_c) result.end = ProgramRun::End::ctrl_c;
    return result;
}

void Machine::end_loaded_children(size_t depth) {
    // Stops at the first process that was not merely loaded, since such a one has its own
    // start_program() or runner to end it.
    while (processes_.size() > depth && processes_.back().loaded_only)
        end_process(0, termination::normal);
}

void Machine::end_abandoned(size_t depth) {
    end_loaded_children(depth);
    // A final end may have ended the process before something was thrown.
    if (processes_.size() == depth) end_process(0, termination::normal);
}

// Leaves the child as the current process although none of its code has run: from here on,
// services that look at the current process see the child. The mark lets end_loaded_children()
// remove it if it is never ended by itself.
DosResult<uint16_t> Machine::load_process(const BuiltinProgram& program,
                                          const ProgramStart& start) {
    if (const DosResult<> created = create_process(program, start); !created)
        return failure_of(created);
    current_process().loaded_only = true;
    return current_process().psp_segment;
}

void Machine::end_loaded_process(uint8_t return_code, uint8_t how) {
    end_process(return_code, how);
}

// Either a complete process is pushed or nothing is kept: every failure after the environment is
// allocated frees what was taken so far. The environment comes first because the program's block
// then takes the largest free block whole, which could leave no room for it.
DosResult<> Machine::create_process(const BuiltinProgram& program, const ProgramStart& start) {
    const DosResult<uint16_t> environment = create_environment(start, program.name);
    if (!environment) return failure_of(environment);
    const uint16_t env = *environment;
    // A program is loaded owning the largest free block, as DOS loads it.
    const DosResult<uint16_t> largest = memory_.allocate_largest(loading_owner);
    if (!largest) {
        (void)memory_.free(env);
        return failure_of(largest);
    }
    const uint16_t psp = *largest;
    // The least the program can do with: its prefix, its image and the room behind the image.
    // Summed in 32 bits, so a large image cannot wrap the sum round to a small number.
    const uint32_t needed =
        uint32_t{psp_paragraphs} + program.image_paragraphs + paragraphs_past_image;
    if (memory_.block(psp)->paragraphs < needed) {
        (void)memory_.free(psp);
        (void)memory_.free(env);
        return dos_failure(dos_error::not_enough_memory);
    }
    (void)memory_.set_owner(env, psp);
    (void)memory_.set_owner(psp, psp);
    // Read before the push below, while the last process is still the parent. The first program
    // has none and gets 0.
    const uint16_t parent = has_process() ? current_process().psp_segment : 0;
    write_psp(psp, env, parent, start);

    Process process;
    process.psp_segment = psp;
    // The stack starts right behind the prefix and the image.
    process.stack_segment = static_cast<uint16_t>(psp + psp_paragraphs + program.image_paragraphs);
    process.transfer_address = prefix(psp).default_transfer_area();
    process.env_segment = env;
    processes_.push_back(process);
    if (trace_.on())
        trace_.line(line_start("--", "start") + ' ' + Trace::quote(program.name) +
                    " psp=" + Trace::hex16(psp) + " env=" + Trace::hex16(env) +
                    " tail=" + Trace::quote(start.tail.substr(0, max_tail).c_str()));
    return {};
}

// Gives the entries, each with its terminator, but without the empty entry that ends the block, so
// the caller can add its own end. A block holding A=1, B=2 and the empty entry gives 8 bytes: two
// entries of three characters and two terminators.
std::string Machine::environment_strings(uint16_t segment) const {
    const std::optional<MemoryBlock> block = memory_.block(segment);
    uint32_t limit = block ? block->paragraphs * 16u : max_environment;
    // The scan stays inside the smallest of the block, DOS's limit and what is left of memory
    // behind the segment. A program may name a segment that is no block; then the last two alone
    // bound it.
    limit = std::min({limit, max_environment, Memory::size - segment * 16u});
    if (segment > Memory::last_base_below_wrap) memory_.reach_past_first_megabyte();
    const uint8_t* bytes = memory_.base() + segment * 16u;
    std::string strings;
    uint32_t i = 0;
    // Entries up to the empty one that ends the block.
    while (i < limit && bytes[i] != 0) {
        while (i < limit && bytes[i] != 0) strings += static_cast<char>(bytes[i++]);
        // Added even when the limit cut the entry short, so what is returned is a run of
        // terminated strings in any case.
        strings += '\0';
        ++i;
    }
    return strings;
}

// The strings come from the segment the caller named, else from a copy of the parent's
// environment, else, for the first program, from the configuration. The block returned still
// belongs to the loading owner, and create_process() must hand it over or free it.
DosResult<uint16_t> Machine::create_environment(const ProgramStart& start, const char* name) {
    std::string strings;
    if (start.env_segment != 0) {
        strings = environment_strings(start.env_segment);
    } else if (has_process()) {
        strings = environment_strings(prefix(current_process().psp_segment).env_segment());
    } else {
        for (const auto& [variable, value] : config_.environment) {
            strings += variable + '=' + value;
            strings += '\0';
        }
    }
    strings += '\0';
    // DOS 3 and later put a count word (1) and the program's path behind.
    std::string path = start.program_path;
    // Drive numbers start at 0 for A:, so drive 2 and the name EDIT.COM give C:\EDIT.COM.
    if (path.empty())
        path = std::string(1, static_cast<char>('A' + drives_.current_drive())) + ":\\" + name;
    // The count word has its low byte first: 01h, then 00h.
    strings += '\1';
    strings += '\0';
    strings += path;
    strings += '\0';
    // The 100h bytes beyond the limit leave room for the count word and the path. The check also
    // keeps the paragraph count below well within 16 bits.
    if (strings.size() > max_environment + 0x100) return dos_failure(dos_error::not_enough_memory);
    // Rounded up to whole paragraphs: 33 bytes take (33 + 15) / 16 = 3.
    const auto paragraphs = static_cast<uint16_t>((strings.size() + 15) / 16);
    const DosResult<uint16_t> env = memory_.allocate(paragraphs, loading_owner);
    if (!env) return failure_of(env);
    std::copy(strings.begin(), strings.end(), memory_.base() + *env * 16u);
    return env;
}

// Needs psp to be an allocated block already, because the memory top is worked out from that
// block's size. The whole prefix is zeroed first, so fields not set here read as 0 and not as what
// an earlier program left in memory.
void Machine::write_psp(uint16_t psp, uint16_t env, uint16_t parent, const ProgramStart& start) {
    uint8_t* bytes = memory_.base() + psp * 16u;
    std::fill(bytes, bytes + ProgramPrefix::size, 0);
    ProgramPrefix prefix = this->prefix(psp);
    put_bytes(prefix.exit_call(), {0xCD, 0x20});        // INT 20h
    put_bytes(prefix.call_gate(), {0xCD, 0x21, 0xCB});  // INT 21h, RETF
    // The first segment past the program's block: a prefix at 1000h with 9000h paragraphs gives
    // A000h.
    prefix.set_memory_top(static_cast<uint16_t>(psp + memory_.block(psp)->paragraphs));
    prefix.set_parent(parent);
    prefix.set_env_segment(env);
    put_bytes(prefix.first_fcb(), start.first_fcb, ProgramPrefix::fcb_size);
    put_bytes(prefix.second_fcb(), start.second_fcb, ProgramPrefix::fcb_size);
    // A longer tail is cut to what the prefix can hold, and the count byte tells the cut length.
    const auto count = static_cast<uint16_t>(std::min<size_t>(start.tail.size(), max_tail));
    prefix.set_tail_count(static_cast<uint8_t>(count));
    put_bytes(prefix.tail_text(), reinterpret_cast<const uint8_t*>(start.tail.data()), count);
    // The carriage return ends the text but is not counted: a tail of 3 characters has a count of
    // 3 and the return at offset 3.
    far_set(far_add(prefix.tail_text(), count), carriage_return);
    write_handle_table(psp, parent);
}

ProgramPrefix Machine::prefix(uint16_t psp) {
    return ProgramPrefix(memory_.far(psp, 0));
}

// Ends the last process, which has to exist. Its files are closed while it is still the current
// process, and its memory is freed after the pop, environment included, since that block was given
// the prefix as its owner.
void Machine::end_process(uint8_t return_code, uint8_t how) {
    // A copy, because the segment is still needed after pop_back() has destroyed the element.
    const Process ended = processes_.back();
    close_handle_table(ended.psp_segment);
    remove_pipe_files(ended.psp_segment);
    fcb_files_.close_owned_by(ended.psp_segment);
    processes_.pop_back();
    memory_.free_owned_by(ended.psp_segment);
    // The parent, a prompt too perhaps, gets its own end-of-file mark.
    end_of_input_given_ = false;
    // The current process is now the parent. The code goes in the low byte and the manner of
    // ending in the high byte: code 05h with manner 02h reads as 0205h.
    if (has_process())
        current_process().child_return_code = static_cast<uint16_t>(return_code | how << 8);
    if (!trace_.on()) return;
    trace_.line(line_start("--", "end") + " psp=" + Trace::hex16(ended.psp_segment) + " code=" +
                Trace::hex8(return_code) + (how == termination::ctrl_c ? " ctrl-c" : ""));
}

// A built-in program's data can lie in the host's memory, where no segment and offset exist, so
// such a pointer gets a fixed word. The cut to four characters keeps just the digits of each
// number.
std::string Machine::describe(FarPtr p) const {
    uint16_t segment = 0;
    uint16_t offset = 0;
    if (!memory_.contains(p, segment, offset)) return "program-data";
    return Trace::hex16(segment).substr(0, 4) + ':' + Trace::hex16(offset).substr(0, 4);
}

// INT 21h

void Machine::display_char(uint8_t byte) {
    // The note and the redirection are dealt with only here, so that a plain byte goes straight to
    // the screen.
    if (trace_.on() || output_redirected()) [[unlikely]] {
        TracedCall call(trace_, "21.02 display_char", Report::value);
        display(byte, call.note);
        return;
    }
    screen_.teletype(byte);
}

// Shows a byte on the screen unless standard output is redirected; then it goes to handle 1, and
// the outcome of that write is dropped.
void Machine::display(uint8_t byte, CallNote& note) {
    if (note.on()) note.add(' ' + Trace::quote_byte(byte));
    if (!output_redirected()) {
        screen_.teletype(byte);
        return;
    }
    // Not the console's: "-> redirected" ends the line after the byte.
    note.add(" -> redirected");
    (void)write_handle(1, &byte, 1);
}

// Lets the observer bring its picture up to date before a read that may wait for the user, then
// tells output_refresh_ that the screen has just been shown.
void Machine::show_before_key_read() {
    if (config_.screen_observer == nullptr) return;
    config_.screen_observer->before_key_read(screen_);
    output_refresh_.shown(screen_);
}

// Reports the end of the input as false and does not throw, since its callers differ there:
// next_key_byte() ends the program at once, while key_or_end_of_file() first gives a mark.
bool Machine::take_key_byte(uint8_t& byte, CallNote& note) {
    show_before_key_read();
    if (!keyboard_.read_byte(byte)) {
        note.add(" -> out of input");
        return false;
    }
    if (note.on()) note.add(" -> " + Trace::hex8(byte));
    return true;
}

uint8_t Machine::next_key_byte(CallNote& note) {
    uint8_t byte = 0;
    if (!take_key_byte(byte, note)) throw OutOfInput{};
    return byte;
}

// At the end of the input a program gets DOS's end-of-file mark (1Ah) once,
// so that the prompt can carry out a last line and end by itself; a read
// after that ends the program as any read past the end does.
uint8_t Machine::key_or_end_of_file(uint8_t end_mark, CallNote& note) {
    uint8_t byte = 0;
    if (take_key_byte(byte, note)) return byte;
    // Checked before it is set, so the first miss returns the mark and the second throws.
    // end_process() clears it for the next program.
    if (end_of_input_given_) throw OutOfInput{};
    end_of_input_given_ = true;
    return end_mark;
}

// Has no break check: a Ctrl-C comes back to the program as an ordinary byte. Redirected input
// goes before the keyboard.
uint8_t Machine::direct_key(CallNote& note) {
    if (uint8_t byte = 0; redirected_input_byte(byte, note)) return byte;
    return key_or_end_of_file(end_of_file_key, note);
}

uint8_t Machine::read_key_direct() {
    TracedCall call(trace_, "21.07 read_key_direct", Report::value);
    return direct_key(call.note);
}

bool Machine::key_ready() {
    return keyboard_.key_ready();
}

// Written straight to the screen and not through display(), so the ^C appears there even when
// output is redirected.
void Machine::show_break() {
    for (const uint8_t shown : {'^', 'C', '\r', '\n'}) screen_.teletype(shown);
}

// An extended key arrives as two bytes, 00h and then a scan code. A scan code may have the same
// value as Ctrl-C without being one, so the caller must say which kind of byte it read.
uint8_t Machine::break_checked(bool scan_code, uint8_t byte) {
    if (byte == ctrl_c_key && !scan_code) {
        // DOS's break: shown, then the running program is ended.
        show_break();
        throw ProgramEnd{0, termination::ctrl_c};
    }
    return byte;
}

uint8_t Machine::read_key() {
    TracedCall call(trace_, "21.08 read_key", Report::value);
    if (uint8_t byte = 0; redirected_input_byte(byte, call.note)) return byte;
    // Has to be asked before the read, because the read takes the pending scan code away.
    const bool scan_code = keyboard_.scan_code_pending();
    return break_checked(scan_code, next_key_byte(call.note));
}

// Differs from read_key() at the end of the input: here the program gets one end-of-file mark
// before a further read ends it. Redirected bytes skip the break check in both.
uint8_t Machine::key_without_echo(CallNote& note) {
    if (uint8_t byte = 0; redirected_input_byte(byte, note)) return byte;
    const bool scan_code = keyboard_.scan_code_pending();
    return break_checked(scan_code, key_or_end_of_file(text::control::end_of_file, note));
}

void Machine::select_drive(uint8_t drive) {
    TracedCall call(trace_, "21.0E select_drive", Report::value);
    if (call.note.on()) call.note.add(' ' + Trace::hex8(drive));
    drives_.select_drive(drive);
}

void Machine::set_transfer_address(FarPtr area) {
    TracedCall call(trace_, "21.1A set_transfer_address", Report::value);
    if (call.note.on()) call.note.add(' ' + describe(area));
    // Kept for each process, so a child that sets its own transfer area leaves its parent's as it
    // was.
    current_process().transfer_address = area;
}

FarPtr Machine::get_transfer_address() {
    TracedCall call(trace_, "21.2F get_transfer_address", Report::value);
    const FarPtr area = current_process().transfer_address;
    if (call.note.on()) call.note.add(" -> " + describe(area));
    return area;
}

// The call opens the trace line and reports the result, while delete_at() adds the arguments and
// does the work. The memory, search and rename calls below are split in the same way.
bool Machine::delete_file(const char* path) {
    TracedCall call(trace_, "21.41 delete_file", Report::carry);
    return answer(call.finish(delete_at(path, call.note)));
}

DosResult<> Machine::delete_at(const char* path, CallNote& note) {
    if (note.on()) note.add(' ' + Trace::quote(path));
    return drives_.delete_file(path);
}

bool Machine::resize_memory(uint16_t segment, uint16_t paragraphs) {
    TracedCall call(trace_, "21.4A resize_memory", Report::carry);
    return answer(call.finish(resize_block(segment, paragraphs, call.note)));
}

DosResult<> Machine::resize_block(uint16_t segment, uint16_t paragraphs, CallNote& note) {
    if (note.on())
        note.add(" segment=" + Trace::hex16(segment) + " paragraphs=" + Trace::hex16(paragraphs));
    return memory_.resize(segment, paragraphs);
}

bool Machine::load_and_execute(const char* path, ExecBlock& block, SavedStack& saved_stack) {
    // The stack is the host's; nothing to keep across the call.
    (void)saved_stack;
    return answer(execute(path, block));
}

// For a built-in program the loader leads back to start_program(), so the child has run and ended,
// and its return word is in this process, by the time the call is finished.
DosResult<> Machine::execute(const char* path, ExecBlock& block) {
    TracedCall call(trace_, "21.4B load_and_execute", Report::carry);
    if (call.note.on()) {
        call.note.add(' ' + Trace::quote(path) + " env=" + Trace::hex16(block.env_segment) +
                      " tail=" + describe(block.command_tail));
        // The child's own calls come between these two lines.
        trace_.line("21.4B load_and_execute" + call.note.text());
    }
    return call.finish(loader_.load_and_execute(*this, path, block));
}

// Apart from end_program() because start_program() writes the same line for an entry that simply
// returns its code.
void Machine::trace_end_program(uint8_t return_code) {
    if (trace_.on()) trace_.line("21.4C end_program " + Trace::hex8(return_code));
}

void Machine::end_program(uint8_t return_code) {
    trace_end_program(return_code);
    end_with(return_code);
}

// Does not return when it throws: the ProgramEnd unwinds the program up to the start_program()
// that called it, which then ends the process.
void Machine::end_with(uint8_t return_code) {
    // Only for the outermost program; a child still has a parent to go back to and takes the
    // exception.
    if (final_end_ != nullptr && processes_.size() == 1) {
        // The last program ends: as start_program() would end it, and then
        // the host, without an exception unwound through the program.
        end_process(return_code, termination::normal);
        ProgramRun run;
        run.return_code = return_code;
        final_end_->program_ended(run);
    }
    throw ProgramEnd{return_code, termination::normal};
}

uint16_t Machine::child_return_code() {
    TracedCall call(trace_, "21.4D child_return_code", Report::value);
    return take_child_return_code(call.note);
}

uint16_t Machine::take_child_return_code(CallNote& note) {
    // As DOS: the word is given once, then reads as 0.
    const uint16_t word = current_process().child_return_code;
    current_process().child_return_code = 0;
    if (note.on()) note.add(" -> " + Trace::hex16(word));
    return word;
}

// Names the file found, which drives_ keeps only as its last find, so this has to follow the
// search directly. A failed search adds nothing.
DosResult<> Machine::search_note(const DosResult<>& found, CallNote& note) {
    if (found && note.on())
        note.add_after_carry(" found=" + Trace::quote(drives_.last_found().c_str()));
    return found;
}

bool Machine::find_first(const char* pattern, uint8_t attributes) {
    TracedCall call(trace_, "21.4E find_first", Report::carry);
    return answer(call.finish(search_first(pattern, attributes, call.note)));
}

DosResult<> Machine::search_first(const char* pattern, uint8_t attributes, CallNote& note) {
    if (note.on()) note.add(' ' + Trace::quote(pattern) + " attributes=" + Trace::hex8(attributes));
    return search_note(drives_.find_first(pattern, attributes, current_process().transfer_address),
                       note);
}

bool Machine::find_next() {
    TracedCall call(trace_, "21.4F find_next", Report::carry);
    return answer(call.finish(search_next(call.note)));
}

// Gets no pattern: the search goes on from the state that find_first() left in the transfer area,
// so a program has to keep that area, and its address, unchanged between the calls.
DosResult<> Machine::search_next(CallNote& note) {
    if (note.on()) note.add(' ' + describe(current_process().transfer_address));
    return search_note(drives_.find_next(current_process().transfer_address), note);
}

bool Machine::rename_file(const char* old_path, const char* new_path) {
    TracedCall call(trace_, "21.56 rename_file", Report::carry);
    return answer(call.finish(rename_at(old_path, new_path, call.note)));
}

DosResult<> Machine::rename_at(const char* old_path, const char* new_path, CallNote& note) {
    if (note.on()) note.add(' ' + Trace::quote(old_path) + ' ' + Trace::quote(new_path));
    return drives_.rename_file(old_path, new_path);
}

// INT 10h

uint8_t Machine::get_video_mode() {
    TracedCall call(trace_, "10.0F get_video_mode", Report::value);
    return video_mode(call.note);
}

uint8_t Machine::video_mode(CallNote& note) {
    if (note.on()) note.add(" -> " + Trace::hex8(screen_.mode()));
    return screen_.mode();
}

void Machine::set_video_mode(uint8_t mode) {
    TracedCall call(trace_, "10.00 set_video_mode", Report::value);
    change_video_mode(mode, call.note);
}

void Machine::change_video_mode(uint8_t mode, CallNote& note) {
    if (note.on()) note.add(' ' + Trace::hex8(mode));
    screen_.set_mode(mode);
}

void Machine::set_cursor_position(uint8_t page, uint8_t row, uint8_t column) {
    TracedCall call(trace_, "10.02 set_cursor_position", Report::value);
    move_cursor(page, row, column, call.note);
}

void Machine::move_cursor(uint8_t page, uint8_t row, uint8_t column, CallNote& note) {
    if (note.on())
        note.add(" page=" + std::to_string(page) + " row=" + std::to_string(row) +
                 " column=" + std::to_string(column));
    screen_.set_cursor_on(page, row, column);
}

void Machine::get_cursor_position(uint8_t& row, uint8_t& column) {
    TracedCall call(trace_, "10.03 get_cursor_position", Report::value);
    cursor_position(row, column, call.note);
}

void Machine::cursor_position(uint8_t& row, uint8_t& column, CallNote& note) {
    row = static_cast<uint8_t>(screen_.cursor_row());
    column = static_cast<uint8_t>(screen_.cursor_column());
    if (note.on()) note.add(" -> row=" + std::to_string(row) + " column=" + std::to_string(column));
}

// Unlike display_char(), this goes to the screen even when standard output is redirected, since
// INT 10h knows nothing of DOS handles.
void Machine::teletype_output(uint8_t byte) {
    // The traced call apart, so that the call made for every byte written
    // stays a straight store into the screen.
    if (trace_.on()) [[unlikely]] {
        traced_output("10.0E", "teletype_output", byte);
        return;
    }
    screen_.teletype(byte);
}

void Machine::traced_output(const char* number, const char* name, uint8_t byte) {
    trace_byte(trace_, number, name, byte);
    screen_.teletype(byte);
}

// The two segments that create_process() worked out for the running program.
ProgramLayout Machine::program_layout() {
    return {current_process().psp_segment, current_process().stack_segment};
}

FarPtr Machine::far_address(uint16_t segment, uint16_t offset) {
    return memory_.far(segment, offset);
}

}  // namespace platform::emulated
