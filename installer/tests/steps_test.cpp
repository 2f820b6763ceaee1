// SPDX-License-Identifier: GPL-2.0-or-later
// The listing and installation steps on the emulated PC, over a real temporary
// folder mounted as C:, with small host scripts standing in for the archive
// and the setup program, and built-in recorders on Z: where the bytes of the
// DOS command tail are the point.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "installer/installer.hpp"
#include "platform/emulated/kernel/machine.hpp"
#include "platform/host/host_folder.hpp"
#include "platform/host/host_process.hpp"
#include "platform/testing/host_files.hpp"
#include "programs/programs.hpp"

namespace installer {
namespace {

namespace fs = std::filesystem;
using platform::emulated::BuiltinProgram;
using platform::emulated::Machine;
using platform::emulated::MachineConfig;

// What a built-in recorder found in its program segment prefix.
struct TailRecord {
    std::string program;
    std::string tail;  // the count's worth of text bytes
    std::string first_fcb_name;
};

enum class Step { listing, installation };

// Everything one run of a step needs, reached by the built-in entries that
// capture it.
struct StepsRun {
    InstallerData data;
    Step step = Step::installation;
    std::vector<TailRecord> tails;
};

void steps_entry(platform::Dos& dos, StepsRun& run) {
    bind(run.data, dos);
    start_up(run.data);
    console::set_bios_output(run.data.console);
    console::print_text(run.data.console, "text from before the step");
    if (run.step == Step::listing) {
        list_directory(run.data);
        dos.end_program(0);
    }
    run_installation(run.data);
}

constexpr char vortalin_name[] = "VORTALIN.EXE";
constexpr char qrxsetup_name[] = "QRXSETUP.EXE";
constexpr char lister_name[] = "LISTER.COM";

// A built-in program of Z: that records its command tail and first FCB.

void record_tail(platform::Dos& dos, const char* name, StepsRun& run) {
    uint16_t psp = dos.program_layout().psp_segment;
    TailRecord record{name, {}, {}};
    const platform::ProgramPrefix prefix(dos.far_address(psp, 0));
    const uint8_t count = prefix.tail_count();
    for (uint8_t i = 0; i < count; ++i) {
        record.tail +=
            static_cast<char>(platform::far_get(platform::far_add(prefix.tail_text(), i)));
    }
    for (uint16_t i = 1; i <= 11; ++i) {
        record.first_fcb_name +=
            static_cast<char>(platform::far_get(platform::far_add(prefix.first_fcb(), i)));
    }
    run.tails.push_back(record);
    dos.end_program(0);
}

using testing_support::read_file;

void write_file(const fs::path& path, const std::string& text, bool executable = false) {
    std::ofstream(path, std::ios::binary) << text;
    if (executable) {
        fs::permissions(path,
                        fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
    }
}

class StepsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directory(folder);
        write_file(root / "setup-standin", setup_script(), true);
    }

    // A host script that logs its name, a tag, its argument count and each
    // argument in hex, one line per run.
    std::string logging_script(const std::string& label) const {
        return "#!/bin/sh\n"
               "line='" +
               label +
               " '\"$#\"\n"
               "for argument in \"$@\"; do\n"
               "  line=\"$line $(printf '%s' \"$argument\" | od -An -tx1 | tr -d ' \\n')\"\n"
               "done\n"
               "printf '%s\\n' \"$line\" >>'" +
               log_path.string() + "'\n";
    }

    std::string setup_script() const { return logging_script("qrxsetup"); }

    // The archive stand-in: logs its run and, like the real archive, puts
    // the setup program into the current directory.
    std::string archive_script(const std::string& tag) const {
        return logging_script("vortalin-" + tag) + "cp '" + (root / "setup-standin").string() +
               "' qrxsetup.exe\n";
    }

    std::vector<std::string> log_lines() const {
        std::vector<std::string> lines;
        std::istringstream in(read_file(log_path));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    // Runs one step as the installer would, on a fresh machine.
    uint8_t run_step(Step step, std::vector<std::pair<std::string, std::string>> environment = {
                                    {"COMSPEC", "Z:\\COMMAND.COM"}, {"PATH", "Z:\\"}}) {
        MachineConfig config;
        config.environment = std::move(environment);
        config.drives = {platform::host::host_drive('C', folder.string())};
        config.host_runner = &runner;
        config.programs = programs::standard_programs();
        machine = std::make_unique<Machine>(config);
        for (const char* name : recorders) {
            machine->loader().add_builtin(
                {name, [this, name](platform::Dos& dos) { record_tail(dos, name, run); }, 0x10});
        }
        const BuiltinProgram installer{
            "INSTALL.COM", [this](platform::Dos& dos) { steps_entry(dos, run); }, 0x400};
        run.step = step;
        return machine->run(installer, "")->return_code;
    }

    std::string screen_text() const { return machine->screen().text_utf8(); }

    testing_support::TemporaryFolder temporary{"quorlix-steps"};
    fs::path root = temporary.path();
    fs::path folder = root / "c";
    fs::path log_path = root / "log";
    platform::host::PosixProcessRunner runner;
    std::vector<const char*> recorders;  // names of built-in tail recorders
    std::unique_ptr<Machine> machine;
    StepsRun run;
};

const std::string qrxsetup_argument = "qrxsetup.exe";
std::string hex(const std::string& text) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char byte : text) {
        out += digits[byte >> 4];
        out += digits[byte & 15];
    }
    return out;
}

TEST_F(StepsTest, NothingPresentStillTriesBothProgramsAndEndsWithZero) {
    write_file(folder / "keep.txt", "unrelated\n");
    recorders = {vortalin_name, qrxsetup_name};

    EXPECT_EQ(run_step(Step::installation), 0);

    // Found along PATH, on Z:, in the order of the steps, with the tails as
    // the programs see them in their prefix.
    ASSERT_EQ(run.tails.size(), 2u);
    EXPECT_EQ(run.tails[0].program, vortalin_name);
    EXPECT_EQ(run.tails[0].tail, " qrxsetup.exe");
    EXPECT_EQ(run.tails[0].first_fcb_name, "QRXSETUPEXE");
    EXPECT_EQ(run.tails[1].program, qrxsetup_name);
    EXPECT_EQ(run.tails[1].tail, std::string(" \xff"));
    EXPECT_EQ(run.tails[1].first_fcb_name, std::string("\xff       ") + "   ");

    std::vector<fs::path> left;
    for (const auto& entry : fs::directory_iterator(folder))
        left.push_back(entry.path().filename());
    EXPECT_EQ(left, std::vector<fs::path>{"keep.txt"});
    EXPECT_EQ(read_file(folder / "keep.txt"), "unrelated\n");
    EXPECT_EQ(screen_text().find("text from before"), std::string::npos) << screen_text();
}

TEST_F(StepsTest, NothingAnywhereEndsWithZeroAndTouchesNothing) {
    EXPECT_EQ(run_step(Step::installation), 0);
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_FALSE(fs::exists(log_path));
}

TEST_F(StepsTest, FirstRunThenSecondRun) {
    const std::string archive = archive_script("shipped");
    write_file(folder / "vortalin.095", archive, true);
    write_file(folder / "go-qrx.exe", "old\n");
    write_file(folder / "readme.qrx", "old\n");
    write_file(folder / "keep.txt", "unrelated\n");

    EXPECT_EQ(run_step(Step::installation), 0);
    EXPECT_FALSE(fs::exists(folder / "go-qrx.exe"));
    EXPECT_FALSE(fs::exists(folder / "readme.qrx"));
    EXPECT_FALSE(fs::exists(folder / "vortalin.095"));
    // DOS writes new names in upper case; the host folder may show either.
    fs::path runnable =
        fs::exists(folder / "VORTALIN.EXE") ? folder / "VORTALIN.EXE" : folder / "vortalin.exe";
    ASSERT_TRUE(fs::exists(runnable));
    EXPECT_EQ(read_file(runnable), archive);
    // The setup program's only argument is the single byte FFh.
    const std::vector<std::string> one_run{"vortalin-shipped 1 " + hex(qrxsetup_argument),
                                           "qrxsetup 1 ff"};
    EXPECT_EQ(log_lines(), one_run);

    EXPECT_EQ(run_step(Step::installation), 0);
    EXPECT_EQ(read_file(runnable), archive);
    EXPECT_FALSE(fs::exists(folder / "vortalin.095"));
    std::vector<std::string> two_runs = one_run;
    two_runs.insert(two_runs.end(), one_run.begin(), one_run.end());
    EXPECT_EQ(log_lines(), two_runs);
    EXPECT_EQ(read_file(folder / "keep.txt"), "unrelated\n");
}

TEST_F(StepsTest, BothArchiveNamesPresentRunsTheExistingOneAndKeepsBoth) {
    const std::string shipped = archive_script("shipped");
    const std::string runnable = archive_script("runnable");
    write_file(folder / "vortalin.095", shipped, true);
    write_file(folder / "vortalin.exe", runnable, true);

    EXPECT_EQ(run_step(Step::installation), 0);
    EXPECT_EQ(read_file(folder / "vortalin.095"), shipped);
    EXPECT_EQ(read_file(folder / "vortalin.exe"), runnable);
    EXPECT_EQ(log_lines(), (std::vector<std::string>{
                               "vortalin-runnable 1 " + hex(qrxsetup_argument), "qrxsetup 1 ff"}));
}

TEST_F(StepsTest, SetupAlreadyPresentRunsEvenWhenTheArchiveFails) {
    write_file(folder / "vortalin.exe", "#!/bin/sh\nexit 3\n", true);
    write_file(folder / "qrxsetup.exe", setup_script(), true);

    EXPECT_EQ(run_step(Step::installation), 0);
    EXPECT_EQ(log_lines(), std::vector<std::string>{"qrxsetup 1 ff"});
}

TEST_F(StepsTest, ListingShowsTheCurrentDirectoryThroughTheInterpreter) {
    write_file(folder / "vortalin.095", "archive\n");
    write_file(folder / "go-qrx.exe", "old\n");

    EXPECT_EQ(run_step(Step::listing), 0);
    std::string screen = screen_text();
    EXPECT_NE(screen.find("VORTALIN"), std::string::npos) << screen;
    EXPECT_NE(screen.find("GO-QRX"), std::string::npos) << screen;
    EXPECT_TRUE(fs::exists(folder / "vortalin.095"));
}

TEST_F(StepsTest, ListingReachesTheInterpreterWithAnEmptyTail) {
    recorders = {lister_name};

    EXPECT_EQ(run_step(Step::listing, {{"COMSPEC", "Z:\\LISTER.COM"}, {"PATH", "Z:\\"}}), 0);
    ASSERT_EQ(run.tails.size(), 1u);
    EXPECT_EQ(run.tails[0].tail, "/C dir/w ");
}

}  // namespace
}  // namespace installer
