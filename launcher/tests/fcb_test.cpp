// SPDX-License-Identifier: GPL-2.0-or-later
#include <cstring>
#include <string>

#include "launcher_fixture.hpp"

namespace launcher::testing {
namespace {

// Checks how a command tail is split into two FCBs, comparing the drive, name and extension of
// each with expected fields. A table of texts goes through fill_default_fcbs, with a new Launcher
// for each case. Separate tests cover the stop at the CR and the case folding of next_upper_char.
struct FcbCase {
    std::string text;  // before its CR
    FcbFields first;
    FcbFields second;
};

// Pads to the 8 and 3 bytes of an FCB. Longer arguments would wrap the unsigned subtraction, so
// callers keep within those lengths.
std::string padded(const std::string& name, const std::string& extension) {
    return name + std::string(8 - name.size(), ' ') + extension +
           std::string(3 - extension.size(), ' ');
}

TEST(FillDefaultFcbs, ParsesTheFirstTwoFields) {
    // Just the first dot splits a field, so "a.b.c" has the extension "B.C", and a colon counts as
    // a drive mark only behind the first character.
    const FcbCase cases[] = {
        {"", blank_fcb, blank_fcb},
        {"    ", blank_fcb, blank_fcb},
        {"a:foo.bar baz.q", {1, padded("FOO", "BAR")}, {0, padded("BAZ", "Q")}},
        {"*.*", {0, padded("*", "*")}, blank_fcb},
        {"verylongname.extension second.ext third",
         {0, padded("VERYLONG", "EXT")},
         {0, padded("SECOND", "EXT")}},
        {"b:", {2, padded("", "")}, blank_fcb},
        {"a: b:", {1, padded("", "")}, {2, padded("", "")}},
        {".ext", {0, padded("", "EXT")}, blank_fcb},
        {"name. x", {0, padded("NAME", "")}, {0, padded("X", "")}},
        {"a.b.c", {0, padded("A", "B.C")}, blank_fcb},
        {"x:y:z", {0x18, padded("Y:Z", "")}, blank_fcb},
        {"c:\\dir\\file.txt other", {3, padded("\\DIR\\FIL", "TXT")}, {0, padded("OTHER", "")}},
        {"foo,bar", {0, padded("FOO,BAR", "")}, blank_fcb},
        {"1:x", {0xF1, padded("X", "")}, blank_fcb},
        {" \xFF", {0, padded("\xFF", "")}, blank_fcb},
        {"a?\x81z;=\t/", {0, padded("A?\x81Z;=\t/", "")}, blank_fcb},
    };
    for (const FcbCase& c : cases) {
        SCOPED_TRACE("text \"" + c.text + "\"");
        Launcher launcher{};
        // Nonzero filling shows up any byte that is not reset before parsing.
        std::memset(&launcher.first_fcb, 0x77, sizeof launcher.first_fcb);
        std::memset(&launcher.second_fcb, 0x77, sizeof launcher.second_fcb);
        const std::string text = c.text + "\r";
        fill_default_fcbs(launcher, text.c_str());
        EXPECT_EQ(fields_of(launcher.first_fcb), c.first);
        EXPECT_EQ(fields_of(launcher.second_fcb), c.second);
        EXPECT_TRUE(rest_is_zero(launcher.first_fcb));
        EXPECT_TRUE(rest_is_zero(launcher.second_fcb));
    }
}

TEST(FillDefaultFcbs, ReadsNothingPastTheCarriageReturn) {
    // Bytes behind the CR would change the result if they were read.
    Launcher launcher{};
    fill_default_fcbs(launcher, "ab\rcd ef\r");
    EXPECT_EQ(fields_of(launcher.first_fcb), (FcbFields{0, padded("AB", "")}));
    EXPECT_EQ(fields_of(launcher.second_fcb), blank_fcb);
}

TEST(NextUpperChar, FoldsOnlyLowerCaseLettersAndAdvances) {
    // '`' and '{' are the ASCII neighbours of 'a' and 'z', and E1h lies outside ASCII; all three
    // must come back unchanged.
    const char text[] = "az`{A\xE1";
    const char* position = text;
    const uint8_t expected[] = {'A', 'Z', '`', '{', 'A', 0xE1};
    for (uint8_t byte : expected) EXPECT_EQ(next_upper_char(position), byte);
    EXPECT_EQ(position, text + 6);
}

}  // namespace
}  // namespace launcher::testing
