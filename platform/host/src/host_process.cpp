#include "platform/host/host_process.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <string>

extern char** environ;

namespace platform::host {

namespace {

// Ignores SIGINT and SIGQUIT for as long as it lives, as system() does while
// it waits.
class InterruptsIgnored {
  public:
    InterruptsIgnored() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGINT, &ignore, &saved_interrupt_);
        sigaction(SIGQUIT, &ignore, &saved_quit_);
    }
    ~InterruptsIgnored() {
        sigaction(SIGINT, &saved_interrupt_, nullptr);
        sigaction(SIGQUIT, &saved_quit_, nullptr);
    }
    InterruptsIgnored(const InterruptsIgnored&) = delete;
    InterruptsIgnored& operator=(const InterruptsIgnored&) = delete;

  private:
    struct sigaction saved_interrupt_ {};
    struct sigaction saved_quit_ {};
};

// The spawn attributes and file actions, released on every way out.
class SpawnSetup {
  public:
    explicit SpawnSetup(const emulated::HostStart& start) {
        posix_spawnattr_init(&attributes_);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGINT);
        sigaddset(&defaults, SIGQUIT);
        posix_spawnattr_setsigdefault(&attributes_, &defaults);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attributes_, &none);
        posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
        posix_spawn_file_actions_init(&actions_);
        // The program's descriptor stays open in the child: a script's
        // interpreter opens the script through it, and a program that reads
        // itself (a self-extracting archive) finds itself through argv[0].
        const int program = start.program->file->descriptor();
        posix_spawn_file_actions_adddup2(&actions_, program, program);
        if (start.working_directory != nullptr)
            posix_spawn_file_actions_addfchdir_np(&actions_, start.working_directory->descriptor());
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions_);
        posix_spawnattr_destroy(&attributes_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    const posix_spawnattr_t* attributes() const { return &attributes_; }
    const posix_spawn_file_actions_t* actions() const { return &actions_; }

  private:
    posix_spawnattr_t attributes_;
    posix_spawn_file_actions_t actions_;
};

emulated::HostExit wait_for(pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return {false, errno, false, 0};
    }
    emulated::HostExit exit;
    if (WIFSIGNALED(status)) {
        exit.signalled = true;
        exit.status = WTERMSIG(status);
    } else {
        exit.status = WEXITSTATUS(status);
    }
    return exit;
}

}  // namespace

// The program as the kernel is given it: its descriptor, never its path.
std::string descriptor_path(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

emulated::HostExit PosixProcessRunner::run(const emulated::HostStart& start) {
    const std::string program = descriptor_path(start.program->file->descriptor());
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : start.arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    SpawnSetup setup(start);
    if (terminal_ != nullptr) terminal_->leave_raw_mode();
    emulated::HostExit exit;
    {
        InterruptsIgnored ignored;
        pid_t child = 0;
        const int failure = posix_spawn(&child, program.c_str(), setup.actions(),
                                        setup.attributes(), argv.data(), environ);
        exit = failure != 0 ? emulated::HostExit{false, failure, false, 0} : wait_for(child);
    }
    if (terminal_ != nullptr) terminal_->enter_raw_mode();
    return exit;
}

}  // namespace platform::host
