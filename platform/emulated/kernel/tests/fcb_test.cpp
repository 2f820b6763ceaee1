// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/emulated/kernel/fcb.hpp"

#include <gtest/gtest.h>

#include <string>

namespace platform::emulated::fcb {
namespace {

// Drives A, C and Z are there.
constexpr uint32_t drives = 1u << 0 | 1u << 2 | 1u << 25;

struct ParseCase {
    // Used as the test's name suffix, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    // As the rows show, bit 0 skips one separator, and bits 1, 2 and 3 keep the old drive, name
    // and extension where the text gives none. With 0Eh, "foo" replaces OLDNAME but leaves drive 5
    // and OLD.
    uint8_t options;
    // A string rather than a pointer, as its size is the length handed to the parser. Some
    // literals are split after a hex escape because a following b would be read as another digit
    // of it.
    std::string text;
    // 00h without wildcards, 01h with a wildcard in either field, FFh for a drive that is not
    // there. The name is still filled in with FFh.
    uint8_t al;
    // Bytes consumed, counting skipped blanks, the separator and the drive: "  foo.txt" gives 2 +
    // 7 = 9. The byte that ends the parse is not counted, so "foo bar" gives 3. In "ab*d.x*z" the
    // star ends the field and the d ends the parse, which gives 3 and a blank extension.
    uint16_t used;
    // Counts from 1 for A, with 0 for no drive given, so "c:" gives 3 although C is bit 2 in the
    // drive mask.
    uint8_t drive;
    const char* fcb_name;
};

// The FCB before each parse holds drive 5 and "OLDNAME OLD", so that what
// the options keep shows.
const ParseCase parse_cases[] = {
    {"plain", 0x00, "FOO.TXT", 0x00, 7, 0, "FOO     TXT"},
    {"blanks_skipped_always", 0x00, "  foo.txt", 0x00, 9, 0, "FOO     TXT"},
    {"separator_skipped", 0x01, ";foo.txt", 0x00, 8, 0, "FOO     TXT"},
    {"separator_not_skipped", 0x00, ";foo.txt", 0x00, 0, 0, "           "},
    {"one_separator_only", 0x01, ";;foo", 0x00, 1, 0, "           "},
    {"separator_then_blanks", 0x01, ": foo", 0x00, 5, 0, "FOO        "},
    {"drive", 0x00, "c:foo.bar", 0x00, 9, 3, "FOO     BAR"},
    {"drive_not_there", 0x00, "q:foo.bar", 0xFF, 9, 0, "FOO     BAR"},
    {"drive_not_there_kept", 0x02, "q:foo", 0xFF, 5, 5, "FOO        "},
    {"digit_as_drive", 0x00, "1:foo", 0xFF, 5, 0, "FOO        "},
    {"stars", 0x00, "*.*", 0x01, 3, 0, "???????????"},
    {"star_and_question_mark", 0x00, "fo*.t?t", 0x01, 7, 0, "FO??????T?T"},
    {"star_in_extension_is_a_wildcard", 0x00, "foo.*", 0x01, 5, 0, "FOO     ???"},
    {"long_name_stops_at_eight", 0x00, "longfilename.extension", 0x00, 8, 0, "LONGFILE   "},
    {"keep_extension", 0x0E, "foo", 0x00, 3, 5, "FOO     OLD"},
    {"keep_all_of_nothing", 0x0E, "", 0x00, 0, 5, "OLDNAME OLD"},
    {"nothing", 0x00, "", 0x00, 0, 0, "           "},
    {"keep_drive", 0x02, "", 0x00, 0, 5, "           "},
    {"extension_only", 0x08, ".txt", 0x00, 4, 0, "        TXT"},
    {"keep_name", 0x04, ".txt", 0x00, 4, 0, "OLDNAME TXT"},
    {"drive_only_keeps_name", 0x06, "c:", 0x00, 2, 3, "OLDNAME    "},
    {"second_dot_ends", 0x00, "a.b.c", 0x00, 3, 0, "A       B  "},
    {"blank_ends", 0x00, "foo bar", 0x00, 3, 0, "FOO        "},
    {"backslash_ends", 0x00, "dir\\file.txt", 0x00, 3, 0, "DIR        "},
    {"plus_ends", 0x00, "foo+bar", 0x00, 3, 0, "FOO        "},
    {"tab_ends", 0x00, "foo\tx", 0x00, 3, 0, "FOO        "},
    {"control_byte_ends", 0x00,
     std::string("a\x01"
                 "b"),
     0x00, 1, 0, "A          "},
    {"delete_byte_is_a_name_byte", 0x00,
     "a\x7F"
     "b",
     0x00, 3, 0,
     "A\x7F"
     "B        "},
    {"high_bytes_kept", 0x00, "\xE9t\x82", 0x00, 3, 0, "\xE9T\x82        "},
    {"colon_after_two_ends", 0x00, "ab:cd", 0x00, 2, 0, "AB         "},
    {"dot", 0x00, ".", 0x00, 1, 0, ".          "},
    {"dot_dot", 0x00, "..", 0x00, 2, 0, "..         "},
    {"star_ends_the_field", 0x00, "ab*d.x*z", 0x01, 3, 0, "AB??????   "},
};

// Adds no state of its own; it only ties the table rows to the parameterised test.
class ParseFileName : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseFileName, FillsTheFcbAsDosDoes) {
    const ParseCase& c = GetParam();
    // The drive byte comes first, then eight name and three extension bytes, with no terminator.
    // That is why the check below builds its string with an explicit length of 11.
    uint8_t block[12] = {5, 'O', 'L', 'D', 'N', 'A', 'M', 'E', ' ', 'O', 'L', 'D'};
    const auto* text = reinterpret_cast<const uint8_t*>(c.text.data());
    const ParseResult result = parse_file_name(text, c.text.size(), c.options, block, drives);
    EXPECT_EQ(result.al, c.al);
    EXPECT_EQ(result.used, c.used);
    EXPECT_EQ(block[0], c.drive);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block + 1), 11), c.fcb_name);
}

INSTANTIATE_TEST_SUITE_P(Cases, ParseFileName, ::testing::ValuesIn(parse_cases),
                         [](const auto& test) { return std::string(test.param.name); });

// The text ends where its length does, NUL or not: nothing past it is read.
TEST(ParseFileNameBounds, StopsAtTheEndOfTheBytesGiven) {
    // D and E could go on the name, so a read past the three bytes given would show both in the
    // count and in the name.
    const uint8_t text[] = {'A', 'B', 'C', 'D', 'E'};
    uint8_t block[12] = {};
    const ParseResult result = parse_file_name(text, 3, 0, block, drives);
    EXPECT_EQ(result.used, 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block + 1), 11), "ABC        ");
}

TEST(RenameTarget, QuestionMarksTakeTheFoundBytes) {
    const FcbName found = {'R', 'E', 'P', 'O', 'R', 'T', ' ', ' ', 'T', 'X', 'T'};
    const FcbName target = {'?', '?', '?', '?', '?', '?', '?', '?', 'B', 'A', 'K'};
    // The marks in the fourth and fifth places take O and R from REPORT, which gives NEWOR. The
    // blanks after them stay blank, so the found name's T is dropped, and the three marks of the
    // extension take TXT.
    const FcbName partial = {'N', 'E', 'W', '?', '?', ' ', ' ', ' ', '?', '?', '?'};
    EXPECT_EQ(fcb_to_text(rename_target(found, target)), "REPORT.BAK");
    EXPECT_EQ(fcb_to_text(rename_target(found, partial)), "NEWOR.TXT");
}

TEST(DirectoryEntry, HoldsNameAttributesTimeDateAndSize) {
    // One byte more than an entry, as a guard behind it.
    uint8_t entry[directory_entry_size + 1];
    // A fill that is neither zero nor an expected value shows which bytes the call wrote: the
    // zeros checked below must come from it, and the guard must still hold AAh.
    for (uint8_t& byte : entry) byte = 0xAA;
    const FcbName found = {'A', ' ', ' ', ' ', ' ', ' ', ' ', ' ', 'T', 'X', 'T'};
    write_directory_entry(entry, found, 0x20, 0x1234, 0x5678, 0x0A0B0C0D);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(entry), 11), "A       TXT");
    EXPECT_EQ(entry[0x0B], 0x20);
    EXPECT_EQ(entry[0x0C], 0);
    // Words are stored low byte first, so the two bytes are put together again before the
    // comparison. The size is a doubleword in the same order: 0Dh at 1Ch and 0Ah at 1Fh.
    EXPECT_EQ(entry[0x16] | entry[0x17] << 8, 0x1234);
    EXPECT_EQ(entry[0x18] | entry[0x19] << 8, 0x5678);
    EXPECT_EQ(entry[0x1A] | entry[0x1B] << 8, 0);
    EXPECT_EQ(entry[0x1C], 0x0D);
    EXPECT_EQ(entry[0x1F], 0x0A);
    EXPECT_EQ(entry[directory_entry_size], 0xAA);  // nothing past the entry
}

TEST(RecordPositions, BlocksHold128Records) {
    EXPECT_EQ(record_number(0, 0), 0u);
    // 2 * 128 + 5 = 261; the position below is the same number split again by quotient and
    // remainder.
    EXPECT_EQ(record_number(2, 5), 261u);
    const RecordPosition position = position_of(261);
    EXPECT_EQ(position.block, 2);
    EXPECT_EQ(position.record, 5);
}

}  // namespace
}  // namespace platform::emulated::fcb
