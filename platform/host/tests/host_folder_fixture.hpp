// SPDX-License-Identifier: GPL-2.0-or-later
// A temporary host folder mounted as drive C:, with helpers to lay out
// files, links and attributes and to walk searches.
#pragma once

#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dos.hpp"
#include "platform/emulated/kernel/drives.hpp"
#include "platform/host/host_folder.hpp"
#include "platform/testing/host_files.hpp"

namespace platform::host::testing {

namespace fs = std::filesystem;

using testing_support::host_names;
using testing_support::read_file;
using testing_support::set_dos_attributes;
using testing_support::TemporaryFolder;
using testing_support::write_file;

struct Found {
    std::string name;
    uint8_t attributes;
    friend bool operator==(const Found&, const Found&) = default;
};

inline std::ostream& operator<<(std::ostream& out, const Found& found) {
    return out << found.name << "/" << std::hex << int{found.attributes};
}

// Drive C: on a temporary folder and a transfer area for its searches.
struct DriveFixture {
    TemporaryFolder root{"quorlix-drive"};  // holds the drive folder and what lies outside it
    fs::path folder = root.path() / "drive";
    emulated::Drives drives{mount()};
    uint8_t dta[128] = {};

    std::vector<emulated::DriveMount> mount() {
        fs::create_directory(folder);
        return {host_drive('C', folder.string())};
    }

    FarPtr area() { return far_from_near(dta); }
    std::string record_name() const {
        return reinterpret_cast<const char*>(dta + platform::FindRecord::name_offset);
    }

    // Every entry a search finds, or the error of the find first.
    std::vector<Found> find_all(const char* pattern, uint8_t mask,
                                uint16_t* first_error = nullptr) {
        std::vector<Found> found;
        emulated::DosResult<> next = drives.find_first(pattern, mask, area());
        if (!next && first_error != nullptr) *first_error = next.error();
        while (next) {
            found.push_back({record_name(), platform::FindRecord(area()).attribute()});
            next = drives.find_next(area());
        }
        return found;
    }

    std::vector<std::string> names(const char* pattern, uint8_t mask = 0) {
        std::vector<std::string> result;
        for (const Found& f : find_all(pattern, mask)) result.push_back(f.name);
        return result;
    }
};

// Starts `path` as a parent program would: its own block shrunk first, so
// that the child has memory, and an empty command tail. True when it ran.
inline bool execute_with_empty_tail(Dos& dos, const char* path) {
    dos.resize_memory(dos.program_layout().psp_segment, 0x100);
    uint8_t tail[] = {0, 0x0D};
    ExecBlock block{};
    block.command_tail = far_from_near(tail);
    SavedStack saved{};
    return dos.load_and_execute(path, block, saved);
}

// Makes the system call `call` fail with `error` in this process from now
// on, as an older kernel (ENOSYS) or a system-call filter that does not know
// it (EPERM) would.
inline bool refuse_call(unsigned call, int error) {
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, call, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<unsigned>(error) & 0xFFFF)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// getxattrat, Linux 6.13 and later.
inline bool refuse_getxattrat(int error) {
    return refuse_call(464, error);
}

// Runs `body` in a child process with `call` failing with ENOSYS; true when
// the child ended with 0.
template <typename Body>
inline bool without_call(unsigned call, Body body) {
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        if (!refuse_call(call, ENOSYS)) _exit(2);
        _exit(body() ? 0 : 1);
    }
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace platform::host::testing
