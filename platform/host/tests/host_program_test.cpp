// SPDX-License-Identifier: GPL-2.0-or-later
// Programs of a host folder: opened, checked and started through one
// descriptor each, the child working in a descriptor of its directory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "host_folder_fixture.hpp"
#include "platform/emulated/kernel/machine.hpp"
#include "platform/host/host_process.hpp"

namespace platform::host {
namespace {

using emulated::ExecTarget;
using testing::DriveFixture;
using testing::read_file;
using testing::write_file;
namespace dos_error = emulated::dos_error;
namespace fs = std::filesystem;

constexpr fs::perms executable = fs::perms::owner_all;
constexpr fs::perms not_executable = fs::perms::owner_read | fs::perms::owner_write;

struct FileCase {
    const char* label;
    std::string bytes;
    fs::perms permissions;
    uint16_t error;  // 0: a program
    bool script;
};

TEST(HostProgram, OpensRegularExecutableElfProgramsAndScriptsOnly) {
    const FileCase cases[] = {
        {"script", "#!/bin/sh\n", executable, 0, true},
        {"elf",
         std::string("\x7F"
                     "ELF\x02\x01",
                     6),
         executable, 0, false},
        {"script for others only", "#!/bin/sh\n", fs::perms::owner_read | fs::perms::others_exec, 0,
         true},
        {"script without execute bit", "#!/bin/sh\n", not_executable, dos_error::invalid_format,
         false},
        {"DOS program", std::string("MZ\x90\x00", 4), executable, dos_error::invalid_format, false},
        {"one byte of a script", "#", executable, dos_error::invalid_format, false},
        {"empty", "", executable, dos_error::invalid_format, false},
    };
    for (const FileCase& c : cases) {
        DriveFixture f;
        write_file(f.folder / "prog.exe", c.bytes);
        fs::permissions(f.folder / "prog.exe", c.permissions);
        const ExecTarget target = f.drives.resolve_program("PROG.EXE");
        if (c.error != 0) {
            EXPECT_EQ(target.kind, ExecTarget::Kind::none) << c.label;
            EXPECT_EQ(target.error, c.error) << c.label;
            continue;
        }
        ASSERT_EQ(target.kind, ExecTarget::Kind::host_file) << c.label;
        EXPECT_EQ(target.program.script, c.script) << c.label;
        // The descriptor held is the file checked, never one of the
        // standard descriptors.
        struct stat held {};
        struct stat named {};
        ASSERT_EQ(fstat(target.program.file->descriptor(), &held), 0);
        ASSERT_EQ(stat((f.folder / "prog.exe").c_str(), &named), 0);
        EXPECT_EQ(held.st_ino, named.st_ino) << c.label;
        EXPECT_GE(target.program.file->descriptor(), 3) << c.label;
        EXPECT_NE(fcntl(target.program.file->descriptor(), F_GETFD) & FD_CLOEXEC, 0) << c.label;
    }
}

TEST(HostProgram, LinksFifosAndDirectoriesAreNoPrograms) {
    DriveFixture f;
    write_file(f.root.path() / "outside", "#!/bin/sh\n");
    fs::permissions(f.root.path() / "outside", executable);
    fs::create_symlink(f.root.path() / "outside", f.folder / "link.exe");
    ASSERT_EQ(mkfifo((f.folder / "fifo.exe").c_str(), 0755), 0);
    fs::create_directory(f.folder / "dir.exe");
    struct Case {
        const char* path;
        uint16_t error;
    };
    for (const Case& c :
         {Case{"LINK.EXE", dos_error::file_not_found}, Case{"FIFO.EXE", dos_error::file_not_found},
          Case{"DIR.EXE", dos_error::access_denied},
          Case{"MISSING.EXE", dos_error::file_not_found}}) {
        const ExecTarget target = f.drives.resolve_program(c.path);
        EXPECT_EQ(target.kind, ExecTarget::Kind::none) << c.path;
        EXPECT_EQ(target.error, c.error) << c.path;
    }
}

// A script that notes where it ran and what it was started as.
void write_marker_script(const fs::path& path) {
    write_file(path, "#!/bin/sh\npwd > ran\nprintf '%s' \"$0\" > zero\n");
    fs::permissions(path, executable);
}

TEST(HostProgram, StartsTheFileOpenedInTheDirectoryOpenedAfterBothAreMovedAway) {
    DriveFixture f;
    fs::create_directory(f.folder / "sub");
    write_marker_script(f.folder / "sub" / "prog.exe");
    ASSERT_TRUE(f.drives.change_directory("SUB"));
    const ExecTarget target = f.drives.resolve_program("PROG.EXE");
    ASSERT_EQ(target.kind, ExecTarget::Kind::host_file);
    const std::unique_ptr<emulated::HostHandle> directory = f.drives.open_current_directory();
    ASSERT_NE(directory, nullptr);

    // The names now lead elsewhere: another folder in SUB's place, and in
    // it a program of the same name that would leave a file of its own.
    fs::rename(f.folder / "sub", f.root.path() / "moved");
    fs::create_directory(f.folder / "sub");
    write_file(f.folder / "sub" / "prog.exe", "#!/bin/sh\ntouch impostor\n");
    fs::permissions(f.folder / "sub" / "prog.exe", executable);

    PosixProcessRunner runner;
    emulated::HostStart start;
    start.program = &target.program;
    start.working_directory = directory.get();
    start.host_path = target.host_path;
    const emulated::HostRun exit = runner.run(start);
    ASSERT_TRUE(exit);
    EXPECT_EQ(exit->status, 0);
    EXPECT_EQ(read_file(f.root.path() / "moved" / "ran"),
              fs::canonical(f.root.path() / "moved").string() + "\n");
    EXPECT_FALSE(fs::exists(f.folder / "sub" / "impostor"));
    EXPECT_FALSE(fs::exists(f.folder / "sub" / "ran"));
    // The script is read through the descriptor it was started from.
    EXPECT_EQ(read_file(f.root.path() / "moved" / "zero").rfind("/dev/fd/", 0), 0u);
}

TEST(HostProgram, ScriptWithoutItsInterpreterIsABadFormatToDos) {
    DriveFixture f;
    write_file(f.folder / "orphan.exe", "#!/no/such/interpreter\necho hi\n");
    fs::permissions(f.folder / "orphan.exe", executable);
    PosixProcessRunner runner;
    emulated::MachineConfig config;
    config.drives = {host_drive('C', f.folder.string())};
    config.host_runner = &runner;
    config.keep_trace = true;
    emulated::Machine machine(std::move(config));
    machine.boot("");
    EXPECT_FALSE(testing::execute_with_empty_tail(machine, "ORPHAN.EXE"));
    bool reported = false;
    for (const std::string& line : machine.trace().lines())
        reported = reported || line.find("AX=000Bh") != std::string::npos;
    EXPECT_TRUE(reported);
}

// A load from a directory that is not there says so, as when the name is
// missing, after one look at the folder: a launcher trying extensions
// along PATH asks for many such paths.
TEST(HostProgram, ALoadFromADirectoryThatIsNotThereLooksOnce) {
    DriveFixture f;
    constexpr int files = 50;
    for (int i = 0; i < files; ++i) write_file(f.folder / ("f" + std::to_string(i) + ".txt"));
    fs::create_directory(f.folder / "BIN");
    write_file(f.folder / "BIN" / "TOOL.SH", "#!/bin/sh\nexit 0\n");
    fs::permissions(f.folder / "BIN" / "TOOL.SH", executable);
    PosixProcessRunner runner;
    emulated::MachineConfig config;
    config.drives = {host_drive('C', f.folder.string())};
    config.host_runner = &runner;
    emulated::Machine machine(std::move(config));
    machine.boot("");
    const uint64_t before = names_read();
    EXPECT_FALSE(testing::execute_with_empty_tail(machine, "NONE\\TOOL.SH"));
    EXPECT_EQ(machine.last_error(), dos_error::path_not_found);
    // The root's names (and BIN), read once for the mixed-case spellings.
    EXPECT_EQ(names_read() - before, files + 1u);
    EXPECT_FALSE(testing::execute_with_empty_tail(machine, "BIN\\NONE.SH"));
    EXPECT_EQ(machine.last_error(), dos_error::file_not_found);
    EXPECT_TRUE(testing::execute_with_empty_tail(machine, "BIN\\TOOL.SH"));
}

// The emulated PC starts only host programs it did not write: a DOS
// program that creates (truncates) an executable script, writes a script
// of its own into it and starts it gets "bad format" rather than host code
// of its own making.
// mov bx,1000h; mov ah,4Ah; int 21h (shrink); mov ah,3Ch; xor cx,cx;
// mov dx,name; int 21h; jc fail; mov bx,ax; mov ah,40h; mov cx,24;
// mov dx,script; int 21h; mov ah,3Eh; int 21h; mov dx,name; mov bx,block;
// mov [tailseg],cs; mov ax,4B00h; int 21h; jc fail; mov ax,4C00h; int 21h;
// fail: mov ah,4Ch; int 21h
const std::string writes_and_starts_a_script(
    "\xbb\x00\x10\xb4\x4a\xcd\x21\xb4\x3c\x31\xc9\xba\x3c\x01\xcd\x21\x72\x26\x89\xc3\xb4\x40"
    "\xb9\x18\x00\xba\x44\x01\xcd\x21\xb4\x3e\xcd\x21\xba\x3c\x01\xbb\x5c\x01\x8c\x0e\x60\x01"
    "\xb8\x00\x4b\xcd\x21\x72\x05\xb8\x00\x4c\xcd\x21\xb4\x4c\xcd\x21"
    "TOOL.SH\0#!/bin/sh\ntouch ESCAPED\n"
    "\x00\x00\x6a\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x0d",
    108);

TEST(HostProgram, AFileTheProgramWroteIsNeverStartedAsAHostChild) {
    DriveFixture f;
    write_file(f.folder / "TOOL.SH", "#!/bin/sh\necho harmless\n");
    fs::permissions(f.folder / "TOOL.SH", fs::perms(0755));
    write_file(f.folder / "RW.COM", writes_and_starts_a_script);
    PosixProcessRunner runner;
    emulated::MachineConfig config;
    config.drives = {host_drive('C', f.folder.string())};
    config.host_runner = &runner;
    emulated::Machine machine(std::move(config));
    machine.boot("");
    ASSERT_TRUE(testing::execute_with_empty_tail(machine, "RW.COM"));
    EXPECT_EQ(machine.child_return_code(), dos_error::invalid_format);
    EXPECT_FALSE(fs::exists(f.folder / "ESCAPED"));
    EXPECT_EQ(read_file(f.folder / "TOOL.SH"), "#!/bin/sh\ntouch ESCAPED\n");
    EXPECT_EQ(fs::status(f.folder / "TOOL.SH").permissions(), fs::perms(0644));
}

// Opened to write or to read and write, created over or made new: no
// execute bit stays (nor set-user-ID); opened to read, the file is left as
// it is and still starts.
TEST(HostProgram, WritingAFileDropsItsExecuteBits) {
    struct Case {
        const char* label;
        std::function<bool(emulated::Machine&)> call;
        fs::perms after;
    };
    const Case cases[] = {
        {"open to read", [](auto& m) { return m.open_handle("TOOL", 0).has_value(); },
         fs::perms(04755)},
        {"open to write", [](auto& m) { return m.open_handle("TOOL", 1).has_value(); },
         fs::perms(0644)},
        {"open to read and write", [](auto& m) { return m.open_handle("TOOL", 2).has_value(); },
         fs::perms(0644)},
        {"create over it", [](auto& m) { return m.create_handle("TOOL", 0, false).has_value(); },
         fs::perms(0644)},
    };
    for (const Case& c : cases) {
        DriveFixture f;
        write_file(f.folder / "TOOL", "#!/bin/sh\n");
        fs::permissions(f.folder / "TOOL", fs::perms(04755));
        emulated::MachineConfig config;
        config.drives = {host_drive('C', f.folder.string())};
        emulated::Machine machine(std::move(config));
        machine.boot("");
        ASSERT_TRUE(c.call(machine)) << c.label;
        EXPECT_EQ(fs::status(f.folder / "TOOL").permissions(), c.after) << c.label;
        const ExecTarget target = f.drives.resolve_program("TOOL");
        EXPECT_EQ(target.kind == ExecTarget::Kind::host_file, c.after == fs::perms(04755))
            << c.label;
        // A rename never puts a file of its own in a program's place.
        ASSERT_TRUE(machine.create_handle("NEW", 0, true).has_value()) << c.label;
        EXPECT_FALSE(machine.rename_file("NEW", "TOOL")) << c.label;
    }
}

}  // namespace
}  // namespace platform::host
