// SPDX-License-Identifier: GPL-2.0-or-later
// Faults from the host during an installation: a file service that fails,
// a folder that turns read-only, files deleted or created by someone else
// between the installer's search and its action, children that crash or are
// killed. In each case the installer passes over the failed step, touches no
// file it did not mean to, never leaves the archive half-renamed, and ends
// with return code 0.
#include <sys/stat.h>

#include "base/testing/case_names.hpp"
#include "installer_run.hpp"

namespace robustness {
namespace {

using testing_support::CaseName;

namespace dos_error {
constexpr uint16_t access_denied = 5;
constexpr uint16_t drive_not_ready = 0x15;
constexpr uint16_t write_fault = 0x1D;
constexpr uint16_t general_failure = 0x1F;
constexpr uint16_t disk_full = 0x27;
}  // namespace dos_error

// What an installation left: the two old files deleted, the archive renamed,
// the archive run (it then extracts the setup program, which runs too).
struct Outcome {
    bool deleted;
    bool renamed;
    bool archive_ran;
};

struct ServiceFault {
    const char* name;
    Service service;
    uint16_t error;
    Outcome outcome;
};

class ServiceFails : public InstallerRun, public ::testing::WithParamInterface<ServiceFault> {};

TEST_P(ServiceFails, OnEveryCallTheOtherStepsStillRun) {
    const ServiceFault& fault = GetParam();
    write_distribution();
    const auto outside_before = snapshot(outside);
    faults->fail(fault.service, fault.error);

    EXPECT_EQ(run_step(Step::installation), 0);

    EXPECT_EQ(fs::exists(folder / "go-qrx.exe"), !fault.outcome.deleted);
    EXPECT_EQ(fs::exists(folder / "readme.qrx"), !fault.outcome.deleted);
    EXPECT_EQ(archive_names(), 1);
    EXPECT_EQ(fs::exists(folder / "vortalin.095"), !fault.outcome.renamed);
    if (fault.outcome.renamed) {
        ASSERT_FALSE(runnable_archive().empty());
        EXPECT_EQ(read_file(runnable_archive()), archive_script("shipped"));
    }
    const std::vector<std::string> ran{"vortalin-shipped", "qrxsetup"};
    EXPECT_EQ(log_lines(), fault.outcome.archive_ran ? ran : std::vector<std::string>{});
    EXPECT_EQ(read_file(folder / "keep.txt"), "the user's\n");
    EXPECT_EQ(snapshot(outside), outside_before);
    // Both programs were looked for, whatever happened before.
    EXPECT_TRUE(tried_to_run("vortalin.com"));
    EXPECT_TRUE(tried_to_run("qrxsetup.com"));
}

// Listing fails: no search finds anything. Finding one entry fails: the
// programs are not found. Delete or rename fails: only that step is lost.
INSTANTIATE_TEST_SUITE_P(
    Faults, ServiceFails,
    ::testing::Values(
        ServiceFault{
            "ListNotReady", Service::list, dos_error::drive_not_ready, {false, false, false}},
        ServiceFault{
            "ListGeneralFailure", Service::list, dos_error::general_failure, {false, false, false}},
        ServiceFault{
            "FindGeneralFailure", Service::find, dos_error::general_failure, {true, true, false}},
        ServiceFault{
            "RemoveWriteFault", Service::remove, dos_error::write_fault, {false, true, true}},
        ServiceFault{
            "RemoveAccessDenied", Service::remove, dos_error::access_denied, {false, true, true}},
        ServiceFault{"RenameDiskFull", Service::rename, dos_error::disk_full, {true, false, false}},
        ServiceFault{"RenameGeneralFailure",
                     Service::rename,
                     dos_error::general_failure,
                     {true, false, false}}),
    CaseName{});

using Faults = InstallerRun;

TEST_F(Faults, FolderTurnsReadOnlyAfterTheFirstDelete) {
    write_distribution();
    faults->fail(Service::remove, dos_error::access_denied, 1);
    faults->fail(Service::rename, dos_error::access_denied, 0);

    EXPECT_EQ(run_step(Step::installation), 0);

    EXPECT_FALSE(fs::exists(folder / "go-qrx.exe"));
    EXPECT_EQ(read_file(folder / "readme.qrx"), "old readme\n");
    EXPECT_EQ(read_file(folder / "vortalin.095"), archive_script("shipped"));
    EXPECT_EQ(archive_names(), 1);
    EXPECT_TRUE(log_lines().empty());
    EXPECT_TRUE(tried_to_run("qrxsetup.com"));
    EXPECT_EQ(read_file(folder / "keep.txt"), "the user's\n");
}

TEST_F(Faults, FileTurnsReadOnlyBetweenTheSearchAndItsDelete) {
    write_distribution();
    faults->before_remove = [&](const std::string& name) {
        if (name == "README.QRX") fs::permissions(folder / "readme.qrx", fs::perms::owner_read);
    };

    EXPECT_EQ(run_step(Step::installation), 0);

    EXPECT_FALSE(fs::exists(folder / "go-qrx.exe"));
    EXPECT_EQ(read_file(folder / "readme.qrx"), "old readme\n");
    EXPECT_EQ(log_lines(), (std::vector<std::string>{"vortalin-shipped", "qrxsetup"}));
}

TEST_F(Faults, FileDeletedBySomeoneElseBetweenTheSearchAndItsDelete) {
    write_distribution();
    faults->before_remove = [&](const std::string& name) {
        if (name == "GO-QRX.EXE") fs::remove(folder / "go-qrx.exe");
    };

    EXPECT_EQ(run_step(Step::installation), 0);

    EXPECT_FALSE(fs::exists(folder / "go-qrx.exe"));
    EXPECT_FALSE(fs::exists(folder / "readme.qrx"));
    EXPECT_EQ(log_lines(), (std::vector<std::string>{"vortalin-shipped", "qrxsetup"}));
    EXPECT_EQ(read_file(folder / "keep.txt"), "the user's\n");
}

TEST_F(Faults, FileReplacedByADirectoryBetweenTheSearchAndItsDelete) {
    write_distribution();
    faults->before_remove = [&](const std::string& name) {
        if (name != "GO-QRX.EXE") return;
        fs::remove(folder / "go-qrx.exe");
        fs::create_directory(folder / "go-qrx.exe");
        write_file(folder / "go-qrx.exe" / "theirs.txt", "theirs\n");
    };

    EXPECT_EQ(run_step(Step::installation), 0);

    EXPECT_TRUE(fs::is_directory(folder / "go-qrx.exe"));
    EXPECT_EQ(read_file(folder / "go-qrx.exe" / "theirs.txt"), "theirs\n");
    EXPECT_FALSE(fs::exists(folder / "readme.qrx"));
}

// The target appears after the probe, before the rename reaches the host, in
// the same case as the installer writes it or in another: it is never
// replaced, and the archive keeps its shipped name.
struct TargetCase {
    const char* name;
    const char* target;
};

class TargetCreated : public InstallerRun, public ::testing::WithParamInterface<TargetCase> {};

TEST_P(TargetCreated, BetweenTheProbeAndTheRenameIsNeverReplaced) {
    write_distribution();
    const std::string theirs = logging_script("theirs");
    faults->before_rename = [&](const std::string&, const std::string&) {
        write_file(folder / GetParam().target, theirs, true);
    };

    EXPECT_EQ(run_step(Step::installation), 0);

    EXPECT_EQ(read_file(folder / GetParam().target), theirs);
    EXPECT_EQ(read_file(folder / "vortalin.095"), archive_script("shipped"));
    EXPECT_EQ(log_lines(), std::vector<std::string>{"theirs"});
}

INSTANTIATE_TEST_SUITE_P(Faults, TargetCreated,
                         ::testing::Values(TargetCase{"lower_case", "vortalin.exe"},
                                           TargetCase{"upper_case", "VORTALIN.EXE"}),
                         CaseName{});

TEST_F(Faults, ArchiveRenamedAwayBySomeoneElseBeforeTheRename) {
    write_distribution();
    faults->before_rename = [&](const std::string&, const std::string&) {
        fs::rename(folder / "vortalin.095", folder / "moved.txt");
    };

    EXPECT_EQ(run_step(Step::installation), 0);

    EXPECT_EQ(read_file(folder / "moved.txt"), archive_script("shipped"));
    EXPECT_EQ(archive_names(), 0);
    EXPECT_TRUE(log_lines().empty());
}

// The archive extracts the setup program and then ends badly; the setup
// program still runs, and the child's end is kept as its return code word.
struct ChildEnd {
    const char* name;
    const char* ending;
    uint16_t status_word;
};

class ChildEnds : public InstallerRun, public ::testing::WithParamInterface<ChildEnd> {};

TEST_P(ChildEnds, TheInstallationGoesOn) {
    write_distribution();
    write_file(folder / "vortalin.095", archive_script("shipped", GetParam().ending), true);

    EXPECT_EQ(run_step(Step::installation), 0);

    EXPECT_EQ(log_lines(), (std::vector<std::string>{"vortalin-shipped", "qrxsetup"}));
    EXPECT_EQ(read_file(folder / "keep.txt"), "the user's\n");
    const std::string word =
        "child_return_code -> " + platform::emulated::Trace::hex16(GetParam().status_word);
    bool found = false;
    for (const std::string& line : machine->trace().lines())
        found = found || line.find(word) != std::string::npos;
    EXPECT_TRUE(found) << word;
}

INSTANTIATE_TEST_SUITE_P(Faults, ChildEnds,
                         ::testing::Values(ChildEnd{"ExitCode3", "exit 3", 0x0003},
                                           ChildEnd{"Segfault", "kill -SEGV $$", 0x020B},
                                           ChildEnd{"Abort", "kill -ABRT $$", 0x0206},
                                           ChildEnd{"KilledBySomeoneElse",
                                                    "sh -c 'kill -KILL $PPID'; sleep 5", 0x0209}),
                         CaseName{});

TEST_F(Faults, ArchiveThatCannotBeStartedIsPassedOver) {
    write_distribution();
    write_file(folder / "vortalin.095", "not a program\n");
    write_file(folder / "qrxsetup.exe", logging_script("qrxsetup"), true);

    EXPECT_EQ(run_step(Step::installation), 0);

    EXPECT_EQ(read_file(runnable_archive()), "not a program\n");
    EXPECT_EQ(log_lines(), std::vector<std::string>{"qrxsetup"});
}

}  // namespace
}  // namespace robustness
