// SPDX-License-Identifier: GPL-2.0-or-later
// Host names that are no 8.3 name, seen through the drive under their short
// names: how each is made, how the numbers go in a folder, and every file
// service acting through them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_folder_fixture.hpp"
#include "platform/emulated/kernel/dos_result.hpp"

namespace platform::host {
namespace {

using emulated::dos_failure;
using testing::DriveFixture;
using testing::host_names;
using testing::read_file;
using testing::write_file;
using Names = std::vector<std::string>;
namespace fs = std::filesystem;
namespace dos_error = emulated::dos_error;

constexpr uint8_t every_entry = attribute::hidden | attribute::system | attribute::directory;

TEST(ShortNames, EachHostNameAlone) {
    struct Case {
        const char* host;
        const char* dos;
    };
    const Case cases[] = {
        {"Long File Name.document", "LONGFI~1.DOC"},
        {"longfilename.txt", "LONGFI~1.TXT"},
        {"lower.html", "LOWER~1.HTM"},
        {"x.tar.gz", "XTAR~1.GZ"},
        {"name.with.many.dots", "NAMEWI~1.DOT"},
        {"README.TXT.bak", "README~1.BAK"},
        {".profile", "PROFIL~1"},
        {".hidden.txt", "HIDDEN~1.TXT"},
        {"README.", "README~1"},
        {"a b", "AB~1"},
        {"A.TXT ", "A~1.TXT"},
        {"vortalin.0950", "VORTAL~1.095"},
        {"a+b=c.[x]", "ABC~1.X"},
        {"caf\xC3\xA9.txt", "CAF~1.TXT"},
        {"\xE6\x97\xA5\xE6\x9C\xAC.txt", "_~1.TXT"},
        {"...", "_~1"},
        {"comma,semi;.t,x", "COMMAS~1.TX"},
        // Names that are 8.3 in upper case keep their own.
        {"readme.txt", "README.TXT"},
        {"Mixed.Txt", "MIXED.TXT"},
        {"TILDE~1.TXT", "TILDE~1.TXT"},
    };
    for (const Case& c : cases) {
        DriveFixture f;
        write_file(f.folder / c.host, "x");
        EXPECT_EQ(f.names("*.*", every_entry), Names{c.dos}) << c.host;
    }
}

// The numbers go to the names in byte order, pass over the DOS names the
// folder has, and shorten the stem once they have two digits.
TEST(ShortNames, NumbersInAFolder) {
    DriveFixture f;
    for (const char* name : {"Long File Other.doc", "long file zebra.docx", "LONGFI~1.DOC",
                             "longfi~3.doc", "Long File Name.document", "LongFile.d"})
        write_file(f.folder / name, name);
    EXPECT_EQ(f.names("LONG*.*"), (Names{"LONGFILE.D", "LONGFI~1.DOC", "LONGFI~2.DOC",
                                         "LONGFI~3.DOC", "LONGFI~4.DOC", "LONGFI~5.DOC"}));
    EXPECT_EQ(read_file(f.folder / "Long File Name.document"), "Long File Name.document");
    auto file = f.drives.open_file("LONGFI~2.DOC", emulated::file_access::read);
    ASSERT_TRUE(file);
    uint8_t bytes[64] = {};
    const auto got = (*file)->read(bytes, sizeof bytes);
    ASSERT_TRUE(got);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), *got), "Long File Name.document");
    file = f.drives.open_file("LONGFI~5.DOC", emulated::file_access::read);
    ASSERT_TRUE(file);
    EXPECT_EQ(*(*file)->read(bytes, sizeof bytes), std::string("long file zebra.docx").size());

    DriveFixture many;
    Names expected;
    for (int i = 1; i <= 12; ++i) {
        write_file(many.folder / ("Many Names " + std::to_string(100 + i) + ".text"));
        expected.push_back(i < 10 ? "MANYNA~" + std::to_string(i) + ".TEX"
                                  : "MANYN~" + std::to_string(i) + ".TEX");
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(many.names("*.*"), expected);
}

// The short names depend on the folder's names alone: the same on every
// listing and every new mount, and unmoved by a name of another start.
TEST(ShortNames, StayWhileTheNamesStay) {
    DriveFixture f;
    for (const char* name : {"Report for March.txt", "Report for April.txt", "notes.text"})
        write_file(f.folder / name, name);
    const Names first = f.names("*.*");
    EXPECT_EQ(first, (Names{"NOTES~1.TEX", "REPORT~1.TXT", "REPORT~2.TXT"}));
    EXPECT_EQ(f.names("*.*"), first);
    emulated::Drives again{{host_drive('C', f.folder.string())}};
    EXPECT_TRUE(again.find_first("REPORT~2.TXT", 0, f.area()));
    EXPECT_EQ(f.record_name(), "REPORT~2.TXT");
    write_file(f.folder / "another long name.txt");
    EXPECT_EQ(f.names("REPORT*.*"), (Names{"REPORT~1.TXT", "REPORT~2.TXT"}));
    auto file = f.drives.open_file("REPORT~1.TXT", emulated::file_access::read);
    ASSERT_TRUE(file);
    uint8_t bytes[64] = {};
    EXPECT_EQ(*(*file)->read(bytes, sizeof bytes), std::string("Report for April.txt").size());
}

// Open, create over, find, rename, delete, enter and remove directories,
// all through the short name; the host names they act on are the long ones.
TEST(ShortNames, EveryServiceActsThroughThem) {
    DriveFixture f;
    write_file(f.folder / "Annual Report.document", "annual");
    write_file(f.folder / "Budget Plan.sheet", "budget");
    write_file(f.folder / "old notes.txt", "old");
    write_file(f.folder / "read only file.txt", "kept");
    fs::permissions(f.folder / "read only file.txt", fs::perms::owner_write,
                    fs::perm_options::remove);
    fs::create_directories(f.folder / "Program Files" / "Sub Folder");
    write_file(f.folder / "Program Files" / "Sub Folder" / "deep file.text", "deep");
    fs::create_directory(f.folder / "empty folder");

    EXPECT_EQ(f.names("*.*", every_entry), (Names{"ANNUAL~1.DOC", "BUDGET~1.SHE", "EMPTYF~1",
                                                  "OLDNOT~1.TXT", "PROGRA~1", "READON~1.TXT"}));
    const auto found = f.drives.get_attributes("PROGRA~1");
    ASSERT_TRUE(found);
    EXPECT_EQ(*found & attribute::directory, attribute::directory);
    EXPECT_EQ(f.drives.get_attributes("READON~1.TXT").value_or(0) & attribute::read_only,
              attribute::read_only);

    // Created over: the long-named file is emptied, no short-named one made.
    auto file = f.drives.create_file("ANNUAL~1.DOC", false);
    ASSERT_TRUE(file);
    const uint8_t text[] = {'n', 'e', 'w'};
    EXPECT_EQ(*(*file)->write(text, 3), 3);
    file->reset();
    EXPECT_EQ(read_file(f.folder / "Annual Report.document"), "new");
    EXPECT_EQ(f.drives.create_file("ANNUAL~1.DOC", true), dos_failure(dos_error::file_exists));
    EXPECT_EQ(f.drives.make_directory("BUDGET~1.SHE"), dos_failure(dos_error::access_denied));

    // Paths through directories named by their short names.
    ASSERT_TRUE(f.drives.change_directory("PROGRA~1\\SUBFOL~1"));
    EXPECT_EQ(f.names("*.*"), (Names{"DEEPFI~1.TEX"}));
    ASSERT_TRUE(f.drives.change_directory("\\"));
    ASSERT_TRUE(f.drives.rename_file("PROGRA~1\\SUBFOL~1\\DEEPFI~1.TEX", "DEEP.TXT"));
    EXPECT_EQ(read_file(f.folder / "DEEP.TXT"), "deep");

    // Renamed and deleted; read-only and directories refused as ever.
    ASSERT_TRUE(f.drives.rename_file("BUDGET~1.SHE", "BUDGET.TXT"));
    ASSERT_TRUE(f.drives.delete_file("OLDNOT~1.TXT"));
    EXPECT_EQ(f.drives.delete_file("READON~1.TXT"), dos_failure(dos_error::access_denied));
    EXPECT_EQ(f.drives.delete_file("PROGRA~1"), dos_failure(dos_error::access_denied));
    EXPECT_EQ(f.drives.remove_directory("PROGRA~1"), dos_failure(dos_error::access_denied));
    ASSERT_TRUE(f.drives.remove_directory("EMPTYF~1"));
    // A short name is taken: nothing is renamed or moved to one.
    EXPECT_EQ(f.drives.rename_file("BUDGET.TXT", "ANNUAL~1.DOC"),
              dos_failure(dos_error::access_denied));
    EXPECT_EQ(f.drives.rename_file("BUDGET.TXT", "annual~1.doc"),
              dos_failure(dos_error::access_denied));
    // A name with ~ that is no short name is free.
    ASSERT_TRUE(f.drives.rename_file("BUDGET.TXT", "ANNUAL~2.DOC"));
    EXPECT_EQ(host_names(f.folder), (Names{"ANNUAL~2.DOC", "Annual Report.document", "DEEP.TXT",
                                           "Program Files", "read only file.txt"}));
    EXPECT_EQ(f.drives.open_file("NOSUCH~1.TXT", emulated::file_access::read),
              dos_failure(dos_error::file_not_found));
}

// What the drive never shows stays unseen: links, whatever their names, and
// the twin of a name that differs only in case. A host name too long for a
// DOS name is never made.
TEST(ShortNames, LinksAndHiddenTwinsGetNone) {
    DriveFixture f;
    write_file(f.root.path() / "outside.txt", "outside");
    fs::create_symlink(f.root.path() / "outside.txt", f.folder / "A Link To Outside.txt");
    write_file(f.folder / "README.TXT", "upper");
    write_file(f.folder / "readme.txt", "lower");
    write_file(f.folder / "Long Name.txt", "long");
    EXPECT_EQ(f.names("*.*", every_entry), (Names{"LONGNA~1.TXT", "README.TXT"}));
    EXPECT_EQ(f.drives.open_file("ALINKT~1.TXT", emulated::file_access::read),
              dos_failure(dos_error::file_not_found));
    EXPECT_FALSE(f.drives.create_file("A LONG NAME.TXT", false));
    EXPECT_FALSE(f.drives.create_file("LONGERNAME.TXT", false));
    EXPECT_EQ(host_names(f.folder),
              (Names{"A Link To Outside.txt", "Long Name.txt", "README.TXT", "readme.txt"}));
}

}  // namespace
}  // namespace platform::host
