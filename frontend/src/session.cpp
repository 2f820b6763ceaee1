// SPDX-License-Identifier: GPL-2.0-or-later
#include "frontend/session.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>

#include "platform/host/code_pages.hpp"
#include "platform/host/shown_text.hpp"
#include "platform/host/signals.hpp"
#include "platform/host/standard_descriptors.hpp"
#include "platform/host/write_failure.hpp"

namespace frontend {

using namespace platform::host;

using emulated::Screen;

namespace {

// A message on standard error, in one write.
void report(const std::string& text) {
    [[maybe_unused]] const bool ignored = write_all(STDERR_FILENO, text);
}

}  // namespace

// The display and the screens file, each told of the events it uses.
class Session::Observers final : public emulated::ScreenObserver {
  public:
    // All three are borrowed from the session, which also owns this observer. The display is null
    // when the screens go to standard output, and the screens file is null when none was asked
    // for; each event tests for that.
    Observers(Session* session, Display* display, ScreensFile* screens)
        : session_(session), display_(display), screens_(screens) {}

    void bell(const Screen& screen) override {
        if (display_ != nullptr) display_->bell(screen);
    }
    void before_key_read(const Screen& screen) override {
        if (screens_ != nullptr) screens_->before_key_read(screen);
        if (display_ != nullptr) display_->before_key_read(screen);
        // A resize or continue that came while no key was awaited (during
        // output, or while a child had the terminal) is acted on now.
        if (signals::events_pending()) session_->interrupted();
    }
    void before_line_end(const Screen& screen) override {
        if (display_ != nullptr) display_->before_line_end(screen);
    }
    void before_clear(const Screen& screen) override {
        if (display_ != nullptr) display_->before_clear(screen);
    }
    void before_cursor_set(const Screen& screen, int row, int column) override {
        if (display_ != nullptr) display_->before_cursor_set(screen, row, column);
    }
    void output_pending(const Screen& screen) override {
        // Without a display the events are not looked at here; they stay pending until the next
        // key read.
        if (display_ == nullptr) return;
        display_->output_pending(screen);
        // A resize or continue during a long output is acted on now.
        if (signals::events_pending()) session_->interrupted();
    }

  private:
    Session* session_;
    Display* display_;
    ScreensFile* screens_;
};

// Host programs of the mounted folders start only when the user allowed
// them; otherwise loading one fails as DOS fails on a file that it cannot
// run (0Bh), and the first one refused is named at the end of the run.
class Session::HostPrograms final : public emulated::HostProcessRunner {
  public:
    // Holds a reference to the session's own runner, which therefore has to live as long as this
    // object.
    HostPrograms(PosixProcessRunner& runner, bool allowed) : runner_(runner), allowed_(allowed) {}

    emulated::HostRun run(const emulated::HostStart& start) override {
        if (allowed_) return runner_.run(start);
        if (!refused_) refused_ = start.dos_name;
        // ENOEXEC is the host's error for a file whose format cannot be run, so a refusal looks to
        // the caller like a start that failed.
        return emulated::not_started(ENOEXEC);
    }
    // The DOS name of the first program refused, if one was.
    const std::optional<std::string>& refused() const { return refused_; }

  private:
    PosixProcessRunner& runner_;
    bool allowed_;
    std::optional<std::string> refused_;
};

// Sets up only what cannot report a failure; create does the rest. The runner gets this session a
// second time only when the output of children belongs on the PC's screen, and a null pointer when
// they have the terminal to themselves.
Session::Session(const Options& options, const char* program_name)
    : options_(options),
      program_name_(program_name),
      input_is_terminal_(isatty(STDIN_FILENO) == 1),
      runner_(this, options.children_on_terminal ? nullptr : this),
      host_programs_(std::make_unique<HostPrograms>(runner_, options.host_programs)) {}

Session::~Session() {
    // The pointer set in create leads into code_page_, which is destroyed after this body, so it
    // has to be taken back first.
    emulated::set_code_page(nullptr);
}

// Builds the parts in the order in which they need each other. On a failure the half-made session
// is destroyed on return, and its destructor takes the code page back too.
HostResult<std::unique_ptr<Session>> Session::create(const Options& options,
                                                     std::vector<emulated::BuiltinProgram> programs,
                                                     const char* program_name) {
    std::unique_ptr<Session> session(new Session(options, program_name));
    HostResult<emulated::CodePage> code_page = load_code_page(options.code_page);
    if (!code_page) return host_failure(code_page.error());
    // Kept on the heap by the session, because set_code_page is given its address and not a copy.
    session->code_page_ = std::make_unique<emulated::CodePage>(*code_page);
    emulated::set_code_page(session->code_page_.get());
    if (!options.screens_file.empty()) {
        if (const HostResult<> opened = session->screens_.open(options.screens_file); !opened)
            return host_failure(opened.error());
    }
    if (!options.trace_file.empty()) {
        if (const HostResult<> opened = session->trace_.open(options.trace_file); !opened)
            return host_failure(opened.error());
    }
    // Either terminal_keys_ or stream_keys_ is made, never both, and keys points to the one in
    // use. Other methods test these members for null to tell the two cases apart.
    emulated::KeySource* keys = nullptr;
    InterruptHook* hook = session.get();
    if (session->input_is_terminal_) {
        session->terminal_keys_ = std::make_unique<TerminalKeys>(STDIN_FILENO, hook);
        keys = session->terminal_keys_.get();
    } else {
        session->stream_keys_ = std::make_unique<StreamKeys>(STDIN_FILENO, hook);
        keys = session->stream_keys_.get();
        // With standard input redirected, the machine gets a separate source for keys from the
        // terminal itself. Otherwise console_keys stays null in the configuration.
        session->console_keys_ = std::make_unique<ConsoleTerminalKeys>(hook);
    }
    // The screens on standard output take the display's place.
    if (options.screens_file != "-") {
        session->display_ = std::make_unique<Display>(STDOUT_FILENO, options.display);
    }
    session->observers_ =
        std::make_unique<Observers>(session.get(), session->display_.get(),
                                    options.screens_file.empty() ? nullptr : &session->screens_);

    // The configuration holds bare pointers to parts of the session, so those parts are made
    // before the machine and must not be replaced while it exists.
    emulated::MachineConfig config;
    config.environment = options.environment;
    config.drives = options.drives;
    config.dos_version = options.dos_version;
    config.keys = keys;
    config.keys_redirected = !session->input_is_terminal_;
    config.console_keys = session->console_keys_.get();
    config.screen_observer = session->observers_.get();
    config.clock = &session->clock_;
    config.trace = options.trace_file.empty() ? nullptr : &session->trace_;
    config.host_runner = session->host_programs_.get();
    config.programs = std::move(programs);
    session->machine_ = std::make_unique<emulated::Machine>(std::move(config));
    // Writes on the machine's screen, so it cannot be made before the machine.
    session->child_output_ = std::make_unique<emulated::ChildOutput>(session->machine_->screen());
    return session;
}

// Each return goes through finish or write_failed, directly or by way of pc_failed, and both end
// raw mode. A new way out has to do the same, or the shell is left with the terminal in raw mode.
int Session::run(const emulated::BuiltinProgram& program) {
    emulated::RunResult result = emulated::ProgramRun{};
    try {
        if (display_) display_->start();
        // Stays null when standard input is no terminal, which is why every use of raw_mode_ tests
        // it first.
        if (input_is_terminal_) raw_mode_ = std::make_unique<RawMode>(STDIN_FILENO);
        result = machine_->run(program, options_.tail);
    } catch (const WriteFailure& failure) {
        return write_failed(failure);
    } catch (const emulated::PcFailure& failure) {
        return pc_failed(failure);
    }
    return finish(result);
}

// An empty run serves as the result, so that finish does its usual closing work. A status other
// than 0 means that even the last screen could not be written; write_failed has dealt with that,
// and the reason given here is then left out.
int Session::pc_failed(const emulated::PcFailure& failure) {
    // The screen as it stands and the terminal given back, then why.
    if (const int status = finish(emulated::ProgramRun{}); status != 0) return status;
    report(std::string(program_name_) + ": the emulated PC cannot go on: " + failure.reason + '\n');
    return exit_status::pc_failed;
}

// Does not return. Either run comes back and its status ends the process, or the machine, told of
// this session by set_final_end, reports the end to program_ended, which exits from there.
void Session::run_to_end(const emulated::BuiltinProgram& program) {
    machine_->set_final_end(this);
    std::exit(run(program));
}

void Session::program_ended(const emulated::ProgramRun& run) {
    // exit does not unwind the stack, so nothing may depend on destructors of the callers' local
    // objects. finish writes the last screen and gives the terminal back before the process ends.
    std::exit(finish(run));
}

// The last screen goes to the screens file and the display first, then raw mode ends, and only
// then come the messages, so that they appear below the finished display on a terminal in its
// normal modes.
int Session::finish(const emulated::RunResult& result) {
    try {
        screens_.append(machine_->screen());
        if (display_) display_->finish(machine_->screen());
    } catch (const WriteFailure& failure) {
        return write_failed(failure);
    }
    raw_mode_.reset();
    tell_refused_host_program();
    return exit_status_of(result);
}

// Says nothing when no program was refused. The exit status is not affected: the DOS program saw a
// failed load and may have carried on.
void Session::tell_refused_host_program() const {
    const std::optional<std::string>& refused = host_programs_->refused();
    if (!refused) return;
    report(std::string(program_name_) + ": " + shown(*refused) +
           " is a host program (ELF or #!) and was not run; host programs in the mounted "
           "folders run only with --host-programs (or QUORLIX_HOST_PROGRAMS=1)\n");
}

int Session::write_failed(const WriteFailure& failure) {
    raw_mode_.reset();
    // A reader that closes the pipe early, as head does, is an ordinary end, so only the status
    // tells of it. The same error on another file, such as a screens file that is a named pipe,
    // gets the message.
    if (failure.standard_output && failure.error == EPIPE) return exit_status::pipe_closed;
    report(std::string(program_name_) + ": cannot write " + shown(failure.file) + ": " +
           std::strerror(failure.error) + '\n');
    return exit_status::write_failed;
}

// No result means that loading failed. Otherwise the way the program ended decides, and only a
// normal end passes on the program's own return code.
int Session::exit_status_of(const emulated::RunResult& result) const {
    if (!result) {
        report(std::string(program_name_) + ": the program could not be loaded (DOS error " +
               std::to_string(result.error()) + ")\n");
        return exit_status::not_loaded;
    }
    switch (result->end) {
        case emulated::ProgramRun::End::out_of_input:
            report(std::string(program_name_) +
                   ": end of input while the program waits for a key\n");
            return exit_status::out_of_input;
        case emulated::ProgramRun::End::ctrl_c:
            return exit_status::ctrl_c;
        case emulated::ProgramRun::End::normal:
            break;
    }
    return result->return_code;
}

// The display is brought up to date before the modes change, so that the child's output follows
// what the DOS program has written. From the flag on, interrupted leaves the terminal alone.
void Session::leave_raw_mode() {
    if (display_) display_->before_child(machine_->screen());
    if (raw_mode_) raw_mode_->suspend();
    child_has_terminal_ = true;
}

void Session::enter_raw_mode(bool interrupted) {
    child_has_terminal_ = false;
    // A continue while the child ran: the child's own modes are over now.
    signals::take_continued();
    // The modes come back before the display draws again. A resize that came while the child ran
    // is not taken here and stays pending for interrupted.
    if (raw_mode_) raw_mode_->resume();
    if (display_) display_->after_child(machine_->screen(), interrupted);
}

void Session::child_starting() {
    // Only redirected input has stream_keys_. What it has read but not used is given back before
    // the child starts, since the child shares the same standard input.
    if (stream_keys_) stream_keys_->give_back_unread();
    if (display_) display_->before_child(machine_->screen());
}

// The bytes go to the PC's screen first and the display shows them from there. Text that ends in a
// line end leaves the cursor in column 0 and is shown at once; a prompt such as "Name?" does not,
// and in stream mode waits for child_quiet or child_ended.
void Session::child_output(const uint8_t* bytes, size_t length) {
    child_output_->write(bytes, length);
    // Shown as it comes: the screen as it stands, or the text up to the last
    // line end; a line the child has not finished waits until it is quiet,
    // so that stream mode prints it once.
    if (display_ && (display_->screen_mode() || machine_->screen().cursor_column() == 0))
        display_->before_child(machine_->screen());
}

void Session::child_quiet() {
    if (display_) display_->before_child(machine_->screen());
}

void Session::child_ended() {
    // Comes before the display is told, so that anything this still puts on the screen is shown as
    // well.
    child_output_->finish();
    if (display_) display_->before_child(machine_->screen());
}

void Session::interrupted() {
    // The events are not taken here, so they remain pending: enter_raw_mode then takes the
    // continue, and a resize waits for the next look at the events.
    if (child_has_terminal_) return;
    // Both are taken before either is tested. Calling them inside the condition with || would skip
    // the second one after a continue and cause another redraw later.
    const bool continued = signals::take_continued();
    const bool resized = signals::take_resized();
    // The shell may have changed the terminal's modes while the process was stopped, so they are
    // set again before anything is drawn.
    if (continued && raw_mode_) raw_mode_->resume();
    if ((continued || resized) && display_) display_->refresh(machine_->screen());
}

namespace {

// A new handler takes no arguments, so the name has to be reachable from here. Only the pointer is
// kept; the text must last as long as the process.
const char* running_program_name = "";

// Out of memory: the terminal given back and a message, without allocating.
void on_out_of_memory() {
    signals::restore_terminal();
    const char* parts[] = {running_program_name, ": out of memory\n"};
    for (const char* part : parts) {
        [[maybe_unused]] const ssize_t ignored = write(STDERR_FILENO, part, std::strlen(part));
    }
    // Returning would make operator new call the handler again without end. _exit also skips
    // destructors and exit handlers, which might ask for memory.
    _exit(exit_status::out_of_memory);
}

}  // namespace

// Gives a session ready to run, or the status to exit with when there is nothing to run.
SessionStart start_session(int argc, const char* const* argv, const ProgramInfo& info,
                           std::vector<emulated::BuiltinProgram> programs) {
    // Before anything is opened, so that nothing opened takes fd 0, 1 or 2.
    make_standard_descriptors_valid();
    signals::install();
    // Set before the handler that reads it is installed.
    running_program_name = info.name;
    std::set_new_handler(on_out_of_memory);
    Options options;
    // Every status ends the start here, the 0 of --help and --version included.
    if (const auto early_status = parse_command_line(argc, argv, info, options))
        return tl::unexpected<int>(*early_status);
    HostResult<std::unique_ptr<Session>> session =
        Session::create(options, std::move(programs), info.name);
    if (!session) {
        report(std::string(info.name) + ": " + shown(session.error()) + '\n');
        // A code page, screens file or trace file that cannot be opened counts as a bad command
        // line, but without the pointer to --help.
        return tl::unexpected<int>(exit_status::bad_command_line);
    }
    return std::move(*session);
}

}  // namespace frontend
