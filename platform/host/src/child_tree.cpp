// SPDX-License-Identifier: GPL-2.0-or-later
#include "child_tree.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace platform::host::child_tree {

namespace {

struct Process {
    pid_t pid;
    pid_t parent;
    pid_t group;
    bool alive;  // not a zombie
};

// The fields of /proc/PID/stat after the name, which may itself hold
// blanks and parentheses: "pid (name) state ppid pgrp ...".
bool read_process(int proc, const char* pid_text, Process& process) {
    char path[64];
    std::strcpy(path, pid_text);
    std::strcat(path, "/stat");
    const int fd = openat(proc, path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char text[512];
    const ssize_t length = read(fd, text, sizeof text - 1);
    close(fd);
    if (length <= 0) return false;
    text[length] = '\0';
    const char* name_end = std::strrchr(text, ')');
    if (name_end == nullptr || name_end[1] != ' ') return false;
    char state = 0;
    int parent = 0;
    int group = 0;
    if (std::sscanf(name_end + 2, "%c %d %d", &state, &parent, &group) != 3) return false;
    process = {static_cast<pid_t>(std::atoi(pid_text)), parent, group,
               state != 'Z' && state != 'X'};
    return true;
}

// Every process of the system, as far as /proc shows them; empty without it.
std::vector<Process> all_processes() {
    std::vector<Process> processes;
    const int proc = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (proc < 0) return processes;
    DIR* listing = fdopendir(proc);
    if (listing == nullptr) {
        close(proc);
        return processes;
    }
    while (const dirent* entry = readdir(listing)) {
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
        Process process{};
        if (read_process(proc, entry->d_name, process)) processes.push_back(process);
    }
    closedir(listing);
    return processes;
}

bool contains(const std::vector<pid_t>& pids, pid_t pid) {
    for (pid_t each : pids) {
        if (each == pid) return true;
    }
    return false;
}

// The live descendants of this program: with this program the subreaper,
// everything its children started, wherever it moved.
std::vector<pid_t> descendants() {
    const std::vector<Process> processes = all_processes();
    std::vector<pid_t> found{getpid()};
    for (bool grown = true; grown;) {
        grown = false;
        for (const Process& process : processes) {
            if (contains(found, process.parent) && !contains(found, process.pid)) {
                found.push_back(process.pid);
                grown = true;
            }
        }
    }
    std::vector<pid_t> live;
    for (const Process& process : processes) {
        if (process.alive && process.pid != getpid() && contains(found, process.pid))
            live.push_back(process.pid);
    }
    return live;
}

}  // namespace

bool adopt_orphans() {
    static const bool adopted = prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) == 0;
    return adopted;
}

void signal_all(pid_t group, int signal_number, bool skip_group) {
    if (!skip_group) kill(-group, signal_number);
    for (pid_t pid : descendants()) {
        if (!skip_group || getpgid(pid) != group) kill(pid, signal_number);
    }
}

bool any_left(pid_t group, pid_t& child, int& child_status) {
    int status = 0;
    pid_t ended = 0;
    while ((ended = waitpid(-1, &status, WNOHANG)) > 0) {
        if (ended == child) {
            child_status = status;
            child = 0;
        }
    }
    // Every descendant descends from a child of this program's that has not
    // ended (the subreaper's), so a child still there is all it takes; a
    // group of zombies alone has a parent left that still runs.
    return ended == 0 || kill(-group, 0) == 0;
}

}  // namespace platform::host::child_tree
