// SPDX-License-Identifier: GPL-2.0-or-later
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string>
#include <vector>

#include "host_folder_fixture.hpp"

namespace platform::host {
namespace {

using emulated::dos_failure;
using emulated::DosResult;
using emulated::dos_error::access_denied;
using emulated::dos_error::file_not_found;
using emulated::dos_error::no_more_files;
using emulated::dos_error::not_same_device;
using emulated::dos_error::path_not_found;
using testing::DriveFixture;
using testing::Found;
using testing::host_names;
using testing::read_file;
using testing::refuse_getxattrat;
using testing::set_dos_attributes;
using testing::without_call;
using testing::write_file;
namespace fs = std::filesystem;

using Names = std::vector<std::string>;

// The files are made out of order and in mixed case, so the expected lists show both the sorting
// and the change to upper case. The directory appears only when the mask asks for directories.
TEST(HostFolder, FindGivesRecordsByNameInUpperCase) {
    DriveFixture f;
    write_file(f.folder / "b.txt", "12345");
    write_file(f.folder / "A.TXT", "");
    write_file(f.folder / "Readme");
    fs::create_directory(f.folder / "sub");
    // 1994-05-31 13:45:20, local time.
    std::tm stamp{};
    // tm_year counts from 1900 and tm_mon from 0, so 94 and 4 stand for May 1994.
    stamp.tm_year = 94;
    stamp.tm_mon = 4;
    stamp.tm_mday = 31;
    stamp.tm_hour = 13;
    stamp.tm_min = 45;
    stamp.tm_sec = 20;
    // -1 leaves it to mktime whether daylight saving applied on that day, so the local clock time
    // stays 13:45:20 whatever the time zone.
    stamp.tm_isdst = -1;
    const timespec times[2] = {{std::mktime(&stamp), 0}, {std::mktime(&stamp), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (f.folder / "b.txt").c_str(), times, 0), 0);

    EXPECT_EQ(f.names("*.*"), (Names{"A.TXT", "B.TXT", "README"}));
    EXPECT_EQ(f.names("*.*", attribute::directory), (Names{"A.TXT", "B.TXT", "README", "SUB"}));
    // A pattern without a dot asks for an empty extension, so it matches README but neither A.TXT
    // nor B.TXT.
    EXPECT_EQ(f.names("*"), (Names{"README"}));
    EXPECT_EQ(f.names("?.TXT"), (Names{"A.TXT", "B.TXT"}));

    ASSERT_TRUE(f.drives.find_first("b.TXT", 0, f.area()));
    EXPECT_EQ(f.record_name(), "B.TXT");
    const platform::FindRecord record(f.area());
    // B.TXT has five characters, so the byte at offset 5 must be the NUL that ends the name in the
    // record.
    EXPECT_EQ(platform::far_get(platform::far_add(record.name(), 5)), 0);
    EXPECT_EQ(record.size(), 5u);
    // DOS time counts seconds in steps of two: 13 << 11 is the hour, 45 << 5 the minute, and 20
    // seconds become 10. In the date below, 14 is 1994 less 1980, followed by month 5 and day 31.
    EXPECT_EQ(record.time(), 13 << 11 | 45 << 5 | 10);
    EXPECT_EQ(record.date(), 14 << 9 | 5 << 5 | 31);
    EXPECT_EQ(f.drives.last_found(), "B.TXT");
}

TEST(HostFolder, SubdirectoriesListTheirOwnEntriesWithDirectoriesOnly) {
    DriveFixture f;
    fs::create_directories(f.folder / "SUB" / "INNER");
    write_file(f.folder / "SUB" / "X.DAT");
    EXPECT_EQ(f.names("SUB\\*.*"), (Names{"X.DAT"}));
    // A subdirectory shows "." and ".." first, and only when directories are asked for. The root
    // has neither, as the last expectation shows with the same mask.
    EXPECT_EQ(f.names("SUB\\*.*", attribute::directory), (Names{".", "..", "INNER", "X.DAT"}));
    EXPECT_EQ(f.names("*.*", attribute::directory), (Names{"SUB"}));
}

// A folder whose names take several reads of the system is read whole, at
// the root and two directories down; a mixed-case name is found there by
// reading, and the root still answers after the walks down and back.
TEST(HostFolder, FoldersOfManyNamesAreReadWholeAtEveryDepth) {
    DriveFixture f;
    const fs::path deep = f.folder / "ONE" / "Two";
    fs::create_directories(deep);
    constexpr int count = 2500;  // far more than one read's 32 KiB of entries
    for (int i = 0; i < count; ++i) {
        write_file(f.folder / ("f" + std::to_string(i) + ".txt"));
        write_file(deep / ("g" + std::to_string(i) + ".txt"));
    }
    write_file(deep / "MiXeD.TxT", "deep");
    write_file(f.folder / "LaSt.TxT", "root");
    // The 2500 numbered files and the one mixed-case file make 2501. A read that stopped after the
    // first block of entries would give fewer; the directory ONE does not match the pattern.
    EXPECT_EQ(f.names("*.TXT").size(), count + 1u);
    EXPECT_EQ(f.names("ONE\\TWO\\*.TXT").size(), count + 1u);
    EXPECT_EQ(f.names("one\\two\\G2499.*"), (Names{"G2499.TXT"}));
    auto deep_file = f.drives.open_file("ONE\\TWO\\MIXED.TXT", emulated::file_access::read);
    ASSERT_TRUE(deep_file);
    uint8_t bytes[8] = {};
    // A failed read counts as 0 bytes here, so it fails the comparison with 4 instead of reading
    // an absent value.
    EXPECT_EQ((*deep_file)->read(bytes, sizeof bytes).value_or(0), 4u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), 4), "deep");
    // This path enters ONE and then fails at NONE. The lookup in the root right after it must not
    // be left standing in ONE by the broken-off walk.
    EXPECT_FALSE(f.drives.open_file("ONE\\NONE\\X.TXT", emulated::file_access::read));
    EXPECT_TRUE(f.drives.open_file("LAST.TXT", emulated::file_access::read));
    EXPECT_EQ(f.names("LAST.*"), (Names{"LAST.TXT"}));
}

// The hidden, system and archive bits come from the attribute's hexadecimal text, while read-only
// here comes from mode 0444. The value for ARC.TXT is given with its length of 7, four characters,
// a NUL and two more bytes, as a plain C string would end at the NUL.
TEST(HostFolder, AttributesFromPermissionsAndDosAttrib) {
    DriveFixture f;
    write_file(f.folder / "RO.TXT");
    chmod((f.folder / "RO.TXT").c_str(), 0444);
    write_file(f.folder / "HID.TXT");
    write_file(f.folder / "SYS.TXT");
    write_file(f.folder / "ARC.TXT");
    write_file(f.folder / "PLAIN.TXT");
    if (!set_dos_attributes(f.folder / "HID.TXT", "0x22"))
        GTEST_SKIP() << "no user extended attributes here";
    ASSERT_TRUE(set_dos_attributes(f.folder / "SYS.TXT", "0x4"));
    // Samba keeps a binary part behind the text.
    ASSERT_TRUE(set_dos_attributes(f.folder / "ARC.TXT", std::string("0x20\0\x03\x11", 7)));

    // Mask 0 leaves out hidden and system files only. Archive and read-only never keep a file out
    // of a search, so ARC.TXT and RO.TXT are listed with their bits.
    EXPECT_EQ(f.find_all("*.TXT", 0),
              (std::vector<Found>{{"ARC.TXT", 0x20}, {"PLAIN.TXT", 0}, {"RO.TXT", 0x01}}));
    // The mask adds hidden and system files to the ordinary ones; it does not narrow the search to
    // them, so all five files appear.
    EXPECT_EQ(f.find_all("*.TXT", attribute::hidden | attribute::system),
              (std::vector<Found>{{"ARC.TXT", 0x20},
                                  {"HID.TXT", 0x22},
                                  {"PLAIN.TXT", 0},
                                  {"RO.TXT", 0x01},
                                  {"SYS.TXT", 0x04}}));
}

// Without getxattrat the attributes come through the /proc path instead,
// the same for every file of the search.
TEST(HostFolder, AttributesAreReadTheSameWithoutGetxattrat) {
    // Both ways of refusing the call must lead to the same fallback: an unknown call gives ENOSYS,
    // while a system-call filter may give EPERM, which must not be taken for a file without
    // attributes.
    for (const int error : {ENOSYS, EPERM}) {
        DriveFixture f;
        write_file(f.folder / "HID.TXT");
        write_file(f.folder / "PLAIN.TXT");
        write_file(f.folder / "SYS.TXT");
        if (!set_dos_attributes(f.folder / "HID.TXT", "0x22"))
            GTEST_SKIP() << "no user extended attributes here";
        ASSERT_TRUE(set_dos_attributes(f.folder / "SYS.TXT", "0x4"));
        const std::vector<Found> expected = {
            {"HID.TXT", 0x22}, {"PLAIN.TXT", 0}, {"SYS.TXT", 0x04}};
        // A system-call filter cannot be taken off a process again, so it is installed in a child.
        // Otherwise it would stay in force for the next round and for later tests.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The exit code carries the result to the parent: 2 when the filter could not be
            // installed, 1 for a wrong listing, 0 for the expected one. _exit runs no destructors,
            // so the fixture is torn down by the parent alone.
            if (!refuse_getxattrat(error)) _exit(2);
            _exit(f.find_all("*.TXT", attribute::hidden | attribute::system) == expected ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "getxattrat failing with " << error;
    }
}

TEST(HostFolder, NoMatchAndBadPathsGiveDosErrors) {
    DriveFixture f;
    write_file(f.folder / "A.TXT");
    struct Case {
        const char* pattern;
        uint16_t error;
    };
    // The error tells which part failed. A good directory without a match gives no_more_files; a
    // directory that is missing, malformed, a file or on an absent drive gives path_not_found; a
    // last part that is empty or no DOS name gives file_not_found.
    const Case cases[] = {
        {"NOPE.*", no_more_files},
        {"NODIR\\*.*", path_not_found},
        {"A.TXT\\*.*", path_not_found},
        {"A+B.TXT", file_not_found},
        {"BAD|DIR\\*.*", path_not_found},
        {"Q:*.*", path_not_found},
        {"", file_not_found},
        {"C:", file_not_found},
    };
    for (const Case& c : cases) {
        // find_all stores an error only when the first find fails, so a search that wrongly
        // succeeds leaves 0 here, which equals none of the expected errors.
        uint16_t error = 0;
        EXPECT_TRUE(f.find_all(c.pattern, 0, &error).empty()) << c.pattern;
        EXPECT_EQ(error, c.error) << c.pattern;
    }
}

TEST(HostFolder, NamesDifferingOnlyInCaseShowTheFirstInByteOrder) {
    DriveFixture f;
    write_file(f.folder / "a.txt", "lower");
    write_file(f.folder / "A.TXT", "upper");
    write_file(f.folder / "b.TXT", "second");
    write_file(f.folder / "B.txt", "first");
    // In byte order 'A' is 0x41 and 'a' is 0x61, so A.TXT comes before a.txt and B.txt before
    // b.TXT. Each pair takes one place in the listing.
    EXPECT_EQ(f.names("*.*"), (Names{"A.TXT", "B.TXT"}));

    // The delete must take the same host file that the listing stands for, B.txt, and leave its
    // twin b.TXT.
    ASSERT_TRUE(f.drives.delete_file("B.TXT"));
    EXPECT_EQ(host_names(f.folder), (Names{"A.TXT", "a.txt", "b.TXT"}));
    // The spelling given by the program does not select a host file: "a.txt" means the DOS name
    // A.TXT, so the upper-case file goes and the host's a.txt stays.
    ASSERT_TRUE(f.drives.delete_file("a.txt"));
    EXPECT_EQ(host_names(f.folder), (Names{"a.txt", "b.TXT"}));
    // Each deleted file's twin now stands in its place, so the listing looks the same as before
    // the two deletes.
    EXPECT_EQ(f.names("*.*"), (Names{"A.TXT", "B.TXT"}));
}

TEST(HostFolder, NamesDifferingOnlyInCasePreferTheLowerCaseSpellingToMixedOnes) {
    DriveFixture f;
    write_file(f.folder / "ReadMe.txt", "mixed");
    write_file(f.folder / "readme.txt", "lower");
    // By bytes ReadMe.txt would come first, as 'R' is below 'r', but a spelling wholly in lower
    // case goes before mixed ones. The first delete therefore removes readme.txt, and only the
    // second reaches ReadMe.txt.
    EXPECT_EQ(f.names("*.*"), (Names{"README.TXT"}));
    ASSERT_TRUE(f.drives.delete_file("README.TXT"));
    EXPECT_EQ(host_names(f.folder), (Names{"ReadMe.txt"}));
    ASSERT_TRUE(f.drives.delete_file("README.TXT"));
    EXPECT_EQ(host_names(f.folder), (Names{}));
}

// Such a name is never cut or bent into an 8.3 name of another file: it
// appears under a short name of its own (short_names_test.cpp).
TEST(HostFolder, HostNamesThatAreNo83NamesAppearOnlyUnderShortNames) {
    DriveFixture f;
    for (const char* name : {"long filename.txt", "archive.tar.gz", ".profile", "README.",
                             "LONGFILENAME", "caf\xC3\xA9.txt", "OK.TXT"})
        write_file(f.folder / name);
    // Both LONGFI~1 and LONGFI~1.TXT may carry the number 1, because their extensions differ and
    // the full names do not clash. OK.TXT already fits and keeps its own name.
    EXPECT_EQ(f.names("*.*"), (Names{"ARCHIV~1.GZ", "CAF~1.TXT", "LONGFI~1", "LONGFI~1.TXT",
                                     "OK.TXT", "PROFIL~1", "README~1"}));
    // These are the names that cutting would produce, such as LONGFILE from the first eight
    // letters of LONGFILENAME. If one were accepted, a program could delete a file that it was
    // never shown.
    for (const char* cut : {"README", "LONGFILE", "LONGFILE.TXT", "ARCHIVE.TAR", "PROFILE"})
        EXPECT_EQ(f.drives.delete_file(cut), dos_failure(file_not_found)) << cut;
    EXPECT_TRUE(fs::exists(f.folder / "README."));
    ASSERT_TRUE(f.drives.delete_file("README~1"));
    EXPECT_FALSE(fs::exists(f.folder / "README."));
}

TEST(HostFolder, SymbolicLinksAndDotDotNeverLeaveTheFolder) {
    DriveFixture f;
    const fs::path outside = f.root.path() / "outside";
    fs::create_directory(outside);
    write_file(outside / "SECRET.TXT", "secret");
    write_file(f.root.path() / "PARENT.TXT", "parent");
    fs::create_symlink(outside / "SECRET.TXT", f.folder / "LINK.TXT");
    fs::create_directory_symlink(outside, f.folder / "OUT");
    write_file(f.folder / "A.TXT");

    EXPECT_EQ(f.names("*.*", attribute::directory), (Names{"A.TXT"}));
    // Going up from the root stays at the root, however many steps are given, so both patterns
    // list the drive's own A.TXT and never PARENT.TXT beside the drive folder.
    EXPECT_EQ(f.names("..\\*.*"), (Names{"A.TXT"}));
    EXPECT_EQ(f.names("..\\..\\..\\*.TXT"), (Names{"A.TXT"}));
    uint16_t error = 0;
    // A link to a directory does not count as a directory on the way, so the search fails with a
    // missing path before it reaches SECRET.TXT.
    EXPECT_TRUE(f.find_all("OUT\\*.*", 0, &error).empty());
    EXPECT_EQ(error, path_not_found);

    struct Refused {
        DosResult<> (*call)(emulated::Drives&);
        uint16_t error;
    };
    // A link is handled differently by role: as the file to delete or rename it is not found, but
    // as a new name it is taken and gives access_denied. Were it treated as absent there too, the
    // rename could replace it.
    const Refused refused[] = {
        {[](emulated::Drives& d) { return d.delete_file("LINK.TXT"); }, file_not_found},
        {[](emulated::Drives& d) { return d.delete_file("OUT\\SECRET.TXT"); }, path_not_found},
        {[](emulated::Drives& d) { return d.delete_file("..\\PARENT.TXT"); }, file_not_found},
        {[](emulated::Drives& d) { return d.rename_file("LINK.TXT", "B.TXT"); }, file_not_found},
        {[](emulated::Drives& d) { return d.rename_file("A.TXT", "OUT\\A.TXT"); }, path_not_found},
        {[](emulated::Drives& d) { return d.rename_file("A.TXT", "LINK.TXT"); }, access_denied},
    };
    for (const Refused& r : refused) EXPECT_EQ(r.call(f.drives), dos_failure(r.error));
    // A refusal could still come after some damage, so the files outside, the link and A.TXT are
    // checked once all the calls are done.
    EXPECT_EQ(read_file(outside / "SECRET.TXT"), "secret");
    EXPECT_EQ(read_file(f.root.path() / "PARENT.TXT"), "parent");
    EXPECT_EQ(host_names(outside), (Names{"SECRET.TXT"}));
    EXPECT_TRUE(fs::is_symlink(f.folder / "LINK.TXT"));
    EXPECT_TRUE(fs::exists(f.folder / "A.TXT"));
}

TEST(HostFolder, DeleteRemovesOnlyOrdinaryWritableFiles) {
    DriveFixture f;
    write_file(f.folder / "RO.TXT");
    chmod((f.folder / "RO.TXT").c_str(), 0444);
    fs::create_directory(f.folder / "SUB");
    write_file(f.folder / "SUB" / "x.dat");
    write_file(f.folder / "KEEP.TXT");
    struct Case {
        const char* path;
        bool ok;
        uint16_t error;
    };
    // The rows run in order on one folder. "sub\X.DAT" succeeds, so the full path to the same file
    // in the last row finds nothing. A wildcard is not expanded by a delete: "*.TXT" removes
    // neither KEEP.TXT nor RO.TXT.
    const Case cases[] = {
        {"RO.TXT", false, access_denied},          {"SUB", false, access_denied},
        {"NOPE.TXT", false, file_not_found},       {"NODIR\\X.DAT", false, path_not_found},
        {"*.TXT", false, file_not_found},          {"sub\\X.DAT", true, 0},
        {"C:\\SUB\\X.DAT", false, file_not_found},
    };
    for (const Case& c : cases) {
        const DosResult<> removed = f.drives.delete_file(c.path);
        EXPECT_EQ(removed.has_value(), c.ok) << c.path;
        // The error is compared for refused rows only; in a row that succeeds the 0 is not used.
        if (!c.ok) {
            EXPECT_EQ(removed, dos_failure(c.error)) << c.path;
        }
    }
    EXPECT_EQ(host_names(f.folder), (Names{"KEEP.TXT", "RO.TXT", "SUB"}));
    EXPECT_TRUE(host_names(f.folder / "SUB").empty());
}

// A delete after a search starts from the host name the search showed; what
// stands under that name by then is checked as for any other delete.
TEST(HostFolder, DeleteAfterASearchChecksWhatTheSearchedNameIsNow) {
    struct Case {
        const char* what;
        void (*change)(const fs::path& folder);
        bool ok;
        uint16_t error;
        Names left;
    };
    // Each row changes the folder between search and delete. The last one shows that the searched
    // name counts: a fresh lookup would prefer readme.txt, but the search showed ReadMe.txt, so
    // that file goes and the twin stays. The row before it shows the fallback when the searched
    // spelling has gone.
    const Case cases[] = {
        {"unchanged", [](const fs::path&) {}, true, 0, {}},
        {"made read-only",
         [](const fs::path& folder) { chmod((folder / "ReadMe.txt").c_str(), 0444); },
         false,
         access_denied,
         {"ReadMe.txt"}},
        {"replaced by a directory",
         [](const fs::path& folder) {
             fs::remove(folder / "ReadMe.txt");
             fs::create_directory(folder / "ReadMe.txt");
         },
         false,
         access_denied,
         {"ReadMe.txt"}},
        {"replaced by a symbolic link",
         [](const fs::path& folder) {
             // The link points to a file within the same folder, so the refusal rests on its being
             // a link and not on where it leads. Both names must be left afterwards.
             fs::remove(folder / "ReadMe.txt");
             write_file(folder / "target.dat");
             fs::create_symlink(folder / "target.dat", folder / "ReadMe.txt");
         },
         false,
         file_not_found,
         {"ReadMe.txt", "target.dat"}},
        {"renamed to another spelling",
         [](const fs::path& folder) { fs::rename(folder / "ReadMe.txt", folder / "README.txt"); },
         true,
         0,
         {}},
        {"given a lower-case twin",
         [](const fs::path& folder) { write_file(folder / "readme.txt"); },
         true,
         0,
         {"readme.txt"}},
    };
    for (const Case& c : cases) {
        DriveFixture f;
        write_file(f.folder / "ReadMe.txt");
        // The search has to come before the change: it is what gives the drive the host name
        // ReadMe.txt to start the delete from.
        ASSERT_EQ(f.names("*.TXT"), (Names{"README.TXT"})) << c.what;
        c.change(f.folder);
        const DosResult<> removed = f.drives.delete_file("README.TXT");
        EXPECT_EQ(removed.has_value(), c.ok) << c.what;
        if (!c.ok) {
            EXPECT_EQ(removed, dos_failure(c.error)) << c.what;
        }
        EXPECT_EQ(host_names(f.folder), c.left) << c.what;
    }
}

// The names a search showed belong to its directory only.
TEST(HostFolder, DeleteInAnotherDirectoryThanTheSearchedOneFindsItsOwnFile) {
    DriveFixture f;
    fs::create_directory(f.folder / "SUB");
    write_file(f.folder / "SUB" / "ReadMe.txt", "sub");
    write_file(f.folder / "ReadMe.txt", "root, mixed");
    write_file(f.folder / "readme.txt", "root, lower");
    ASSERT_EQ(f.names("SUB\\*.TXT"), (Names{"README.TXT"}));
    // A fresh lookup in the root chooses the lower-case readme.txt. If the host name remembered
    // from SUB were used here, the root's ReadMe.txt would be deleted instead.
    ASSERT_TRUE(f.drives.delete_file("README.TXT"));
    EXPECT_EQ(host_names(f.folder), (Names{"ReadMe.txt", "SUB"}));
    EXPECT_EQ(host_names(f.folder / "SUB"), (Names{"ReadMe.txt"}));
}

// A walk over a subdirectory deletes and renames in the directory its search
// read, held open, whatever that directory's name comes to stand for
// meanwhile; a name the search did not show is looked up afresh.
TEST(HostFolder, WalkOverASubdirectoryActsInTheDirectoryItsSearchRead) {
    DriveFixture f;
    fs::create_directory(f.folder / "sub");
    write_file(f.folder / "sub" / "a.txt", "a");
    write_file(f.folder / "sub" / "b.txt", "b");
    ASSERT_TRUE(f.drives.find_first("SUB\\*.TXT", 0, f.area()));
    ASSERT_EQ(f.record_name(), "A.TXT");
    // An open directory stays the same directory when it is renamed, so the running search now
    // belongs to "old", while the path SUB leads to a new directory with an a.txt of its own.
    fs::rename(f.folder / "sub", f.folder / "old");
    fs::create_directory(f.folder / "sub");
    write_file(f.folder / "sub" / "a.txt", "new a");
    write_file(f.folder / "sub" / "c.txt", "new c");

    // Both names are taken in the directory that the search holds: its a.txt becomes X.TXT in
    // "old", and the new a.txt under "sub" is not touched.
    EXPECT_TRUE(f.drives.rename_file("SUB\\A.TXT", "SUB\\X.TXT"));
    ASSERT_TRUE(f.drives.find_next(f.area()));
    ASSERT_EQ(f.record_name(), "B.TXT");
    EXPECT_TRUE(f.drives.delete_file("SUB\\B.TXT"));
    // The search never showed C.TXT, as the file was made later and elsewhere. The path is
    // therefore followed anew and reaches the new "sub", where c.txt exists.
    EXPECT_TRUE(f.drives.delete_file("SUB\\C.TXT"));

    EXPECT_EQ(host_names(f.folder / "old"), (Names{"X.TXT"}));
    EXPECT_EQ(read_file(f.folder / "old" / "X.TXT"), "a");
    EXPECT_EQ(host_names(f.folder / "sub"), (Names{"a.txt"}));
}

TEST(HostFolder, RenamesInARowSeeEachOtherAndTheNamesOfEverySpelling) {
    DriveFixture f;
    write_file(f.folder / "a.txt", "a");
    write_file(f.folder / "b.txt", "b");
    write_file(f.folder / "c.Txt", "c");
    struct Step {
        const char* from;
        const char* to;
        bool done;
    };
    // Each step depends on the ones before, so a list of names kept between renames must lose the
    // old name and gain the new one every time. The contents trace the moves: "a" goes from a.txt
    // through X.TXT to B.TXT, and "b" from b.txt to A.TXT.
    const Step steps[] = {
        {"A.TXT", "X.TXT", true},   // frees A.TXT
        {"B.TXT", "X.TXT", false},  // taken by the rename before
        {"B.TXT", "A.TXT", true},   // free again
        {"X.TXT", "C.TXT", false},  // taken by c.Txt
        {"X.TXT", "B.TXT", true},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(f.drives.rename_file(step.from, step.to).has_value(), step.done)
            << step.from << " " << step.to;
    }
    EXPECT_EQ(host_names(f.folder), (Names{"A.TXT", "B.TXT", "c.Txt"}));
    EXPECT_EQ(read_file(f.folder / "A.TXT"), "b");
    EXPECT_EQ(read_file(f.folder / "B.TXT"), "a");

    // A name that another program made shows at the next search at the latest.
    write_file(f.folder / "d.Dat", "d");
    EXPECT_EQ(f.names("*.DAT"), (Names{"D.DAT"}));
    EXPECT_EQ(f.drives.rename_file("A.TXT", "D.DAT"), dos_failure(access_denied));
}

// Between two renames of a walk another program makes and removes names; the
// next rename sees them at once, within the same tick of the clock too.
TEST(HostFolder, RenamesInAWalkSeeNamesThatAnotherProgramChangedMeanwhile) {
    // The walk runs once in the root and once in a subdirectory, as the drive must notice changes
    // in both.
    for (const char* place : {"", "SUB\\"}) {
        DriveFixture f;
        const fs::path folder = *place == '\0' ? f.folder : f.folder / "SUB";
        fs::create_directories(folder);
        for (const char* name : {"A.TMP", "B.TMP", "C.TMP", "D.TMP"}) write_file(folder / name);
        write_file(folder / "c.Bak");
        const std::string prefix = place;
        const auto rename = [&](const char* from, const char* to) {
            return f.drives.rename_file((prefix + from).c_str(), (prefix + to).c_str());
        };
        const auto shown = [&](const char* name) { return f.record_name() == name; };
        ASSERT_TRUE(f.drives.find_first((prefix + "*.TMP").c_str(), 0, f.area()));
        ASSERT_TRUE(shown("A.TMP"));
        EXPECT_TRUE(rename("A.TMP", "A.BAK")) << place;
        // Two opposite changes follow the first rename: B.BAK becomes taken and C.BAK becomes
        // free. Names kept from before would let the rename of B.TMP through and refuse the one of
        // C.TMP.
        write_file(folder / "b.bak");
        fs::remove(folder / "c.Bak");
        ASSERT_TRUE(f.drives.find_next(f.area()) && shown("B.TMP"));
        EXPECT_EQ(rename("B.TMP", "B.BAK"), dos_failure(access_denied)) << place;
        ASSERT_TRUE(f.drives.find_next(f.area()) && shown("C.TMP"));
        EXPECT_TRUE(rename("C.TMP", "C.BAK")) << place;
        // One rename on the host does both things at once: d.bak now takes D.BAK, and A.BAK is
        // free again although the drive itself had made it earlier in the walk.
        fs::rename(folder / "A.BAK", folder / "d.bak");
        ASSERT_TRUE(f.drives.find_next(f.area()) && shown("D.TMP"));
        EXPECT_EQ(rename("D.TMP", "D.BAK"), dos_failure(access_denied)) << place;
        EXPECT_TRUE(rename("D.TMP", "A.BAK")) << place;
        // The names compare in byte order, so all upper-case ones come before b.bak and d.bak.
        // B.TMP is left because its only rename was refused.
        EXPECT_EQ(host_names(folder), (Names{"A.BAK", "B.TMP", "C.BAK", "b.bak", "d.bak"}))
            << place;
    }
}

// Where the kernel gives no reports of a directory's changes, a walk of
// renames reads the names once and keeps them by the directory's times.
TEST(HostFolder, RenamesInAWalkWithoutInotifyKeepTheNamesByTheFolderTimes) {
    DriveFixture f;
    for (const char* name : {"A.TMP", "B.TMP", "C.TMP"}) write_file(f.folder / name);
    write_file(f.folder / "b.Bak");
    // The steps run in a child process where inotify_init1 fails, and only its exit status comes
    // back. They are therefore joined into one bool instead of using test macros; after the first
    // failure no later step runs.
    const bool same = without_call(SYS_inotify_init1, [&] {
        bool ok = f.drives.find_first("*.TMP", 0, f.area()).has_value();
        ok = ok && f.drives.rename_file("A.TMP", "A.BAK").has_value();
        ok = ok && f.drives.find_next(f.area()) &&
             f.drives.rename_file("B.TMP", "B.BAK") == dos_failure(access_denied);
        // A.BAK was made by the drive's own rename a moment ago. The kept names must include it,
        // or this rename would be tried as if the name were free.
        ok = ok && f.drives.rename_file("B.TMP", "A.BAK") == dos_failure(access_denied);
        ok = ok && f.drives.find_next(f.area()) && f.drives.rename_file("C.TMP", "C.BAK");
        return ok && host_names(f.folder) == Names{"A.BAK", "B.TMP", "C.BAK", "b.Bak"};
    });
    EXPECT_TRUE(same);
}

TEST(HostFolder, RenameNeverReplacesAndWritesUpperCase) {
    DriveFixture f;
    write_file(f.folder / "a.txt", "a");
    write_file(f.folder / "b.txt", "b");
    write_file(f.folder / "long name", "hidden");
    fs::create_directory(f.folder / "sub");
    fs::create_directory(f.folder / "other");
    struct Case {
        const char* from;
        const char* to;
        uint16_t error;
    };
    // A new name is refused when it is taken in any spelling, even by the file itself, as with
    // "a.txt". A name too long for 8.3 is not cut to fit, and a drive letter that differs is
    // reported as another device.
    const Case refused[] = {
        {"A.TXT", "B.TXT", access_denied},
        {"A.TXT", "b.txt", access_denied},
        {"A.TXT", "a.txt", access_denied},
        {"A.TXT", "D:B.TXT", not_same_device},
        {"A.TXT", "NODIR\\B.TXT", path_not_found},
        {"A.TXT", "A+B.TXT", file_not_found},
        {"A.TXT", "TOOLONGNAME.TXT", file_not_found},
        {"NOPE.TXT", "C.TXT", file_not_found},
        // A directory is renamed in place only, and never onto a name.
        {"SUB", "OTHER\\SUB2", access_denied},
        {"SUB", "OTHER", access_denied},
    };
    for (const Case& c : refused) {
        EXPECT_EQ(f.drives.rename_file(c.from, c.to), dos_failure(c.error))
            << c.from << " " << c.to;
    }
    EXPECT_EQ(read_file(f.folder / "a.txt"), "a");
    EXPECT_EQ(read_file(f.folder / "b.txt"), "b");

    // Only the name that the rename writes turns to upper case: the file becomes NEW.TXT, while
    // the directory it moves into keeps its host spelling "sub".
    ASSERT_TRUE(f.drives.rename_file("a.txt", "sub\\new.txt"));
    ASSERT_TRUE(f.drives.rename_file("C:B.TXT", "c.txt"));
    EXPECT_EQ(host_names(f.folder), (Names{"C.TXT", "long name", "other", "sub"}));
    EXPECT_EQ(host_names(f.folder / "sub"), (Names{"NEW.TXT"}));
    EXPECT_EQ(read_file(f.folder / "sub" / "NEW.TXT"), "a");
}

TEST(HostFolder, SearchSnapshotSurvivesDeletesAndNewFiles) {
    DriveFixture f;
    Names expected;
    for (int i = 0; i < 30; ++i) {
        // Counting from 100 gives every name the same length, F100 to F129, so the order of
        // creation is also the sorted order that the search returns.
        const std::string name = "F" + std::to_string(100 + i) + ".TXT";
        write_file(f.folder / name);
        expected.push_back(name);
    }
    Names seen;
    DosResult<> found = f.drives.find_first("*.TXT", 0, f.area());
    int added = 0;
    while (found) {
        seen.push_back(f.record_name());
        EXPECT_TRUE(f.drives.delete_file(f.record_name().c_str()));
        // Deleting the next match and adding new ones on the host as well.
        write_file(f.folder / ("N" + std::to_string(added++) + ".TXT"));
        found = f.drives.find_next(f.area());
    }
    // Each round deletes the file just found and adds an N file that matches the pattern too. The
    // search still gives the 30 names present at its start, with none skipped and none added.
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(found, dos_failure(no_more_files));
    // The next search reads the folder afresh.
    EXPECT_EQ(f.names("*.TXT").size(), 30u);
}

TEST(HostFolder, FindNextContinuesTheSearchInTheCurrentArea) {
    DriveFixture f;
    for (const char* name : {"A.TXT", "B.TXT", "C.TXT", "X.DAT", "Y.DAT"})
        write_file(f.folder / name);
    uint8_t other[128] = {};
    const auto other_name = [&] {
        return std::string(reinterpret_cast<char*>(other + platform::FindRecord::name_offset));
    };
    ASSERT_TRUE(f.drives.find_first("*.TXT", 0, f.area()));
    // A second search in another transfer area must not disturb the first. From here the steps
    // alternate, and each area goes on from its own place: B.TXT and C.TXT in one, Y.DAT in the
    // other.
    ASSERT_TRUE(f.drives.find_first("*.DAT", 0, far_from_near(other)));
    ASSERT_TRUE(f.drives.find_next(f.area()));
    EXPECT_EQ(f.record_name(), "B.TXT");
    ASSERT_TRUE(f.drives.find_next(far_from_near(other)));
    EXPECT_EQ(other_name(), "Y.DAT");
    ASSERT_TRUE(f.drives.find_next(f.area()));
    EXPECT_EQ(f.record_name(), "C.TXT");
    EXPECT_EQ(f.drives.find_next(f.area()), dos_failure(no_more_files));
    // The second area had only X.DAT and Y.DAT to give, so it ends by itself, whatever the first
    // area's search did.
    EXPECT_FALSE(f.drives.find_next(far_from_near(other)));
    // A transfer area that holds no search finds nothing.
    uint8_t blank[128] = {};
    EXPECT_EQ(f.drives.find_next(far_from_near(blank)), dos_failure(no_more_files));
}

TEST(HostFolder, SearchInUseOutlivesManyOthers) {
    DriveFixture f;
    for (const char* name : {"A.TXT", "B.TXT", "C.TXT"}) write_file(f.folder / name);
    ASSERT_TRUE(f.drives.find_first("*.TXT", 0, f.area()));
    // Searches opened between its steps, as the probes of a rename into a
    // folder are, end before it: all but one of the places are theirs.
    for (const char* expected : {"B.TXT", "C.TXT"}) {
        // Runs one time fewer than there are places, which leaves exactly one for the search in
        // use.
        for (size_t i = 0; i + 1 < emulated::Drives::max_open_searches; ++i) {
            uint8_t probe[128] = {};
            ASSERT_TRUE(f.drives.find_first("*.*", 0, far_from_near(probe)));
        }
        // Continuing a search counts as using it and makes it the most recent again. Without that,
        // the probes of the second round would come on top of those of the first and could push it
        // out.
        ASSERT_TRUE(f.drives.find_next(f.area()));
        EXPECT_EQ(f.record_name(), expected);
    }
}

TEST(HostFolder, LeastRecentlyUsedSearchEndsWhenTooManyAreOpen) {
    DriveFixture f;
    write_file(f.folder / "A.TXT");
    write_file(f.folder / "B.TXT");
    ASSERT_TRUE(f.drives.find_first("*.TXT", 0, f.area()));
    // One more search than there are places: the first one and max_open_searches others. Every
    // area stays in existence, so the newest can still be continued at the end.
    std::vector<std::array<uint8_t, 128>> areas(emulated::Drives::max_open_searches);
    for (auto& area : areas) ASSERT_TRUE(f.drives.find_first("*.*", 0, far_from_near(area.data())));
    // The first search was not continued since it began, so it is the least recently used and has
    // given up its place.
    EXPECT_FALSE(f.drives.find_next(f.area()));
    EXPECT_TRUE(f.drives.find_next(far_from_near(areas.back().data())));
}

TEST(HostFolder, CurrentDirectoryPerDrive) {
    DriveFixture f;
    fs::create_directories(f.folder / "cur" / "sub");
    write_file(f.folder / "cur" / "sub" / "X.DAT");
    write_file(f.folder / "ROOT.TXT");
    ASSERT_TRUE(f.drives.change_directory("\\CUR"));
    // Drive number 0 means the current drive, and 3 further down means C:, counted from A: as 1.
    // Both are the same drive here.
    EXPECT_EQ(f.drives.current_directory(0), "CUR");
    EXPECT_EQ(f.names("SUB\\*.*"), (Names{"X.DAT"}));
    EXPECT_EQ(f.names("..\\*.*"), (Names{"ROOT.TXT"}));
    // The host path keeps the host's spelling "cur", although the DOS directory reads CUR.
    // canonical resolves links in the temporary folder's own path, so that the two texts can be
    // equal.
    EXPECT_EQ(f.drives.current_host_directory(), fs::canonical(f.folder / "cur").string());
    ASSERT_TRUE(f.drives.change_directory("sub"));
    EXPECT_EQ(f.drives.current_directory(3), "CUR\\SUB");
    EXPECT_EQ(f.drives.change_directory("X.DAT"), dos_failure(path_not_found));
    ASSERT_TRUE(f.drives.change_directory("..\\.."));
    EXPECT_EQ(f.drives.current_directory(0), "");
}

TEST(HostFolder, ChangeDirectoryRefusesADirectoryTooDeepForDos) {
    // Get current directory gives 64 bytes with the NUL: 63 bytes of
    // directory text are the most a current directory may have.
    struct Case {
        const char* label;
        std::string component;
        int depth;
        bool accepted;
    };
    // The length counts names and the backslashes between them, without a leading one: 32 letters
    // and 31 separators make 63, 33 letters and 32 make 65, and five names of 12 with 4 separators
    // make 64.
    const Case cases[] = {
        {"32 one-letter levels: 63 bytes", "A", 32, true},
        {"33 one-letter levels: 65 bytes", "A", 33, false},
        {"five full 8.3 names: 64 bytes", "ABCDEFGH.XYZ", 5, false},
        {"four full 8.3 names and one of 10: 62 bytes", "ABCDEFGH.XYZ", 4, true},
    };
    for (const Case& c : cases) {
        DriveFixture f;
        fs::path host = f.folder;
        std::string dos_path;
        for (int level = 0; level < c.depth; ++level) {
            host /= c.component;
            dos_path += "\\" + c.component;
        }
        // Adds a shorter fifth level to the accepted case of long names, since a fifth full name
        // would pass the limit.
        if (c.accepted && c.component.size() > 1) {
            host /= "ABCDEF.XY";
            dos_path += "\\ABCDEF.XY";
        }
        fs::create_directories(host);
        write_file(host / "DEEP.TXT");
        const DosResult<> changed = f.drives.change_directory(dos_path.c_str());
        EXPECT_EQ(changed.has_value(), c.accepted) << c.label;
        const DosResult<std::string> current = f.drives.current_directory(0);
        ASSERT_TRUE(current) << c.label;
        const std::string& directory = *current;
        // The directory does exist on the host, so the refusal comes from its length alone. It
        // must leave the old current directory in force, or later relative names would act in a
        // place the program believes it never entered.
        if (!c.accepted) {
            EXPECT_EQ(changed, dos_failure(path_not_found)) << c.label;
            // Still at the root: a delete there does not reach the deep file.
            EXPECT_EQ(directory, "") << c.label;
            EXPECT_FALSE(f.drives.delete_file("DEEP.TXT")) << c.label;
            EXPECT_TRUE(fs::exists(host / "DEEP.TXT")) << c.label;
            continue;
        }
        // The current directory is given without the leading backslash, so one is put in front
        // before comparing it with the path that was passed.
        EXPECT_EQ("\\" + directory, dos_path) << c.label;
        EXPECT_LE(directory.size(), 63u) << c.label;
    }
}

TEST(HostFolder, ChangeDirectoryStepByStepStopsAtTheDosLimit) {
    DriveFixture f;
    fs::path host = f.folder;
    // One level more than DOS allows is made, so that the 33rd step fails because of the limit and
    // not because the directory is missing.
    for (int level = 0; level < 33; ++level) host /= "A";
    fs::create_directories(host);
    for (int level = 0; level < 32; ++level) ASSERT_TRUE(f.drives.change_directory("A")) << level;
    // The argument is a single letter, so the limit must be applied to the whole directory that
    // would result, 65 bytes, and not to the text passed.
    EXPECT_EQ(f.drives.change_directory("A"), dos_failure(path_not_found));
    const DosResult<std::string> directory = f.drives.current_directory(0);
    ASSERT_TRUE(directory);
    EXPECT_EQ(directory->size(), 63u);
}

TEST(HostFolder, ProgramsResolveToHostFilesAndBuiltins) {
    DriveFixture f;
    fs::create_directory(f.folder / "bin");
    write_file(f.folder / "bin" / "tool.exe", "#!/bin/sh\n");
    // Only tool.exe is given the owner's execute right. data.exe has the same contents, yet is
    // refused as an invalid format below, so the permission decides between them and not what the
    // file holds.
    fs::permissions(f.folder / "bin" / "tool.exe", fs::perms::owner_all);
    write_file(f.folder / "bin" / "data.exe", "#!/bin/sh\n");
    // The name is added in lower case and asked for in lower case, but is kept and returned as
    // COMMAND.COM.
    f.drives.add_builtin_file("command.com");
    const emulated::ExecTarget host = f.drives.resolve_program("C:\\BIN\\TOOL.EXE");
    EXPECT_EQ(host.kind, emulated::ExecTarget::Kind::host_file);
    EXPECT_EQ(host.host_path, (fs::canonical(f.folder) / "bin" / "tool.exe").string());
    const emulated::ExecTarget builtin = f.drives.resolve_program("z:\\command.com");
    EXPECT_EQ(builtin.kind, emulated::ExecTarget::Kind::builtin);
    EXPECT_EQ(builtin.builtin_name, "COMMAND.COM");
    struct Missing {
        const char* path;
        uint16_t error;
    };
    // A failed lookup gives kind none along with the DOS error. A directory is found but cannot be
    // run, so BIN gives access_denied and not a missing file.
    for (const Missing& m :
         {Missing{"NOPE.COM", file_not_found}, Missing{"NODIR\\X.COM", path_not_found},
          Missing{"BIN", access_denied}, Missing{"Q:\\X.COM", path_not_found},
          Missing{"BIN\\DATA.EXE", emulated::dos_error::invalid_format}}) {
        const emulated::ExecTarget target = f.drives.resolve_program(m.path);
        EXPECT_EQ(target.kind, emulated::ExecTarget::Kind::none) << m.path;
        EXPECT_EQ(target.error, m.error) << m.path;
    }
}

TEST(BuiltinDrive, ListsItsFilesAndRefusesChanges) {
    DriveFixture f;
    f.drives.add_builtin_file("COMMAND.COM", 1234);
    f.drives.add_builtin_file("more.com");
    EXPECT_EQ(f.find_all("Z:\\*.*", 0),
              (std::vector<Found>{{"COMMAND.COM", attribute::read_only}, {"MORE.COM", 0x01}}));
    EXPECT_EQ(f.drives.delete_file("Z:\\COMMAND.COM"), dos_failure(access_denied));
    EXPECT_EQ(f.drives.rename_file("Z:\\COMMAND.COM", "Z:\\X.COM"), dos_failure(access_denied));
    // A rename to another drive is reported as such, even though the source drive would refuse any
    // change with access_denied.
    EXPECT_EQ(f.drives.rename_file("Z:\\COMMAND.COM", "C:\\X.COM"), dos_failure(not_same_device));
    // Drives are selected by numbers from 0, so 25 is Z: and 7 is H:. Selecting one that is not
    // there has no error to check here; the current drive just stays as it was.
    f.drives.select_drive(25);
    EXPECT_EQ(f.drives.current_drive(), 25);
    // The drive of built-in files has no folder on the host, so its host directory is an empty
    // text.
    EXPECT_EQ(f.drives.current_host_directory(), "");
    f.drives.select_drive(7);  // H: is not there
    EXPECT_EQ(f.drives.current_drive(), 25);
}

}  // namespace
}  // namespace platform::host

namespace platform::host {
namespace {

// "NAME/attributes/host name" of a listed entry.
std::string listed(const emulated::Listing& listing, const emulated::ListedEntry& entry) {
    // The host name is part of the text so that a comparison also notices when the other of two
    // case twins was chosen, which the DOS name and attributes alone would not show.
    return std::string(entry.dos_name()) + "/" + std::to_string(entry.attributes) + "/" +
           listing.host_name(entry);
}

// The full listing, filtered here by the pattern, serves as the model for the narrower one. The
// folder holds the cases where they could part: case twins, a long name, a directory and a
// symbolic link.
TEST(HostFolder, ListMatchingGivesWhatListGivesForThePattern) {
    testing::TemporaryFolder root;
    const testing::fs::path& folder = root.path();
    for (const char* name :
         {"A.TXT", "b.txt", "ReadMe.txt", "readme.txt", "C.DAT", "long name.txt"})
        write_file(folder / name);
    testing::fs::create_directory(folder / "SUB.TXT");
    testing::fs::create_symlink(folder / "C.DAT", folder / "LINK.TXT");
    const auto opened = HostFolder::open(folder.string());
    ASSERT_TRUE(opened) << opened.error();
    const std::shared_ptr<HostFolder>& drive = *opened;

    const emulated::DosResult<emulated::Listing> listed_all = drive->list({});
    ASSERT_TRUE(listed_all) << listed_all.error();
    const emulated::Listing& all = *listed_all;
    for (const char* text : {"*.TXT", "*.*", "?.*", "README.TXT", "C.DAT", "NOPE.*"}) {
        emulated::FcbName pattern;
        ASSERT_TRUE(emulated::parse_fcb_name(text, true, pattern));
        std::vector<std::string> expected;
        // The filter goes by DOS names, so "long name.txt" is judged by its short name. An entry
        // whose name cannot be parsed is left out of what is expected.
        for (const emulated::ListedEntry& entry : all.entries) {
            emulated::FcbName name;
            if (emulated::parse_fcb_name(entry.dos_name(), false, name) &&
                emulated::fcb_matches(pattern, name))
                expected.push_back(listed(all, entry));
        }
        const emulated::DosResult<emulated::Listing> listed_matching =
            drive->list_matching({}, pattern);
        // A pattern without a match, such as NOPE.*, must still succeed and give an empty listing,
        // unlike find first, which reports no_more_files.
        ASSERT_TRUE(listed_matching) << text << ": DOS error " << listed_matching.error();
        const emulated::Listing& matching = *listed_matching;
        std::vector<std::string> got;
        for (const emulated::ListedEntry& entry : matching.entries)
            got.push_back(listed(matching, entry));
        // The vectors compare in order, so the narrower listing must also keep the sequence of the
        // full one.
        EXPECT_EQ(got, expected) << text;
    }
}

}  // namespace
}  // namespace platform::host
