// SPDX-License-Identifier: GPL-2.0-or-later
// For the targets that run a COM image on the emulated PC's CPU: the image
// lies as PROG.COM on a real host folder mounted as C:, beside a folder that
// no program may see or change, and runs as the child of a built-in parent.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "fuzz_support.hpp"
#include "platform/emulated/devices/keyboard.hpp"
#include "platform/emulated/kernel/machine.hpp"
#include "platform/host/host_folder.hpp"
#include "sandbox_folders.hpp"

namespace fuzz {

// `inside` holds a subfolder, file.txt with the given text, a link to
// `outside` and PROG.COM, made afresh for every image.
class ProgramFolders : public SandboxFolders {
  public:
    explicit ProgramFolders(std::string file_text) : file_text_(std::move(file_text)) {
        keep_outside();
    }

    void fill_inside(const uint8_t* image, size_t size) {
        namespace fs = std::filesystem;
        fs::remove_all(inside);
        fs::create_directories(inside / "sub");
        std::ofstream(inside / "file.txt") << file_text_;
        fs::create_directory_symlink("../outside", inside / "out");
        std::ofstream(inside / "PROG.COM", std::ios::binary)
            .write(reinterpret_cast<const char*>(image), static_cast<std::streamsize>(size));
    }

  private:
    std::string file_text_;
};

// Runs C:\PROG.COM of `folders` with `keys` typed, as the child of a parent
// that keeps only 4 KiB of its memory, for at most 50 ms of CPU time, and
// checks that `outside` is as it was.
inline void run_child_program(const ProgramFolders& folders, const char* keys) {
    platform::emulated::KeyQueue queue = platform::emulated::KeyQueue::from_text(keys);
    platform::emulated::MachineConfig config;
    config.drives.emplace_back(
        'C', folders.inside.string(),
        platform::host::HostFolder::open(folders.inside.string()).value_or(nullptr));
    config.keys = &queue;
    config.keys_redirected = true;
    config.cpu_time_limit_ms = 50;
    platform::emulated::Machine machine(std::move(config));
    const platform::emulated::BuiltinProgram parent{
        "PARENT.COM",
        [](platform::Dos& dos) {
            dos.resize_memory(dos.program_layout().psp_segment, 0x100);
            uint8_t tail[] = {0, 0x0D};
            platform::ExecBlock block{};
            block.command_tail = platform::far_from_near(tail);
            platform::SavedStack saved{};
            (void)dos.load_and_execute("PROG.COM", block, saved);
        },
        0x100};
    (void)machine.run(parent, "");
    FUZZ_CHECK(folders.outside_unchanged());
}

}  // namespace fuzz
