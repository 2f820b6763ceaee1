// SPDX-License-Identifier: GPL-2.0-or-later
// FCBs as a program may make them up: random bytes at random places of the
// machine's memory (the top of the 1 MiB included), handed to the FCB
// services and to parse file name on a real host folder mounted as C:,
// beside which lies a folder that no call may see or change. Every call
// ends with DOS's answer and never takes the host program down.
// Input: a sequence of calls, each 13 bytes (the function, the FCB's and
// the transfer area's segment and offset, a record count, the options of
// parse file name) and the 44 bytes laid at the FCB's place.
#include <filesystem>
#include <fstream>

#include "fuzz_support.hpp"
#include "platform/emulated/kernel/drives.hpp"
#include "platform/emulated/kernel/fcb.hpp"
#include "platform/emulated/kernel/fcb_files.hpp"
#include "platform/emulated/kernel/memory.hpp"
#include "platform/host/host_folder.hpp"
#include "sandbox_folders.hpp"

namespace {

namespace fs = std::filesystem;
using platform::emulated::GuestAddress;

constexpr uint8_t functions[] = {0x0F, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16,
                                 0x17, 0x21, 0x22, 0x23, 0x24, 0x27, 0x28, 0x29};
constexpr size_t call_size = 13 + 44;

struct Folders : fuzz::SandboxFolders {
    Folders() { keep_outside(); }

    void fill_inside() {
        fs::remove_all(inside);
        fs::create_directories(inside / "SUB");
        std::ofstream(inside / "FILE.TXT") << "file contents";
        std::ofstream(inside / "DATA.DAT") << std::string(300, 'd');
        fs::create_directory_symlink("../outside", inside / "OUT");
        fs::create_symlink("../outside/secret.txt", inside / "LINK.TXT");
    }
};

uint16_t word(const uint8_t* bytes) {
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

void call(platform::emulated::FcbFiles& files, platform::emulated::Memory& memory,
          const uint8_t* input, uint32_t drives) {
    const uint8_t function = functions[input[0] % sizeof functions];
    const GuestAddress block{word(input + 1), word(input + 3)};
    const GuestAddress area{word(input + 5), word(input + 7)};
    const uint16_t count = word(input + 9);
    const uint8_t options = input[11];
    const uint16_t owner = input[12] % 2 == 0 ? 0x1000 : 0x2000;
    for (uint16_t i = 0; i < 44; ++i)
        memory.set_byte(block.segment, static_cast<uint16_t>(block.offset + i), input[13 + i]);
    switch (function) {
        case 0x0F:
            (void)files.open(block, owner);
            break;
        case 0x10:
            (void)files.close(block);
            break;
        case 0x11:
            (void)files.find_first(block, area);
            break;
        case 0x12:
            (void)files.find_next(block, area);
            break;
        case 0x13:
            (void)files.erase(block);
            break;
        case 0x14:
            (void)files.read_sequential(block, area);
            break;
        case 0x15:
            (void)files.write_sequential(block, area);
            break;
        case 0x16:
            (void)files.create(block, owner);
            break;
        case 0x17:
            (void)files.rename(block);
            break;
        case 0x21:
            (void)files.read_random(block, area);
            break;
        case 0x22:
            (void)files.write_random(block, area);
            break;
        case 0x23:
            (void)files.file_size(block);
            break;
        case 0x24:
            files.set_random_record(block);
            break;
        case 0x27:
            (void)files.read_block(block, area, count);
            break;
        case 0x28:
            (void)files.write_block(block, area, count);
            break;
        default: {
            // Parse file name from the FCB's bytes into the transfer area's place.
            uint8_t fcb[12];
            (void)platform::emulated::fcb::parse_file_name(input + 13, 44, options, fcb, drives);
            break;
        }
    }
    FUZZ_CHECK(files.open_count() <= platform::emulated::FcbFiles::max_open);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    static Folders folders;
    if (size > 64 * call_size) return 0;
    folders.fill_inside();
    std::vector<platform::emulated::DriveMount> mounts;
    mounts.emplace_back(
        'C', folders.inside.string(),
        platform::host::HostFolder::open(folders.inside.string()).value_or(nullptr));
    platform::emulated::Drives drives(mounts);
    platform::emulated::Memory memory;
    platform::emulated::FcbFiles files(memory, drives);
    for (size_t at = 0; at + call_size <= size; at += call_size)
        call(files, memory, input + at, 1u << 2);
    files.close_owned_by(0x1000);
    files.close_owned_by(0x2000);
    FUZZ_CHECK(files.open_count() == 0);
    FUZZ_CHECK(folders.outside_unchanged());
    return 0;
}
