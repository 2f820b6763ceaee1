/*
 * Connects an emulated machine to the host's terminal or streams and runs one program in it.
 * `start_session` prepares descriptors and signals and reads the options, `Session::create` opens
 * the files and wires keys, observers and runner into the machine, and `Session::run` turns the
 * result into an exit status. The session is also the hook that the key sources call when a signal
 * interrupts them. `leave_raw_mode` and `enter_raw_mode` bracket the time a child has the
 * terminal, and `child_has_terminal_` keeps the hook idle in between.
 */
#include "platform/host/session.hpp"

#include <unistd.h>

#include <iostream>

#include "platform/host/signals.hpp"
#include "platform/host/standard_descriptors.hpp"

namespace platform::host {

using emulated::Screen;

// The terminal mirror and the screens file, both told of every event.
class Session::Observers final : public emulated::ScreenObserver {
  public:
    // Either pointer may be null, which leaves that output out. Neither is owned here.
    Observers(TerminalMirror* mirror, ScreensFile* screens) : mirror_(mirror), screens_(screens) {}

    void bell(const Screen& screen) override {
        if (mirror_ != nullptr) mirror_->bell(screen);
    }
    void before_key_read(const Screen& screen) override {
        if (screens_ != nullptr) screens_->before_key_read(screen);
        if (mirror_ != nullptr) mirror_->before_key_read(screen);
    }

  private:
    TerminalMirror* mirror_;
    ScreensFile* screens_;
};

// Whether input and output are terminals is settled once; all later choices between terminal and
// stream handling rest on these two answers.
Session::Session(const Options& options)
    : options_(options),
      input_is_terminal_(isatty(STDIN_FILENO) == 1),
      output_is_terminal_(isatty(STDOUT_FILENO) == 1),
      mirror_(STDOUT_FILENO),
      runner_(this) {}

// Defined here because `Observers` is complete only in this file, and destroying `observers_`
// needs the complete type.
Session::~Session() = default;

std::unique_ptr<Session> Session::create(const Options& options,
                                         std::vector<emulated::BuiltinProgram> programs,
                                         std::string& error) {
    // The session stays at one heap address while its ownership moves, which keeps valid the
    // pointers to it and its members handed out below.
    std::unique_ptr<Session> session(new Session(options));
    if (!options.screens_file.empty() && !session->screens_.open(options.screens_file)) {
        error = "cannot open the screens file " + options.screens_file;
        return nullptr;
    }
    if (!options.trace_file.empty() && !session->trace_.open(options.trace_file)) {
        error = "cannot open the trace file " + options.trace_file;
        return nullptr;
    }
    emulated::KeySource* keys = nullptr;
    InterruptHook* hook = session.get();
    if (session->input_is_terminal_) {
        session->terminal_keys_ = std::make_unique<TerminalKeys>(STDIN_FILENO, hook);
        keys = session->terminal_keys_.get();
    } else {
        session->stream_keys_ = std::make_unique<StreamKeys>(STDIN_FILENO, hook);
        keys = session->stream_keys_.get();
    }
    session->observers_ =
        std::make_unique<Observers>(session->output_is_terminal_ ? &session->mirror_ : nullptr,
                                    options.screens_file.empty() ? nullptr : &session->screens_);

    emulated::MachineConfig config;
    config.environment = options.environment;
    config.drives = options.drives;
    config.keys = keys;
    config.screen_observer = session->observers_.get();
    config.trace = options.trace_file.empty() ? nullptr : &session->trace_;
    config.host_runner = &session->runner_;
    config.programs = std::move(programs);
    // Built last: the configuration points at the keys, observers, trace and runner, which must
    // exist first and outlive the machine's use of them.
    session->machine_ = std::make_unique<emulated::Machine>(std::move(config));
    return session;
}

int Session::run(const emulated::BuiltinProgram& program) {
    if (output_is_terminal_) {
        TerminalSize size;
        // Either dimension being too small is enough: 80x24 warns, one row short. The program runs
        // all the same.
        if (terminal_size(STDOUT_FILENO, size) &&
            (size.rows < Screen::rows || size.columns < Screen::columns)) {
            std::cerr << "warning: the terminal is " << size.columns << "x" << size.rows
                      << "; the PC's screen needs 80x25\n";
        }
        mirror_.start();
    }
    if (input_is_terminal_) raw_mode_ = std::make_unique<RawMode>(STDIN_FILENO);

    const emulated::RunResult result = machine_->run(program, options_.tail);

    // The final screen is recorded here because the observers add screens only before key reads.
    // Without an open screens file this does nothing.
    screens_.append(machine_->screen());
    if (output_is_terminal_) mirror_.finish(machine_->screen());
    // Raw mode is given up before the messages below are written to what may be the same terminal.
    raw_mode_.reset();

    // Tested first: a program that never loaded has no meaningful end or return code.
    if (!result.loaded) {
        std::cerr << "the program could not be loaded (DOS error " << result.error << ")\n";
        return exit_status::not_loaded;
    }
    switch (result.end) {
        case emulated::RunResult::End::out_of_input:
            std::cerr << "end of input while the program waits for a key\n";
            return exit_status::out_of_input;
        case emulated::RunResult::End::ctrl_c:
            return exit_status::ctrl_c;
        case emulated::RunResult::End::normal:
            break;
    }
    return result.return_code;
}

// Brings the terminal up to date with the machine's screen before the child writes to it, then
// suspends raw mode. The flag is set last, so until then `interrupted` still answers signals.
void Session::leave_raw_mode() {
    if (output_is_terminal_) {
        mirror_.update(machine_->screen());
        mirror_.flush();
    }
    if (raw_mode_) raw_mode_->suspend();
    child_has_terminal_ = true;
}

// Only the continue note is discarded, since raw mode is resumed here anyway. A resize noted
// meanwhile is left for the next `interrupted`.
void Session::enter_raw_mode() {
    child_has_terminal_ = false;
    // A continue while the child ran: the child's own modes are over now.
    signals::take_continued();
    if (raw_mode_) raw_mode_->resume();
    if (output_is_terminal_) mirror_.detach(machine_->screen());
}

// While a child has the terminal this returns before taking either note, so that it neither
// changes the child's modes nor draws over its output.
void Session::interrupted() {
    if (child_has_terminal_) return;
    const bool continued = signals::take_continued();
    // Both notes are taken before either is tested, so one redraw answers a continue and a resize
    // that came together.
    const bool resized = signals::take_resized();
    // Whoever had the terminal while this process was stopped may have changed its modes; a resize
    // alone needs just the redraw.
    if (continued && raw_mode_) raw_mode_->resume();
    if ((continued || resized) && output_is_terminal_) {
        mirror_.start();
        mirror_.update(machine_->screen());
        mirror_.flush();
    }
}

// Null means there is nothing to run, and `status` then holds the exit status: the command line's
// own, or `bad_command_line` when a file could not be opened. On success `status` is left
// untouched.
std::unique_ptr<Session> start_session(int argc, const char* const* argv, const ProgramInfo& info,
                                       std::vector<emulated::BuiltinProgram> programs,
                                       int& status) {
    // Before anything is opened, so that nothing opened takes fd 0, 1 or 2.
    make_standard_descriptors_valid();
    signals::install();
    Options options;
    if (const auto early_status = parse_command_line(argc, argv, info, options)) {
        status = *early_status;
        return nullptr;
    }
    std::string error;
    auto session = Session::create(options, std::move(programs), error);
    if (!session) {
        std::cerr << info.name << ": " << error << '\n';
        status = exit_status::bad_command_line;
    }
    return session;
}

}  // namespace platform::host
