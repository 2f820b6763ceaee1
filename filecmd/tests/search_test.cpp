// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/testing/far_compare.hpp"
#include "scripted_dos.hpp"

namespace filecmd {
namespace {

using testing::Fixture;
using testing::Search;

// Runs the searches and the deletes and renames built on them against a ScriptedDos, and compares
// both the paths found and the exact searches made. This helper walks a search as callers do:
// find_first_match starts it and find_next_match goes on until it fails, with each path left in
// path_buffer. The last test starts from a search already made and checks that delete_found and
// rename_found continue it.
std::vector<std::string> all_matches(Fixture& f, const char* pattern) {
    std::vector<std::string> paths;
    if (!find_first_match(f.files, pattern)) return paths;
    // The first match is in the buffer already, and each later one overwrites it, so the path is
    // copied before searching on.
    do paths.emplace_back(f.area.path_buffer);
    while (find_next_match(f.files));
    return paths;
}

std::vector<std::string> texts_searched(const Fixture& f) {
    std::vector<std::string> texts;
    for (const Search& s : f.dos.searches) {
        // "(next)" is the text ScriptedDos logs for a find next; without it the find first texts
        // remain, in order.
        if (s.text != "(next)") texts.push_back(s.text);
    }
    return texts;
}

TEST(FindFirstMatch, AddsAllFilesToDirectoryAndFallsBackOnce) {
    struct Case {
        const char* pattern;
        std::vector<std::string> searched;
        std::vector<std::string> paths;
        uint16_t name_position;
    };
    // name_position is where found names are written. For "SUB" the first search fails, a
    // backslash goes to index 3 and the position becomes 4. It stays moved when the second search
    // fails too: 9 for NOPE.TXT. In "A:\B\C?\" the added "*.*" is the name part, so there is no
    // second search.
    const Case cases[] = {
        {"*.TXT", {"*.TXT"}, {"A.TXT", "B.TXT"}, 0},
        {"SUB\\", {"SUB\\*.*"}, {"SUB\\X.DAT"}, 4},
        {"SUB", {"SUB", "SUB\\*.*"}, {"SUB\\X.DAT"}, 4},
        {"\\", {"\\*.*"}, {"\\ROOT1.TXT"}, 1},
        {"C:*.TXT", {"C:*.TXT"}, {"C:A.TXT", "C:B.TXT"}, 2},
        {"C:", {"C:", "C:\\*.*"}, {"C:\\ROOT1.TXT"}, 3},
        {"", {"", "\\*.*"}, {"\\ROOT1.TXT"}, 1},
        {"NOPE.TXT", {"NOPE.TXT", "NOPE.TXT\\*.*"}, {}, 9},
        {"NOPE*", {"NOPE*"}, {}, 0},
        {"ZZ?", {"ZZ?"}, {}, 0},
        {"A:\\B\\C?\\", {"A:\\B\\C?\\*.*"}, {}, 8},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.dos.answers["*.TXT"] = {{"A.TXT", 0}, {"B.TXT", 0}};
        f.dos.answers["C:*.TXT"] = f.dos.answers["*.TXT"];
        f.dos.answers["SUB\\*.*"] = {{"X.DAT", 0}};
        for (const char* root : {"\\*.*", "C:\\*.*"}) f.dos.answers[root] = {{"ROOT1.TXT", 0}};
        // This call has to come first, as the checks below read what it left in the fixture.
        EXPECT_EQ(all_matches(f, c.pattern), c.paths) << c.pattern;
        EXPECT_EQ(texts_searched(f), c.searched) << c.pattern;
        EXPECT_EQ(f.files.name_position, c.name_position) << c.pattern;
        for (const Search& s : f.dos.searches) EXPECT_EQ(s.attributes, 0) << c.pattern;
    }
}

TEST(FindNextMatch, MakesTransferAreaCurrentAgain) {
    Fixture f;
    f.dos.answers["*.*"] = {{"A", 0}, {"B", 0}};
    ASSERT_TRUE(find_first_match(f.files, "*.*"));
    uint8_t other[128] = {};
    // ScriptedDos finds the remaining entries by transfer area, so B turns up only if
    // find_next_match sets its own area again.
    f.dos.set_transfer_address(platform::far_from_near(other));
    ASSERT_TRUE(find_next_match(f.files));
    EXPECT_TRUE(testing_support::far_equal(f.dos.transfer_address,
                                           platform::far_from_near(f.area.transfer_area)));
    EXPECT_STREQ(f.area.path_buffer, "B");
    // Nothing more: the last match stays.
    EXPECT_FALSE(find_next_match(f.files));
    // A failed find next returns before take_found_name, which leaves the path alone.
    EXPECT_STREQ(f.area.path_buffer, "B");
}

TEST(FindFirstMatch, PatternLongerThanFiftyCharactersSearchesNothing) {
    const std::string longest = std::string(41, 'D') + "\\NAME.EXT";  // 50 characters
    const std::string too_long = longest + "X";
    {
        Fixture f;
        // Only the directory search is answered, as it makes the longest path: 50 characters, a
        // backslash, 12 for the name and the terminator fill the 64 bytes.
        f.dos.answers[longest + "\\*.*"] = {{"ABCDEFGH.TXT", 0}};
        ASSERT_TRUE(find_first_match(f.files, longest.c_str()));
        EXPECT_EQ(std::string(f.area.path_buffer), longest + "\\ABCDEFGH.TXT");
    }
    {
        Fixture f;
        // The fixture's buffer starts as zeros; the marks show that the length is checked before
        // anything is copied.
        std::fill(std::begin(f.area.path_buffer), std::end(f.area.path_buffer), '#');
        EXPECT_FALSE(find_first_match(f.files, too_long.c_str()));
        EXPECT_TRUE(f.dos.searches.empty());
        EXPECT_EQ(f.area.path_buffer[0], '#');
    }
}

TEST(DeleteMatches, DeletesEachMatchBeforeSearchingOn) {
    Fixture f;
    f.dos.answers["go-qrx.exe"] = {{"GO-QRX.EXE", 0}};
    delete_matches(f.files, "go-qrx.exe");
    // The path deleted has the spelling of the found entry, not of the pattern.
    EXPECT_EQ(f.dos.deleted, std::vector<std::string>{"GO-QRX.EXE"});
    EXPECT_EQ(f.dos.searches, (std::vector<Search>{{"go-qrx.exe", 0}, {"(next)", 0}}));
}

TEST(DeleteMatches, NothingMatchingMakesTheTwoSearchesOnly) {
    Fixture f;
    // delete_found deletes before it searches, so delete_matches may call it only after a match.
    delete_matches(f.files, "go-qrx.exe");
    EXPECT_TRUE(f.dos.deleted.empty());
    EXPECT_EQ(f.dos.searches, (std::vector<Search>{{"go-qrx.exe", 0}, {"go-qrx.exe\\*.*", 0}}));
}

// DEL's interpreter has searched already to tell "File not found": the
// deletes and renames go on from that search instead of making another.
TEST(CarryingOnFromASearch, DeletesAndRenamesEveryMatchWithoutSearchingAgain) {
    const std::vector<std::pair<std::string, uint8_t>> two_files = {{"A.TMP", 0}, {"B.TMP", 0}};
    // Two files take one find first and two find nexts: the first gives B.TMP, the second fails
    // and ends the loop.
    const std::vector<Search> one_search = {{"*.TMP", 0}, {"(next)", 0}, {"(next)", 0}};

    Fixture deleting;
    deleting.dos.answers["*.TMP"] = two_files;
    ASSERT_TRUE(find_first_match(deleting.files, "*.TMP"));
    delete_found(deleting.files);
    EXPECT_EQ(deleting.dos.deleted, (std::vector<std::string>{"A.TMP", "B.TMP"}));
    EXPECT_EQ(deleting.dos.searches, one_search);

    Fixture renaming;
    renaming.dos.answers["*.TMP"] = two_files;
    ASSERT_TRUE(find_first_match(renaming.files, "*.TMP"));
    rename_found(renaming.files, "*.BAK");
    EXPECT_EQ(renaming.dos.renamed, (std::vector<std::pair<std::string, std::string>>{
                                        {"A.TMP", "A.BAK"}, {"B.TMP", "B.BAK"}}));
    // A probe would be logged here as well; "*.BAK" has a wildcard and causes none.
    EXPECT_EQ(renaming.dos.searches, one_search);
}

}  // namespace
}  // namespace filecmd
