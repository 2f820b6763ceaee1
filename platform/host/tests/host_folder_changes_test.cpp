// SPDX-License-Identifier: GPL-2.0-or-later
// What programs change of a host folder's entries besides their contents:
// attributes (43h 01h), a directory's name (56h), a date set on an open
// file (57h 01h).
#include <sys/stat.h>

#include "host_folder_fixture.hpp"

namespace platform::host::testing {
namespace {

using emulated::dos_failure;
using Names = std::vector<std::string>;
namespace dos_error = emulated::dos_error;

// Uses lstat, so a symbolic link gives its own mode and not its target's. The mask 07777 drops the
// file type bits, leaving permissions that compare directly with values such as 0755. If lstat
// fails, the expectation records it and the zeroed status gives 0.
mode_t mode_of(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(lstat(path.c_str(), &status), 0);
    return status.st_mode & 07777;
}

TEST(HostFolderChanges, ReadOnlyIsTheOwnersWriteBitAndNothingElseOfTheMode) {
    DriveFixture f;
    write_file(f.folder / "tool.exe", "x");
    // A mode with execute bits and group and other read bits shows what read-only touches: 0755
    // less the owner's write bit 0200 is 0555, and clearing the attribute must bring back exactly
    // 0755.
    chmod((f.folder / "tool.exe").c_str(), 0755);
    ASSERT_TRUE(f.drives.set_attributes("TOOL.EXE", attribute::read_only));
    EXPECT_EQ(mode_of(f.folder / "tool.exe"), 0555u);
    EXPECT_EQ(f.drives.get_attributes("TOOL.EXE").value_or(0xFF) & attribute::read_only,
              attribute::read_only);
    EXPECT_FALSE(f.drives.open_file("TOOL.EXE", emulated::file_access::write));
    ASSERT_TRUE(f.drives.set_attributes("TOOL.EXE", 0));
    EXPECT_EQ(mode_of(f.folder / "tool.exe"), 0755u);
}

TEST(HostFolderChanges, HiddenSystemAndArchiveAreKeptInDosAttrib) {
    DriveFixture f;
    write_file(f.folder / "A.TXT", "a");
    // Writing a harmless value first finds out whether the file system takes user extended
    // attributes; without them hidden, system and archive have nowhere to be kept and the test is
    // skipped.
    if (!set_dos_attributes(f.folder / "A.TXT", "0x0"))
        GTEST_SKIP() << "no user extended attributes here";
    fs::create_directory(f.folder / "DIR");
    // 0x27 is archive 0x20, system 0x04, hidden 0x02 and read-only 0x01 together, so both the
    // extended attribute and the permission bits take part in one call.
    ASSERT_TRUE(f.drives.set_attributes("A.TXT", 0x27));
    EXPECT_EQ(f.drives.get_attributes("A.TXT"), uint8_t{0x27});
    // Hidden and system: not in a search for directories and plain files.
    EXPECT_EQ(f.names("*.*", attribute::directory), Names{"DIR"});
    ASSERT_TRUE(f.drives.set_attributes("DIR", attribute::hidden));
    // The call passed hidden alone, yet the directory bit is still reported: it comes from what
    // the entry is and not from what was set.
    EXPECT_EQ(f.drives.get_attributes("DIR"), uint8_t{attribute::directory | attribute::hidden});
    // A directory stays writable whatever read-only says.
    ASSERT_TRUE(f.drives.set_attributes("DIR", attribute::read_only));
    EXPECT_EQ(mode_of(f.folder / "DIR") & S_IWUSR, mode_t{S_IWUSR});
    ASSERT_TRUE(f.drives.set_attributes("A.TXT", 0));
    EXPECT_EQ(f.drives.get_attributes("A.TXT"), uint8_t{0});
}

TEST(HostFolderChanges, SetAttributesRefusesWhatDosRefusesAndReachesNothingOutside) {
    DriveFixture f;
    write_file(f.folder / "A.TXT", "a");
    write_file(f.root.path() / "outside.txt", "o");
    chmod((f.root.path() / "outside.txt").c_str(), 0644);
    fs::create_symlink(f.root.path() / "outside.txt", f.folder / "LINK.TXT");
    EXPECT_EQ(f.drives.set_attributes("A.TXT", attribute::directory),
              dos_failure(dos_error::access_denied));
    EXPECT_EQ(f.drives.set_attributes("A.TXT", attribute::volume_label),
              dos_failure(dos_error::access_denied));
    EXPECT_EQ(f.drives.set_attributes("NONE.TXT", 0), dos_failure(dos_error::file_not_found));
    EXPECT_EQ(f.drives.set_attributes("NODIR\\A.TXT", 0), dos_failure(dos_error::path_not_found));
    EXPECT_EQ(f.drives.set_attributes("LINK.TXT", attribute::read_only),
              dos_failure(dos_error::file_not_found));
    // The parent of the root is the root itself, so this looks for OUTSIDE.TXT inside the drive.
    // Hence the file is missing, not the path, and the real file beside the drive folder keeps its
    // mode 0644.
    EXPECT_EQ(f.drives.set_attributes("..\\OUTSIDE.TXT", attribute::read_only),
              dos_failure(dos_error::file_not_found));
    EXPECT_EQ(mode_of(f.root.path() / "outside.txt"), 0644u);
}

TEST(HostFolderChanges, ADirectoryIsRenamedInPlaceButNotTheCurrentOne) {
    DriveFixture f;
    fs::create_directories(f.folder / "OLD" / "IN");
    write_file(f.folder / "OLD" / "IN" / "F.TXT", "f");
    ASSERT_TRUE(f.drives.rename_file("OLD", "NEW"));
    EXPECT_EQ(host_names(f.folder), Names{"NEW"});
    EXPECT_EQ(read_file(f.folder / "NEW" / "IN" / "F.TXT"), "f");
    ASSERT_TRUE(f.drives.change_directory("NEW\\IN"));
    // With NEW\IN current, neither that directory nor the one above it may be renamed, since
    // either would change the current directory's path. Going back to the root lifts the refusal
    // for the same rename below.
    EXPECT_EQ(f.drives.rename_file("\\NEW", "\\OTHER"), dos_failure(dos_error::access_denied));
    EXPECT_EQ(f.drives.rename_file("\\NEW\\IN", "\\NEW\\IN2"),
              dos_failure(dos_error::access_denied));
    ASSERT_TRUE(f.drives.change_directory("\\"));
    EXPECT_TRUE(f.drives.rename_file("NEW\\IN", "NEW\\IN2"));
    EXPECT_EQ(host_names(f.folder / "NEW"), Names{"IN2"});
}

TEST(HostFolderChanges, ADateSetOnAnOpenFileOutlastsLaterWrites) {
    DriveFixture f;
    auto file = f.drives.create_file("DATED.TXT", false);
    ASSERT_TRUE(file);
    const uint8_t bytes[] = {'a', 'b', 'c'};
    ASSERT_TRUE((*file)->write(bytes, 3));
    constexpr uint16_t noon = 12 << 11;
    // A DOS date holds the years since 1980 from bit 9, the month from bit 5 and the day below:
    // 10, 1 and 1 are 1990-01-01. The time above holds the hour from bit 11.
    constexpr uint16_t new_year_1990 = 10 << 9 | 1 << 5 | 1;
    ASSERT_TRUE((*file)->set_time(noon, new_year_1990));
    // An ordinary write would move the file's modification time to now; the date set before must
    // win over it, both while the file is open and after closing.
    ASSERT_TRUE((*file)->write(bytes, 3));
    EXPECT_EQ((*file)->time(), (std::pair<uint16_t, uint16_t>{noon, new_year_1990}));
    // Closes the file, so that the date read next comes from a newly opened file and not from the
    // state of this one.
    file->reset();
    auto again = f.drives.open_file("DATED.TXT", emulated::file_access::read);
    ASSERT_TRUE(again);
    EXPECT_EQ((*again)->time(), (std::pair<uint16_t, uint16_t>{noon, new_year_1990}));
    EXPECT_EQ(read_file(f.folder / "DATED.TXT"), "abcabc");
}

}  // namespace
}  // namespace platform::host::testing
