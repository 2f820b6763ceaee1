// SPDX-License-Identifier: GPL-2.0-or-later
// Random COM images on the emulated PC's CPU, each as a child of a built-in
// parent on a real host folder mounted as C:, beside which lies a folder
// that no program may see or change. Every run ends (by itself, by a fault
// or by the CPU time limit) and never takes the host program down.
// Input: the COM image.
#include <filesystem>
#include <fstream>

#include "fuzz_support.hpp"
#include "platform/emulated/devices/keyboard.hpp"
#include "platform/emulated/kernel/dos_image.hpp"
#include "platform/emulated/kernel/machine.hpp"
#include "platform/host/host_folder.hpp"
#include "sandbox_folders.hpp"

namespace {

namespace fs = std::filesystem;

struct Folders : fuzz::SandboxFolders {
    Folders() { keep_outside(); }

    void fill_inside(const uint8_t* image, size_t size) {
        fs::remove_all(inside);
        fs::create_directories(inside / "sub");
        std::ofstream(inside / "file.txt") << "file";
        fs::create_directory_symlink("../outside", inside / "out");
        std::ofstream(inside / "PROG.COM", std::ios::binary)
            .write(reinterpret_cast<const char*>(image), static_cast<std::streamsize>(size));
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    static Folders folders;
    if (size > platform::emulated::max_com_size) return 0;
    folders.fill_inside(input, size);
    platform::emulated::KeyQueue keys = platform::emulated::KeyQueue::from_text("yn\r");
    platform::emulated::MachineConfig config;
    config.drives.emplace_back(
        'C', folders.inside.string(),
        platform::host::HostFolder::open(folders.inside.string()).value_or(nullptr));
    config.keys = &keys;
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
    return 0;
}
