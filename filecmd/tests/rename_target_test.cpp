// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "base/testing/far_compare.hpp"
#include "scripted_dos.hpp"

namespace filecmd {
namespace {

using testing::Fixture;
using testing::Search;

// Checks how build_rename_target makes a new name from a target pattern and a found name, and how
// rename_matches uses that for each match of a search. A table of source, target and expected name
// covers the expansion; the later tests cover the probe for a directory, the buffer limits and the
// renames. Every test works on a fresh Fixture: its ScriptedDos hands out the scripted answers and
// logs the calls for comparison. Answers have to be set before the call, since a find first of an
// unscripted text fails.
struct TargetCase {
    const char* source;
    const char* target;
    const char* new_name;
};

// The target goes in before the source, the reverse of the order in TargetCase. The checks on
// new_name compare addresses, so the name has to lie in rename_buffer itself. A null new_name
// fails here, which is why the cases that do not fit call build_rename_target directly.
std::string built(Fixture& f, const TargetCase& c) {
    const RenameNames names = build_rename_target(f.files, c.target, c.source);
    EXPECT_EQ(names.old_name, c.source);
    EXPECT_EQ(names.new_name, f.files.rename_buffer);
    return names.new_name == nullptr ? "(none)" : names.new_name;
}

TEST(BuildRenameTarget, LaysTargetOverFoundName) {
    const TargetCase cases[] = {
        {"VORTALIN.095", "vortalin.exe", "vortalin.exe"},
        {"A.TXT", "*.BAK", "A.BAK"},
        {"A.TXT", "?.*", "A.TXT"},
        {"A.TXT", "*.*", "A.TXT"},
        {"A.TXT", "*", "A."},
        {"A.TXT", "B", "B"},
        {"A.TXT", "", "A.TXT"},
        {"A.TXT", "C:", "C:A.TXT"},
        {"A.TXT", "X:\\DIR\\*.*", "X:\\DIR\\A.TXT"},
        {"A.TXT", "*.T?", "A.TX"},
        {"A.TXT", "*.*X", "A.TXT"},
        {"A.TXT", "*X.B", "A.XB"},
        {"A.TXT", "AB*CD.EXE", "AB.CDEXE"},
        {"A.TXT", "?????.???", "A    .TXT"},
        {"AB.TXT", "????????.*", "AB      .TXT"},
        {"AB.TXT", "WXYZ.*", "WXYZ.TXT"},
        {"ABC.TXT", "?", "A"},
        {"ABC.TXT", "??.?", "AB.T"},
        {"ABC.TXT", "A?C.*", "ABC.TXT"},
        {"ABC.TXT", ".X", ".X"},
        {"ABC.TXT", "X.*Y", "X.TXT"},
        {"ABC.TXT", "\\*.*", "\\ABC.TXT"},
        {"ABC.TXT", "Q?:R*", "QB:RBC."},
        {"ABC.TXT", "*.*.*", "ABC.TXT"},
        {"ABC.TXT", "*.", "ABC."},
        {"ABCDEFGH.TXT", "??X*.*", "ABXDEFGH.TXT"},
        {"ABCDEFGH.TXT", "*Q.*", "ABCDEFGH.QXT"},
        {"ABCDEFGH.TXT", "????.?", "ABCD.T"},
        {"LONGNAME.TXT", "X*Y.Z", "XONGNAME.YZ"},
        {"A.T", "*.???", "A.T  "},
        {"A.B", "*.??", "A.B "},
        {"README", "*.BAK", "README.BAK"},
        {"README", "*.*", "README."},
        {"README", "*.?", "README. "},
        {"ABC", "????.X", "ABC .X"},
        {"ABC", "?.?", "A. "},
        {"SUB\\X.DAT", "*.OLD", "X.OLD"},
        {"SUB\\ABC.TXT", "NEW\\?X*.*", "NEW\\AXC.TXT"},
        {"C:\\SUB\\ABC.TXT", "C:*.OLD", "C:ABC.OLD"},
        // A directory found by the probe.
        {"X.DAT", "SUB", "SUB\\X.DAT"},
        {"LONGNAME.TXT", "SUB", "SUB\\LONGNAME.TXT"},
        {"ABC", "SUB", "SUB\\ABC."},
        {"X.DAT", "C:\\CUR\\SUB", "C:\\CUR\\SUB\\X.DAT"},
        {"X.DAT", "SUB\\", "SUB\\X.DAT"},
        // A dot in a directory found by the probe starts the extension.
        {"X.DAT", "D.X", "D.X\\T"},
    };
    for (const TargetCase& c : cases) {
        Fixture f;
        // All three texts answer with the same entry name, yet the expected results keep the
        // target's own spelling: only the attribute matters. Answers go by exact text, so "SUB\"
        // has none and is expanded without a directory being found.
        for (const char* directory : {"SUB", "C:\\CUR\\SUB", "D.X"})
            f.dos.answers[directory] = {{"SUB", platform::attribute::directory}};
        EXPECT_EQ(built(f, c), c.new_name) << c.source << " with " << c.target;
    }
}

TEST(BuildRenameTarget, ProbesOnlyTargetsWithoutWildcards) {
    struct ProbeCase {
        const char* target;
        bool probed;
    };
    // The empty target is probed too, and a wildcard in the directory part ("DIR?\X.TXT") prevents
    // the probe just as one in the name does.
    const ProbeCase cases[] = {
        {"vortalin.exe", true}, {"SUB", true},     {"", true},
        {"*.BAK", false},       {"A?.TXT", false}, {"DIR?\\X.TXT", false},
    };
    for (const ProbeCase& c : cases) {
        Fixture f;
        build_rename_target(f.files, c.target, "A.TXT");
        if (c.probed) {
            // Comparing the whole list also shows that there was one search only. 0x10 is the DOS
            // directory attribute, which tells the probe from the searches for files with
            // attribute 0.
            EXPECT_EQ(f.dos.searches, (std::vector<Search>{{c.target, 0x10}})) << c.target;
        } else {
            EXPECT_TRUE(f.dos.searches.empty()) << c.target;
        }
    }
}

TEST(BuildRenameTarget, RestoresTransferAddressAfterProbe) {
    // The address must come back whether the probe fails or finds a directory.
    for (const bool directory : {false, true}) {
        Fixture f;
        if (directory) f.dos.answers["SUB"] = {{"SUB", platform::attribute::directory}};
        const platform::FarPtr before = platform::far_from_near(f.area.transfer_area);
        // This call is itself logged as the first of the three addresses; the probe area and the
        // restored address follow.
        f.dos.set_transfer_address(before);
        build_rename_target(f.files, "SUB", "X.DAT");
        EXPECT_TRUE(testing_support::far_equal(f.dos.transfer_address, before));
        ASSERT_EQ(f.dos.transfer_addresses.size(), 3u);
        EXPECT_TRUE(testing_support::far_equal(f.dos.transfer_addresses[1],
                                               platform::far_from_near(f.files.probe_area)));
        EXPECT_TRUE(testing_support::far_equal(f.files.saved_transfer_address, before));
    }
}

TEST(BuildRenameTarget, OrdinaryFileFoundByProbeIsNoDirectory) {
    Fixture f;
    // The entry is found but lacks the directory bit, so no "\*.*" is added and the target's lower
    // case is kept.
    f.dos.answers["vortalin.exe"] = {{"VORTALIN.EXE", platform::attribute::archive}};
    EXPECT_EQ(built(f, {"VORTALIN.095", "vortalin.exe", "vortalin.exe"}), "vortalin.exe");
}

TEST(BuildRenameTarget, NameThatWouldNotFitIsNotHandedOn) {
    // 63 characters and the terminator fill the buffer exactly; one more
    // would not fit.
    const std::string fits(63, 'N');
    const std::string too_long(64, 'N');
    // One fixture serves both lengths on purpose: the buffer still holds the 63 characters when
    // the longer target comes, so an empty buffer afterwards shows that it was cleared.
    Fixture f;
    EXPECT_EQ(built(f, {"A.TXT", fits.c_str(), fits.c_str()}), fits);

    const RenameNames names = build_rename_target(f.files, too_long.c_str(), "A.TXT");
    EXPECT_EQ(names.new_name, nullptr);
    EXPECT_STREQ(f.files.rename_buffer, "");
    // A wildcard that copies the source past the end is caught the same way.
    const std::string star = std::string(55, 'N') + ":*";
    // The ":" starts the source name over, so 55 + 1 characters and the eight of ABCDEFGH make 64
    // and leave no byte for the terminator.
    EXPECT_EQ(build_rename_target(f.files, star.c_str(), "ABCDEFGH.TXT").new_name, nullptr);
}

TEST(BuildRenameTarget, DirectoryTargetTooLongToExpandStaysUnchanged) {
    // 123 characters expand to 128 bytes with the terminator; 124 do not.
    for (const size_t length : {123u, 124u}) {
        Fixture f;
        const std::string target(length, 'D');
        // The expansion adds the four characters "\*.*" and a terminator: 123 + 4 + 1 = 128, while
        // 124 would need 129.
        f.dos.answers[target] = {{"DDDDDDDD", platform::attribute::directory}};
        build_rename_target(f.files, target.c_str(), "A.TXT");
        // The new name is not looked at here, only the probe area, where the expanded target is
        // built. For 124 nothing is read as text.
        const std::string probe(reinterpret_cast<const char*>(f.files.probe_area),
                                length == 123 ? 127 : 0);
        if (length == 123) {
            EXPECT_EQ(probe, target + "\\*.*");
            EXPECT_EQ(f.files.probe_area[127], 0);
        } else {
            // hand_out cleared the find record in this area, so a "D" in front could only come
            // from copying the target.
            EXPECT_NE(f.files.probe_area[0], 'D');
        }
    }
}

TEST(RenameMatches, RenamesEachMatchBeforeSearchingOn) {
    Fixture f;
    // "*.BAK" has a wildcard, so no probe needs an answer. find_next_match overwrites the found
    // name in the path buffer, so A.TXT must be renamed before B.TXT is searched for.
    f.dos.answers["*.TXT"] = {{"A.TXT", 0}, {"B.TXT", 0}};
    rename_matches(f.files, "*.TXT", "*.BAK");
    EXPECT_EQ(f.dos.renamed, (std::vector<std::pair<std::string, std::string>>{
                                 {"A.TXT", "A.BAK"}, {"B.TXT", "B.BAK"}}));
}

TEST(RenameMatches, NoMatchMeansNoProbeAndNoRename) {
    Fixture f;
    // Without a wildcard the pattern is also tried as a directory, and neither text is scripted.
    rename_matches(f.files, "vortalin.095", "vortalin.exe");
    EXPECT_TRUE(f.dos.renamed.empty());
    // The two searches of the source pattern, and no probe.
    EXPECT_EQ(f.dos.searches, (std::vector<Search>{{"vortalin.095", 0}, {"vortalin.095\\*.*", 0}}));
}

TEST(RenameMatches, ProbesDirectoryOnceForEachMatch) {
    Fixture f;
    // Both answers are in use at once. ScriptedDos keeps the remaining entries by transfer area,
    // so a probe in its own area does not use up Y.DAT.
    f.dos.answers["*.DAT"] = {{"X.DAT", 0}, {"Y.DAT", 0}};
    f.dos.answers["SUB"] = {{"SUB", platform::attribute::directory}};
    rename_matches(f.files, "*.DAT", "SUB");
    EXPECT_EQ(f.dos.renamed, (std::vector<std::pair<std::string, std::string>>{
                                 {"X.DAT", "SUB\\X.DAT"}, {"Y.DAT", "SUB\\Y.DAT"}}));
    int probes = 0;
    // Each comparison adds 0 or 1; the attribute 0x10 picks out the probes.
    for (const Search& s : f.dos.searches) probes += s == Search{"SUB", 0x10};
    EXPECT_EQ(probes, 2);
}

TEST(RenameMatches, SkipsMatchWhoseNewNameWouldNotFit) {
    Fixture f;
    f.dos.answers["*.TXT"] = {{"A.TXT", 0}, {"B.TXT", 0}};
    // 62 characters leave room for one more and the terminator in 64 bytes, and the wildcards go
    // past that. They also keep the target from being probed.
    const std::string target = std::string(62, 'N') + "?*";
    rename_matches(f.files, "*.TXT", target.c_str());
    EXPECT_TRUE(f.dos.renamed.empty());
}

}  // namespace
}  // namespace filecmd
