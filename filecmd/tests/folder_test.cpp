// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine_folder.hpp"

namespace filecmd {
namespace {

using testing::host_names;
using testing::MachineFolder;
using testing::read_file;
using testing::set_dos_attributes;
using testing::write_file;
namespace fs = std::filesystem;

using Texts = std::vector<std::string>;

// The current directory CUR and its root, as the search examples lay them out.
bool lay_out_example(MachineFolder& f) {
    for (const char* name : {"A.TXT", "B.TXT", "README", "HID.TXT"}) write_file(f.cur / name);
    fs::create_directory(f.cur / "SUB");
    write_file(f.cur / "SUB" / "X.DAT");
    write_file(f.cur / "SUB" / "Y.DAT");
    fs::create_directory(f.cur / "D.X");
    write_file(f.cur / "D.X" / "IN.DX");
    write_file(f.root / "ROOT1.TXT");
    write_file(f.root / "ROOT2.DOC");
    // The 0x2 bit in 0x22 marks HID.TXT hidden. When the folder cannot hold the attribute the
    // result is false and the tests skip, since an ordinary HID.TXT would turn up among the *.TXT
    // matches.
    return set_dos_attributes(f.cur / "HID.TXT", "0x22");
}

TEST(FileCommandsOnFolder, SearchExamples) {
    MachineFolder f;
    if (!lay_out_example(f)) GTEST_SKIP() << "no user extended attributes here";
    f.start();
    struct Case {
        const char* pattern;
        Texts searched;
        Texts paths;
        int name_position;  // -1: not checked
    };
    // A pattern ending in a backslash gets *.* at once. One without wildcards that finds nothing
    // is searched a second time with \*.* behind it, which is how SUB, C: and the empty text reach
    // a directory's files; NOPE* and ZZ? have wildcards and get no second search. name_position is
    // where the name starts in the path: 4 in SUB\X.DAT, 3 in C:\ROOT1.TXT.
    const Case cases[] = {
        {"*.TXT", {"*.TXT"}, {"A.TXT", "B.TXT"}, 0},
        {"A.TXT", {"A.TXT"}, {"A.TXT"}, 0},
        {"SUB\\*.*", {"SUB\\*.*"}, {"SUB\\X.DAT", "SUB\\Y.DAT"}, 4},
        {"SUB\\X.DAT", {"SUB\\X.DAT"}, {"SUB\\X.DAT"}, 4},
        {"SUB\\", {"SUB\\*.*"}, {"SUB\\X.DAT", "SUB\\Y.DAT"}, 4},
        {"SUB", {"SUB", "SUB\\*.*"}, {"SUB\\X.DAT", "SUB\\Y.DAT"}, 4},
        {"D.X", {"D.X", "D.X\\*.*"}, {"D.X\\IN.DX"}, 4},
        {"\\", {"\\*.*"}, {"\\ROOT1.TXT", "\\ROOT2.DOC"}, 1},
        {"C:*.TXT", {"C:*.TXT"}, {"C:A.TXT", "C:B.TXT"}, 2},
        {"C:", {"C:", "C:\\*.*"}, {"C:\\ROOT1.TXT", "C:\\ROOT2.DOC"}, 3},
        {"", {"", "\\*.*"}, {"\\ROOT1.TXT", "\\ROOT2.DOC"}, 1},
        {"..\\*.TXT", {"..\\*.TXT"}, {"..\\ROOT1.TXT"}, 3},
        {"NOPE.TXT", {"NOPE.TXT", "NOPE.TXT\\*.*"}, {}, -1},
        {"NOPE*", {"NOPE*"}, {}, -1},
        {"ZZ?", {"ZZ?"}, {}, -1},
    };
    for (const Case& c : cases) {
        f.dos->searched.clear();
        EXPECT_EQ(f.matches(c.pattern), c.paths) << c.pattern;
        // Find next leaves no entry here, and a find first with nonzero attributes would carry "
        // (probe)", so equality also shows that each search asked with attributes 0.
        EXPECT_EQ(f.dos->searched, c.searched) << c.pattern;
        if (c.name_position >= 0) {
            EXPECT_EQ(f.files.name_position, c.name_position) << c.pattern;
        }
        // After the last find next, the buffer keeps the last match.
        if (!c.paths.empty()) {
            EXPECT_EQ(f.area.path_buffer, c.paths.back()) << c.pattern;
        }
    }
}

// A search with attributes 0 does not match the directory SUB itself, so the delete falls back to
// SUB\*.* and removes X.DAT and Y.DAT. Hidden files, system files and the directory INNER are not
// matched either and stay.
TEST(FileCommandsOnFolder, DeleteOfDirectoryNameDeletesOnlyItsOrdinaryFiles) {
    MachineFolder f;
    if (!lay_out_example(f)) GTEST_SKIP() << "no user extended attributes here";
    write_file(f.cur / "SUB" / "HIDDEN.DAT");
    write_file(f.cur / "SUB" / "SYSTEM.DAT");
    ASSERT_TRUE(set_dos_attributes(f.cur / "SUB" / "HIDDEN.DAT", "0x2"));
    ASSERT_TRUE(set_dos_attributes(f.cur / "SUB" / "SYSTEM.DAT", "0x4"));
    fs::create_directory(f.cur / "SUB" / "INNER");
    f.start();
    delete_matches(f.files, "SUB");
    EXPECT_EQ(host_names(f.cur / "SUB"), (Texts{"HIDDEN.DAT", "INNER", "SYSTEM.DAT"}));
    EXPECT_EQ(host_names(f.cur), (Texts{"A.TXT", "B.TXT", "D.X", "HID.TXT", "README", "SUB"}));
}

TEST(FileCommandsOnFolder, ReadOnlyMatchStaysAndTheNextAreDeleted) {
    MachineFolder f;
    for (const char* name : {"a.qrx", "b.qrx", "c.qrx", "keep.txt"}) write_file(f.cur / name);
    // Linux lets a file of mode 0444 be unlinked when its folder is writable, so the refusal
    // expected below has to come from the emulated DOS.
    chmod((f.cur / "b.qrx").c_str(), 0444);
    f.start();
    delete_matches(f.files, "*.qrx");
    // The recorder notes a path before the delete is tried, so B.QRX is listed although its file
    // stays; C.QRX behind it shows that the loop goes on after a refusal.
    EXPECT_EQ(f.dos->deleted, (Texts{"A.QRX", "B.QRX", "C.QRX"}));
    EXPECT_EQ(host_names(f.cur), (Texts{"b.qrx", "keep.txt"}));
}

TEST(FileCommandsOnFolder, DeleteWithNothingMatchingMakesTheTwoSearches) {
    MachineFolder f;
    write_file(f.cur / "OTHER.EXE");
    f.start();
    delete_matches(f.files, "go-qrx.exe");
    EXPECT_EQ(f.dos->searched, (Texts{"go-qrx.exe", "go-qrx.exe\\*.*"}));
    EXPECT_TRUE(f.dos->deleted.empty());
    EXPECT_EQ(host_names(f.cur), (Texts{"OTHER.EXE"}));
}

TEST(FileCommandsOnFolder, TenThousandMatchesAreAllDeleted) {
    MachineFolder f;
    for (int i = 0; i < 10000; ++i) write_file(f.cur / ("F" + std::to_string(i) + ".QRX"), "");
    write_file(f.cur / "KEEP.TXT");
    f.start();
    // Each file goes while the search is still under way; a search that lost its place would leave
    // files behind.
    delete_matches(f.files, "*.QRX");
    EXPECT_EQ(f.dos->deleted.size(), 10000u);
    EXPECT_EQ(host_names(f.cur), (Texts{"KEEP.TXT"}));
}

TEST(FileCommandsOnFolder, TwoMatchesMoveIntoDirectory) {
    MachineFolder f;
    write_file(f.cur / "x.dat", "x");
    write_file(f.cur / "Y.DAT", "y");
    fs::create_directory(f.cur / "sub");
    f.start();
    rename_matches(f.files, "*.DAT", "SUB");
    // One find first for the source, then one probe of SUB for each match; the second match comes
    // from find next, which is not recorded.
    EXPECT_EQ(f.dos->searched, (Texts{"*.DAT", "SUB (probe)", "SUB (probe)"}));
    EXPECT_EQ(host_names(f.cur), (Texts{"sub"}));
    EXPECT_EQ(host_names(f.cur / "sub"), (Texts{"X.DAT", "Y.DAT"}));
    EXPECT_EQ(read_file(f.cur / "sub" / "X.DAT"), "x");
}

TEST(FileCommandsOnFolder, ArchiveGetsItsRunnableName) {
    MachineFolder f;
    write_file(f.cur / "vortalin.095", "archive");
    f.start();
    rename_matches(f.files, "vortalin.095", "vortalin.exe");
    EXPECT_EQ(host_names(f.cur), (Texts{"VORTALIN.EXE"}));
    EXPECT_EQ(read_file(f.cur / "VORTALIN.EXE"), "archive");
}

TEST(FileCommandsOnFolder, ExistingTargetIsLeftAloneWithBothFiles) {
    MachineFolder f;
    write_file(f.cur / "vortalin.095", "shipped");
    write_file(f.cur / "vortalin.exe", "runnable");
    f.start();
    rename_matches(f.files, "vortalin.095", "vortalin.exe");
    EXPECT_EQ(host_names(f.cur), (Texts{"vortalin.095", "vortalin.exe"}));
    // A plain rename on Linux would replace the target, so the contents are compared as well as
    // the names.
    EXPECT_EQ(read_file(f.cur / "vortalin.095"), "shipped");
    EXPECT_EQ(read_file(f.cur / "vortalin.exe"), "runnable");
}

TEST(FileCommandsOnFolder, RenameWithNoMatchRenamesNothingAndProbesNothing) {
    MachineFolder f;
    write_file(f.cur / "OTHER.095");
    fs::create_directory(f.cur / "SUB");
    f.start();
    rename_matches(f.files, "vortalin.095", "SUB");
    // No probe entry follows, even though SUB exists: the target is looked at only when there is a
    // match to rename.
    EXPECT_EQ(f.dos->searched, (Texts{"vortalin.095", "vortalin.095\\*.*"}));
    EXPECT_EQ(host_names(f.cur), (Texts{"OTHER.095", "SUB"}));
}

TEST(FileCommandsOnFolder, RenameDuringSearchNeitherSkipsNorRepeats) {
    MachineFolder f;
    for (const char* name : {"A.TXT", "B.TXT", "C.TXT"}) write_file(f.cur / name);
    f.start();
    // The new names match the source pattern too.
    rename_matches(f.files, "*.TXT", "?Z.TXT");
    // For A.TXT, ? copies A, Z follows, and .TXT ends the name. A match that was skipped would
    // still have its one-letter name.
    EXPECT_EQ(host_names(f.cur), (Texts{"AZ.TXT", "BZ.TXT", "CZ.TXT"}));
}

}  // namespace
}  // namespace filecmd
