// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "platform/emulated/kernel/dos_name.hpp"
#include "platform/emulated/kernel/dos_path.hpp"
#include "platform/emulated/kernel/drive_folder.hpp"

namespace platform::emulated {
namespace {

// Checks how DOS names and paths are parsed, matched and turned to and from host names. The tests
// are tables whose rows give an input and the result expected of it, and a failed check prints the
// input so the row can be found. Names go through the FCB form, eleven bytes padded with blanks:
// eight for the name and three for the extension, without the dot. The helper below gives that
// form as a string, or "(invalid)" where the parse fails, so one column can hold both outcomes.
std::string fcb(const char* text, bool wildcards) {
    FcbName name;
    if (!parse_fcb_name(text, wildcards, name)) return "(invalid)";
    return std::string(name.begin(), name.end());
}

TEST(DosName, ParsesIntoNameAndExtensionFields) {
    struct Case {
        const char* text;
        bool wildcards;
        const char* form;
    };
    // Letters are raised to upper case and short fields padded with blanks. A star fills the rest
    // of its field with question marks and drops what follows it there: "A*B.T*" gives A and seven
    // marks, then T and two. Blanks may end a field ("A    .TXT") but not stand inside it ("A
    // B.TXT"). An empty name field is taken only with wildcards on, so ".TXT" is in the table
    // twice with different results. The names "." and ".." keep their dots as name bytes.
    const Case cases[] = {
        {"readme.txt", false, "README  TXT"},
        {"README", false, "README     "},
        {"README.", false, "README     "},
        {"A    .TXT", false, "A       TXT"},
        {"ABCDEFGH.TXT", false, "ABCDEFGHTXT"},
        {"ABCDEFGHI.TXT", false, "(invalid)"},
        {"A.TEXT", false, "(invalid)"},
        {"A.B.C", false, "(invalid)"},
        {"A B.TXT", false, "(invalid)"},
        {"A+B", false, "(invalid)"},
        {"A\"B", false, "(invalid)"},
        {"A:B", false, "(invalid)"},
        {".TXT", false, "(invalid)"},
        {"", false, "(invalid)"},
        {"\xC4.TXT", false, "(invalid)"},
        {"GO-QRX.EXE", false, "GO-QRX  EXE"},
        {"{~}!#$%&.'()", false, "{~}!#$%&'()"},
        {"A?.TXT", false, "(invalid)"},
        {"*.*", true, "???????????"},
        {"*", true, "????????   "},
        {"*.TXT", true, "????????TXT"},
        {"A*B.T*", true, "A???????T??"},
        {"ZZ?", true, "ZZ?        "},
        {".TXT", true, "        TXT"},
        {"*.T+", true, "(invalid)"},
        {".", true, ".          "},
        {"..", false, "..         "},
    };
    for (const Case& c : cases) EXPECT_EQ(fcb(c.text, c.wildcards), c.form) << c.text;
}

TEST(DosName, MatchesOnTheElevenByteForm) {
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    // A question mark also takes a padding blank, so "ZZ?" matches "ZZ"; "ZZAB" fails as its
    // fourth byte meets a blank in the pattern. "A?C.*" against "AC" fails at the third byte, C
    // against a blank. A lone "*" leaves the extension blank and so matches only names without
    // one, while "*.*" matches those too.
    const Case cases[] = {
        {"*.TXT", "A.TXT", true},    {"*.TXT", "HID.TXT", true}, {"*.TXT", "README", false},
        {"*", "README", true},       {"*", "A.TXT", false},      {"*.*", "README", true},
        {"ZZ?", "ZZ", true},         {"ZZ?", "ZZA", true},       {"ZZ?", "ZZAB", false},
        {"A?C.*", "AC", false},      {"a.txt", "A.TXT", true},   {"*.*", "..", true},
        {"?????.???", "AB.C", true}, {"NOPE*", "NOP", false},
    };
    for (const Case& c : cases) {
        FcbName pattern;
        FcbName name;
        // Wildcards are allowed in the pattern only. A failed parse stops the test here, since a
        // comparison of half-filled names would say nothing.
        ASSERT_TRUE(parse_fcb_name(c.pattern, true, pattern)) << c.pattern;
        ASSERT_TRUE(parse_fcb_name(c.name, false, name)) << c.name;
        EXPECT_EQ(fcb_matches(pattern, name), c.matches) << c.pattern << " " << c.name;
    }
}

TEST(DosName, HostNamesAppearOnlyWhenCanonical) {
    struct Case {
        const char* host;
        const char* dos;  // nullptr: no DOS name
    };
    // Only the case of letters may differ between a host name and its DOS name. "README." has none
    // although the FCB parser takes it: its form is that of "README", so the dot would be lost.
    // "A.TXT " fails in the same way through its last blank.
    const Case cases[] = {
        {"readme.txt", "README.TXT"},     {"ReadMe.Txt", "README.TXT"}, {"README", "README"},
        {"vortalin.095", "VORTALIN.095"}, {"README.", nullptr},         {"a b", nullptr},
        {"longfilename.txt", nullptr},    {".hidden", nullptr},         {"x.tar.gz", nullptr},
        {"caf\xC3\xA9", nullptr},         {"A.TXT ", nullptr},
    };
    for (const Case& c : cases) {
        std::string name;
        const bool has_name = dos_name_for_host(c.host, name);
        EXPECT_EQ(has_name, c.dos != nullptr) << c.host;
        // Both conditions are needed: a null pointer must not reach the string comparison, and a
        // name is only meaningful after a true result.
        if (has_name && c.dos != nullptr) {
            EXPECT_EQ(name, c.dos) << c.host;
        }
    }
}

// A listed entry keeps its host name as a spelling mark where it is the DOS
// name in upper or lower case, and in the listing's name store otherwise.
TEST(Listing, GivesBackEachHostSpelling) {
    struct Case {
        const char* name;
        const char* host_name;
        bool added;
        Spelling spelling;
        const char* given_back;
    };
    // An empty host name counts as the DOS name itself, so "COMMAND.COM" is given back for it. A
    // name too long for the 8.3 form, or an empty one, is refused; the spelling and last column of
    // those rows are fillers that are not compared.
    const Case cases[] = {
        {"README.TXT", "README.TXT", true, Spelling::as_dos_name, "README.TXT"},
        {"README.TXT", "readme.txt", true, Spelling::lower_case, "readme.txt"},
        {"README.TXT", "ReadMe.txt", true, Spelling::stored, "ReadMe.txt"},
        {"ABCDEFGH.TXT", "abcdefgh.Txt", true, Spelling::stored, "abcdefgh.Txt"},
        {"COMMAND.COM", "", true, Spelling::as_dos_name, "COMMAND.COM"},
        {"ABCDEFGHI.TXT", "abcdefghi.txt", false, Spelling::as_dos_name, ""},
        {"", "x", false, Spelling::as_dos_name, ""},
    };
    Listing listing;
    // The mixed case puts this name into the name store, ahead of the names the rows store. It is
    // looked up again after the loop, which shows that growth of the store does not disturb
    // earlier entries.
    listing.add({"FIRST.DAT", 0x20, 1, 2, 3}, "First.dat");
    for (const Case& c : cases) {
        // The count before the call shows that a refused entry leaves nothing behind in the
        // listing.
        const size_t before = listing.entries.size();
        EXPECT_EQ(listing.add({c.name, 0x01, 0x1234, 0x5678, 42}, c.host_name), c.added) << c.name;
        if (!c.added) {
            EXPECT_EQ(listing.entries.size(), before) << c.name;
            continue;
        }
        const ListedEntry& entry = listing.entries.back();
        EXPECT_EQ(entry.dos_name(), c.name);
        EXPECT_EQ(entry.spelling, c.spelling) << c.host_name;
        EXPECT_EQ(listing.host_name(entry), c.given_back);
        EXPECT_EQ(entry.attributes, 0x01);
        EXPECT_EQ(entry.time, 0x1234);
        EXPECT_EQ(entry.date, 0x5678);
        EXPECT_EQ(entry.size, 42u);
    }
    // Names stored later leave the ones stored before as they were.
    EXPECT_EQ(listing.host_name(listing.entries.front()), "First.dat");
}

TEST(DosPath, ResolvesAgainstDriveAndCurrentDirectory) {
    struct Case {
        const char* path;
        uint8_t drive;
        DosDirectory directory;
        const char* name;
    };
    const DosDirectory current = {"CUR"};
    // Drives count from 0 for A, so C is 2 and D is 3. A ".." at the root stays there: from CUR,
    // "..\..\..\A" leaves CUR at the first step and the other two change nothing. The last part is
    // the name and is not applied to the directory, so "SUB\.." keeps CUR, SUB and gives ".." as
    // the name. A path that ends in a backslash or a colon has an empty name.
    const Case cases[] = {
        {"*.TXT", 2, {"CUR"}, "*.TXT"},
        {"sub\\x.dat", 2, {"CUR", "SUB"}, "X.DAT"},
        {"SUB/X.DAT", 2, {"CUR", "SUB"}, "X.DAT"},
        {"\\*.*", 2, {}, "*.*"},
        {"/ROOT1.TXT", 2, {}, "ROOT1.TXT"},
        {"..\\*.TXT", 2, {}, "*.TXT"},
        {"..\\..\\..\\A", 2, {}, "A"},
        {"\\..\\A", 2, {}, "A"},
        {".\\.\\A", 2, {"CUR"}, "A"},
        {"C:", 2, {"CUR"}, ""},
        {"c:*.TXT", 2, {"CUR"}, "*.TXT"},
        {"D:\\X\\", 3, {"X"}, ""},
        {"", 2, {"CUR"}, ""},
        {"SUB\\..", 2, {"CUR", "SUB"}, ".."},
    };
    for (const Case& c : cases) {
        const DosResult<DosPath> resolved = resolve_dos_path(c.path, 2, current);
        // The result holds a path only on success, so the test has to stop before the dereference
        // below.
        ASSERT_TRUE(resolved) << c.path;
        const DosPath& path = *resolved;
        EXPECT_EQ(path.drive, c.drive) << c.path;
        EXPECT_EQ(path.directory, c.directory) << c.path;
        EXPECT_EQ(path.name, c.name) << c.path;
    }
}

TEST(DosPath, BadDirectoryPartIsPathNotFound) {
    // The last part is a valid name in these paths, so the error comes from the directory part: a
    // forbidden character, an empty part between two backslashes, a wildcard, more than eight
    // characters, or three dots.
    for (const char* path : {"A+B\\X", "SUB\\\\X", "*\\X", "LONGDIRNAME\\X", "...\\X", "A?\\B"}) {
        const DosResult<DosPath> resolved = resolve_dos_path(path, 2, {});
        ASSERT_FALSE(resolved) << path;
        EXPECT_EQ(resolved.error(), dos_error::path_not_found) << path;
    }
}

}  // namespace
}  // namespace platform::emulated
