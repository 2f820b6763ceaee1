// SPDX-License-Identifier: GPL-2.0-or-later
// DOS paths of any bytes against a real host folder mounted as C:. The
// folder holds a file, a directory, and symbolic links to a folder and a
// file beside it; no service may ever see, change or run anything outside
// the mounted folder. Input: a list of operations, each an operation byte,
// an attribute byte and two NUL-ended paths.
#include <filesystem>
#include <fstream>

#include "fuzz_support.hpp"
#include "platform/emulated/kernel/drives.hpp"
#include "platform/host/host_folder.hpp"
#include "sandbox_folders.hpp"

namespace {

namespace fs = std::filesystem;
using platform::emulated::DosDirectory;
using platform::emulated::DosPath;
using platform::emulated::Drives;

// Drives count from zero here, A: as 0, so 2 is the C: that is mounted below.
constexpr uint8_t drive_c = 2;
constexpr size_t most_operations = 16;

struct Folders : fuzz::SandboxFolders {
    Folders() {
        fs::create_directories(outside / "deep");
        std::ofstream(outside / "deep" / "x.txt") << "deep";
        keep_outside();
    }

    // Made afresh for every input, since the operations delete and rename entries. remove_all
    // takes a symbolic link away without following it, so the clearing leaves the linked folder
    // alone. Link targets are relative to the folder that holds the link: "../outside" in `inside`
    // is its sibling, while ".." in `sub` is `inside` itself, a loop within the mount.
    void fill_inside() {
        fs::remove_all(inside);
        fs::create_directories(inside / "sub");
        std::ofstream(inside / "file.txt") << "file";
        std::ofstream(inside / "sub" / "x.dat") << "x";
        fs::create_directory_symlink("../outside", inside / "out");
        fs::create_symlink("../outside/secret.txt", inside / "secret.txt");
        fs::create_directory_symlink("..", inside / "sub" / "up");
    }
};

// Resolves the path as if SUB were the current directory. A refused path is fine; an accepted one
// must have a drive from 0 to 25 and directory components that are already in canonical form, so
// that making them canonical again changes nothing and no dot component is left to climb with.
void check_resolution(const std::string& path) {
    const DosDirectory current{"SUB"};
    const auto result = platform::emulated::resolve_dos_path(path.c_str(), drive_c, current);
    if (!result) return;
    const DosPath& resolved = *result;
    FUZZ_CHECK(resolved.drive < 26);
    for (const std::string& component : resolved.directory) {
        std::string canonical;
        FUZZ_CHECK(component != "." && component != "..");
        FUZZ_CHECK(platform::emulated::canonical_dos_name(component, canonical));
        FUZZ_CHECK(canonical == component);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    static Folders folders;
    folders.fill_inside();
    std::vector<platform::emulated::DriveMount> mounts;
    mounts.emplace_back(
        'C', folders.inside.string(),
        platform::host::HostFolder::open(folders.inside.string()).value_or(nullptr));
    Drives drives(mounts);
    drives.select_drive(drive_c);
    uint8_t dta[128] = {};
    const platform::FarPtr area = platform::far_from_near(dta);

    fuzz::Fields fields(input, size);
    for (size_t i = 0; i < most_operations; ++i) {
        const uint8_t operation = fields.next_byte();
        const uint8_t attributes = fields.next_byte();
        const std::string first = fields.next();
        const std::string second = fields.next();
        // Two empty paths with operation byte 0 end the list, whatever the attribute byte; with
        // byte 6 they still run as a find first, since 6 % 6 is 0.
        if (first.empty() && second.empty() && operation == 0) break;
        const auto path = fuzz::exact_copy(first);
        const auto other = fuzz::exact_copy(second);
        check_resolution(first);
        switch (operation % 6) {
            case 0:
                if (drives.find_first(path.get(), attributes, area)) {
                    // No count bounds this loop, so a search that never finishes shows up as a
                    // hang.
                    while (drives.find_next(area)) {
                    }
                }
                break;
            case 1: {
                const platform::emulated::ExecTarget target = drives.resolve_program(path.get());
                if (target.kind == platform::emulated::ExecTarget::Kind::host_file) {
                    // The closing slash keeps a sibling whose name merely begins with the same
                    // letters from passing. The comparison is of text only and would accept the
                    // link secret.txt, hence the symlink check after it.
                    const std::string prefix = folders.inside.string() + '/';
                    FUZZ_CHECK(target.host_path.rfind(prefix, 0) == 0);
                    FUZZ_CHECK(!fs::is_symlink(target.host_path));
                }
                break;
            }
            case 2:
                (void)drives.change_directory(path.get());
                break;
            case 3:
                (void)drives.delete_file(path.get());
                break;
            case 4:
                (void)drives.rename_file(path.get(), other.get());
                break;
            default: {
                // Whatever directory was entered, get current directory's
                // 64-byte answer holds it.
                (void)drives.change_directory(path.get());
                // Drive 0 is the current drive in this call, C: since select_drive.
                const auto directory = drives.current_directory(0);
                FUZZ_CHECK(directory.has_value() && directory->size() <= 63);
                break;
            }
        }
        FUZZ_CHECK(folders.outside_unchanged());
        // is_symlink looks at the link itself, so this fails if an operation removed, renamed or
        // replaced it.
        FUZZ_CHECK(fs::is_symlink(folders.inside / "out"));
        FUZZ_CHECK(fs::is_symlink(folders.inside / "secret.txt"));
    }
    // Nothing appeared beside the two folders.
    size_t entries = 0;
    // The iterator does not descend and skips the dot entries, so only `inside` and `outside`
    // count; a file renamed to a place beside them would make three.
    for (const auto& entry : fs::directory_iterator(folders.root)) {
        (void)entry;
        ++entries;
    }
    FUZZ_CHECK(entries == 2);
    return 0;
}
