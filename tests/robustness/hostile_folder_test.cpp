// SPDX-License-Identifier: GPL-2.0-or-later
// Folders a user may really have: names with bytes 80h to FFh, names that
// differ only in case, names DOS cannot show, symbolic links leading out of
// the folder, directories under the names the installer works on, and a
// very large folder. The listing and the installation run through, and no
// entry the installer does not mean to touch is changed.
#include <fcntl.h>
#include <unistd.h>

#include "installer_run.hpp"

namespace robustness {
namespace {

using Hostile = InstallerRun;

// A trace sink that keeps nothing, for runs with very many service calls.
class DiscardedTrace final : public platform::emulated::TraceSink {
  public:
    void trace_line(const std::string&) override {}
};

// The snapshot of the folder without the entries the installation is meant
// to change.
std::map<std::string, std::string> without(std::map<std::string, std::string> entries,
                                           const std::vector<std::string>& names) {
    for (const std::string& name : names) entries.erase(name);
    return entries;
}

// What an installation deletes, renames and extracts.
const std::vector<std::string> distribution_names{"go-qrx.exe",   "readme.qrx",   "vortalin.095",
                                                  "VORTALIN.EXE", "vortalin.exe", "qrxsetup.exe"};

TEST_F(Hostile, NamesWithBytesFrom80hUpAreShownAndLeftAlone) {
    write_distribution();
    for (const char* name : {"caf\xc3\xa9.txt", "\xe9t\xe9.qrx", "GO-QRX\xff.EXE", "\x80\xfe.\xff",
                             "go-qrx.ex\xe9", "vortalin.09\xb5"})
        write_file(folder / name, std::string("hostile ") + name);
    const auto before = snapshot(folder);

    EXPECT_EQ(run_step(Step::listing), 0);
    EXPECT_NE(machine->screen().text_utf8().find("VORTALIN"), std::string::npos);
    EXPECT_EQ(snapshot(folder), before);

    EXPECT_EQ(run_step(Step::installation), 0);
    EXPECT_EQ(log_lines(), (std::vector<std::string>{"vortalin-shipped", "qrxsetup"}));
    EXPECT_FALSE(fs::exists(folder / "go-qrx.exe"));
    const auto after = snapshot(folder);
    EXPECT_EQ(without(after, distribution_names), without(before, distribution_names));
}

TEST_F(Hostile, NamesDifferingOnlyInCaseLoseAtMostTheOneFileDeleted) {
    write_distribution();
    write_file(folder / "GO-QRX.EXE", "upper go\n");
    write_file(folder / "VORTALIN.095", archive_script("upper"), true);
    const auto before = snapshot(folder);

    EXPECT_EQ(run_step(Step::installation), 0);

    // DOS sees one file of each name; the other stays as it was.
    const bool upper_deleted = !fs::exists(folder / "GO-QRX.EXE");
    EXPECT_NE(upper_deleted, !fs::exists(folder / "go-qrx.exe"));
    if (upper_deleted) {
        EXPECT_EQ(read_file(folder / "go-qrx.exe"), "old go\n");
    } else {
        EXPECT_EQ(read_file(folder / "GO-QRX.EXE"), "upper go\n");
    }
    // One archive twin was renamed and run, the other is untouched.
    const std::vector<std::string> lines = log_lines();
    ASSERT_EQ(lines.size(), 2u);
    const bool upper_ran = lines[0] == "vortalin-upper";
    EXPECT_TRUE(upper_ran || lines[0] == "vortalin-shipped") << lines[0];
    const char* twin = upper_ran ? "vortalin.095" : "VORTALIN.095";
    EXPECT_EQ(read_file(folder / twin), before.at(twin));
    EXPECT_FALSE(runnable_archive().empty());
    EXPECT_EQ(read_file(folder / "keep.txt"), "the user's\n");
}

TEST_F(Hostile, NamesTooLongForDosAreNeverTouched) {
    for (const char* name : {"go-qrx.exe.bak", "vortalin.0950", "readme.qrx~", "Go-Qrx.Exe.old",
                             "longfilename.txt", ".go-qrx.exe", "go qrx.exe", "vortalin.095."})
        write_file(folder / name, std::string("long ") + name, true);
    const auto before = snapshot(folder);

    EXPECT_EQ(run_step(Step::listing), 0);
    EXPECT_EQ(run_step(Step::installation), 0);

    EXPECT_EQ(snapshot(folder), before);
    EXPECT_TRUE(log_lines().empty());
}

// Beside the distribution, such names are listed under their short names,
// none of which is a name the installer works on: the installation does
// what it does without them, and they stay as they were.
TEST_F(Hostile, LongNamesBesideTheDistributionAreListedAndLeftAlone) {
    write_distribution();
    for (const char* name : {"go-qrx.exe.bak", "Go-Qrx.Exe.old", "readme.qrx~", "vortalin.0950",
                             ".go-qrx.exe", "go qrx.exe", "vortalin.095.", "Long Name.document"})
        write_file(folder / name, std::string("long ") + name, true);
    const auto before = snapshot(folder);

    EXPECT_EQ(run_step(Step::listing), 0);
    const std::string listing = machine->screen().text_utf8();
    for (const char* shown : {"GO-QRX~1.EXE", "GO-QRX~1.OLD", "GO-QRX~1.BAK", "GOQRX~1.EXE",
                              "README~1.QRX", "VORTAL~1.095", "VORTAL~1", "LONGNA~1.DOC"})
        EXPECT_NE(listing.find(shown), std::string::npos) << shown << " in\n" << listing;
    EXPECT_EQ(snapshot(folder), before);

    EXPECT_EQ(run_step(Step::installation), 0);
    EXPECT_EQ(log_lines(), (std::vector<std::string>{"vortalin-shipped", "qrxsetup"}));
    EXPECT_FALSE(fs::exists(folder / "go-qrx.exe"));
    EXPECT_FALSE(fs::exists(folder / "readme.qrx"));
    EXPECT_FALSE(runnable_archive().empty());
    EXPECT_EQ(without(snapshot(folder), distribution_names), without(before, distribution_names));
}

TEST_F(Hostile, SymbolicLinksLeadingOutsideAreNeitherFollowedNorChanged) {
    write_file(outside / "important.txt", "outside\n");
    write_file(outside / "archive", logging_script("outside-archive"), true);
    fs::create_directories(outside / "dir");
    write_file(outside / "dir" / "go-qrx.exe", "outside go\n");
    fs::create_symlink(outside / "important.txt", folder / "go-qrx.exe");
    fs::create_directory_symlink(outside / "dir", folder / "readme.qrx");
    fs::create_symlink(outside / "archive", folder / "vortalin.095");
    fs::create_symlink(outside / "archive", folder / "qrxsetup.exe");
    fs::create_directory_symlink(outside / "dir", folder / "sub");
    const auto outside_before = snapshot(outside);
    const auto before = snapshot(folder);

    EXPECT_EQ(run_step(Step::listing), 0);
    EXPECT_EQ(run_step(Step::installation), 0);

    EXPECT_EQ(snapshot(outside), outside_before);
    EXPECT_EQ(snapshot(folder), before);
    EXPECT_TRUE(log_lines().empty());
}

TEST_F(Hostile, LinkUnderTheTargetNameIsNotReplacedByTheRename) {
    write_distribution();
    write_file(outside / "archive", logging_script("outside-archive"), true);
    fs::create_symlink(outside / "archive", folder / "vortalin.exe");
    const auto outside_before = snapshot(outside);

    EXPECT_EQ(run_step(Step::installation), 0);

    EXPECT_TRUE(fs::is_symlink(folder / "vortalin.exe"));
    EXPECT_EQ(fs::read_symlink(folder / "vortalin.exe"), outside / "archive");
    EXPECT_EQ(archive_names(), 2);
    EXPECT_EQ(snapshot(outside), outside_before);
    for (const std::string& line : log_lines()) EXPECT_NE(line, "outside-archive");
}

// A directory under the name of a file to delete stands for its files, as a
// pattern naming a directory does: its ordinary files go, those of long
// names too (DOS sees them under their short names), the directory, its
// subdirectories and everything in them stay.
TEST_F(Hostile, DirectoryNamedLikeTheOldFileLosesOnlyItsOwnOrdinaryFiles) {
    write_distribution();
    fs::remove(folder / "go-qrx.exe");
    fs::create_directories(folder / "go-qrx.exe" / "sub");
    write_file(folder / "go-qrx.exe" / "a.txt", "a\n");
    write_file(folder / "go-qrx.exe" / "sub" / "deep.txt", "deep\n");
    write_file(folder / "go-qrx.exe" / "long name.txt", "a short name's file\n");
    write_file(folder / "go-qrx.exe" / "sub" / "long deep.txt", "deep\n");

    EXPECT_EQ(run_step(Step::installation), 0);

    EXPECT_TRUE(fs::is_directory(folder / "go-qrx.exe"));
    EXPECT_FALSE(fs::exists(folder / "go-qrx.exe" / "a.txt"));
    EXPECT_EQ(read_file(folder / "go-qrx.exe" / "sub" / "deep.txt"), "deep\n");
    EXPECT_FALSE(fs::exists(folder / "go-qrx.exe" / "long name.txt"));
    EXPECT_EQ(read_file(folder / "go-qrx.exe" / "sub" / "long deep.txt"), "deep\n");
    EXPECT_EQ(log_lines(), (std::vector<std::string>{"vortalin-shipped", "qrxsetup"}));
}

// A directory under the runnable name: the dot in the directory's name ends
// the laid-over name there, so the new name is no valid path and the rename
// is refused. The archive keeps its shipped name and the directory is not run.
TEST_F(Hostile, DirectoryNamedLikeTheRenameTargetLeavesTheArchiveAlone) {
    write_distribution();
    fs::create_directory(folder / "vortalin.exe");

    EXPECT_EQ(run_step(Step::installation), 0);

    EXPECT_TRUE(fs::is_empty(folder / "vortalin.exe"));
    EXPECT_EQ(read_file(folder / "vortalin.095"), archive_script("shipped"));
    EXPECT_TRUE(log_lines().empty());
    EXPECT_TRUE(tried_to_run("qrxsetup.com"));
}

// A directory under the shipped name stands for its files: the first one is
// renamed into the current directory as the runnable name, every further one
// is refused since that name exists then. No file is lost or overwritten.
TEST_F(Hostile, DirectoryNamedLikeTheArchiveLosesNoFile) {
    fs::create_directory(folder / "vortalin.095");
    write_file(folder / "vortalin.095" / "one.txt", "one\n");
    write_file(folder / "vortalin.095" / "two.txt", "two\n");

    EXPECT_EQ(run_step(Step::installation), 0);

    std::vector<std::string> contents;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) contents.push_back(read_file(entry.path()));
    }
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"one\n", "two\n"}));
}

TEST_F(Hostile, HundredThousandFilesStillInstall) {
    write_distribution();
    constexpr int file_count = 100000;
    for (int i = 0; i < file_count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "F%06d.DAT", i);
        const int descriptor = ::open((folder / name).c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(descriptor, 0);
        ::close(descriptor);
    }
    DiscardedTrace discarded;
    trace = &discarded;

    EXPECT_EQ(run_step(Step::installation), 0);

    EXPECT_FALSE(fs::exists(folder / "go-qrx.exe"));
    EXPECT_FALSE(fs::exists(folder / "readme.qrx"));
    EXPECT_FALSE(runnable_archive().empty());
    EXPECT_EQ(log_lines(), (std::vector<std::string>{"vortalin-shipped", "qrxsetup"}));
    int left = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        left += entry.path().extension() == ".DAT";
    EXPECT_EQ(left, file_count);
}

}  // namespace
}  // namespace robustness
