// SPDX-License-Identifier: GPL-2.0-or-later
// Member names to DOS paths: a table of names, each with the path it gives
// or its refusal.
#include <gtest/gtest.h>

#include <string>

#include "archive/archive.hpp"

namespace {

using archive::Result;

// One row of the table. A refused row holds an empty dos_path, which the test compares as well,
// while its is_directory is not looked at.
struct NameCase {
    const char* test_name;
    // A std::string rather than a C string, so that a name can hold a NUL byte: nul_byte_inside is
    // seven bytes long with the NUL second.
    std::string name;
    Result expected;
    const char* dos_path;  // when accepted
    bool is_directory;
};

// Several rows sit on either side of a limit. Six parts of 8, one of 7 and one of 1 make 56
// characters, and with seven separators the path has 63 and is accepted; one more G gives 64 and
// is refused. The test_name strings become test names, so each must be unique and hold letters,
// digits and underscores alone.
const NameCase name_cases[] = {
    {"plain_name", "README.TXT", Result::ok, "README.TXT", false},
    {"lower_case_made_upper", "readme.txt", Result::ok, "README.TXT", false},
    {"base_without_extension", "X", Result::ok, "X", false},
    {"longest_parts", "12345678.123", Result::ok, "12345678.123", false},
    {"punctuation_dos_allows", "{}~!#$%&.'()", Result::ok, "{}~!#$%&.'()", false},
    {"more_punctuation", "-@^_`.A-B", Result::ok, "-@^_`.A-B", false},
    {"standard_input_member", "-", Result::ok, "-", false},
    {"directory_part", "docs/readme.txt", Result::ok, "DOCS\\README.TXT", false},
    {"deep_directories", "a/b.c/d/e.f", Result::ok, "A\\B.C\\D\\E.F", false},
    {"backslash_separator", "SUB\\FILE.X", Result::ok, "SUB\\FILE.X", false},
    {"directory_entry", "SUB/", Result::ok, "SUB", true},
    {"nested_directory_entry", "SUB/INNER/", Result::ok, "SUB\\INNER", true},
    {"com5_is_no_device", "COM5", Result::ok, "COM5", false},
    {"device_name_inside_a_name", "CONFIG.SYS", Result::ok, "CONFIG.SYS", false},
    {"path_of_63_characters", "AAAAAAAA/BBBBBBBB/CCCCCCCC/DDDDDDDD/EEEEEEEE/FFFFFFFF/GGGGGGG/H",
     Result::ok, "AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\FFFFFFFF\\GGGGGGG\\H", false},

    {"empty", "", Result::bad_name, "", false},
    {"separator_alone", "/", Result::bad_name, "", false},
    {"leading_slash", "/ABS.TXT", Result::bad_name, "", false},
    {"leading_backslash", "\\ABS.TXT", Result::bad_name, "", false},
    {"drive", "C:FILE.TXT", Result::bad_name, "", false},
    {"drive_and_root", "C:/FILE.TXT", Result::bad_name, "", false},
    {"dot_dot", "..", Result::bad_name, "", false},
    {"dot_dot_first", "../EVIL.EXE", Result::bad_name, "", false},
    {"dot_dot_inside", "SUB/../../EVIL.EXE", Result::bad_name, "", false},
    {"dot_dot_backslash", "SUB\\..\\EVIL.EXE", Result::bad_name, "", false},
    {"dot_dot_directory", "../", Result::bad_name, "", false},
    {"dot", ".", Result::bad_name, "", false},
    {"dot_part", "./A.TXT", Result::bad_name, "", false},
    {"empty_part", "A//B", Result::bad_name, "", false},
    {"two_trailing_separators", "SUB//", Result::bad_name, "", false},
    {"base_of_nine", "TOOLONGNA.TXT", Result::bad_name, "", false},
    {"extension_of_four", "A.HTML", Result::bad_name, "", false},
    {"long_directory_part", "LONGDIRECTORY/A.TXT", Result::bad_name, "", false},
    {"two_dots", "A.B.C", Result::bad_name, "", false},
    {"leading_dot", ".PROFILE", Result::bad_name, "", false},
    {"trailing_dot", "NAME.", Result::bad_name, "", false},
    {"blank", "MY FILE.TXT", Result::bad_name, "", false},
    {"wildcards", "A*.TXT", Result::bad_name, "", false},
    {"question_mark", "A?.TXT", Result::bad_name, "", false},
    {"plus", "A+B", Result::bad_name, "", false},
    {"comma", "A,B", Result::bad_name, "", false},
    {"semicolon", "A;B", Result::bad_name, "", false},
    {"equals", "A=B", Result::bad_name, "", false},
    {"brackets", "A[1]", Result::bad_name, "", false},
    {"pipe", "A|B", Result::bad_name, "", false},
    {"angle_bracket", "A<B", Result::bad_name, "", false},
    {"double_quote", "A\"B", Result::bad_name, "", false},
    {"byte_80h_and_up",
     "\x80"
     "BC.TXT",
     Result::bad_name, "", false},
    {"control_byte", "A\x01.TXT", Result::bad_name, "", false},
    {"nul_byte_inside", std::string("A\0B.TXT", 7), Result::bad_name, "", false},
    {"device_con", "CON", Result::bad_name, "", false},
    {"device_with_extension", "con.txt", Result::bad_name, "", false},
    {"device_in_a_directory", "SUB/NUL", Result::bad_name, "", false},
    {"device_as_a_directory", "AUX/FILE.TXT", Result::bad_name, "", false},
    {"device_printer", "LPT1.DOC", Result::bad_name, "", false},
    {"device_serial", "COM1", Result::bad_name, "", false},
    {"device_clock", "CLOCK$", Result::bad_name, "", false},
    {"path_of_64_characters", "AAAAAAAA/BBBBBBBB/CCCCCCCC/DDDDDDDD/EEEEEEEE/FFFFFFFF/GGGGGGGG/H",
     Result::bad_name, "", false},
};

// Holds no state of its own; the row under test comes from GetParam().
class DosNames : public testing::TestWithParam<NameCase> {};

TEST_P(DosNames, AcceptedAsTheirPathOrRefused) {
    const NameCase& test_case = GetParam();
    char path[archive::dos_path_capacity];
    // With '#' everywhere at first, a refused row matches its empty dos_path only if the call
    // itself puts a terminator at the start of the path.
    std::fill(std::begin(path), std::end(path), '#');
    // Starts as the opposite of what the row expects, so a call that accepts the name but leaves
    // the flag unset fails the check below.
    bool is_directory = !test_case.is_directory;
    // The length goes in beside the pointer, so a NUL inside the name reaches the function as a
    // byte of the name and does not end it.
    const Result result = archive::dos_path_from_name(test_case.name.data(),
                                                      static_cast<uint16_t>(test_case.name.size()),
                                                      path, sizeof path, is_directory);
    EXPECT_EQ(result, test_case.expected);
    EXPECT_STREQ(path, test_case.dos_path);
    // The flag has a defined expectation for accepted names only.
    if (result == Result::ok) {
        EXPECT_EQ(is_directory, test_case.is_directory);
    }
}

INSTANTIATE_TEST_SUITE_P(Names, DosNames, testing::ValuesIn(name_cases),
                         [](const testing::TestParamInfo<NameCase>& param) {
                             // Puts the row's name in place of a running index, as in
                             // Names/DosNames.AcceptedAsTheirPathOrRefused/drive.
                             return std::string(param.param.test_name);
                         });

// The path never goes past the capacity given, however long the name.
TEST(DosNameBuffer, SmallCapacityIsNeverOverrun) {
    // 14 characters, and the path is as long as the name, since one separator replaces the other.
    const std::string name = "SUB/README.TXT";
    // Runs from 1 to 15, the last being the first capacity with room for the 14 characters and the
    // terminator.
    for (uint16_t capacity = 1; capacity <= name.size() + 1; ++capacity) {
        // Larger than the largest capacity tried, so there are at least 17 bytes behind it to
        // watch.
        char buffer[32];
        std::fill(std::begin(buffer), std::end(buffer), '#');
        bool is_directory = false;
        const Result result = archive::dos_path_from_name(
            name.data(), static_cast<uint16_t>(name.size()), buffer, capacity, is_directory);
        // Capacity 14 would hold the characters but not the terminator, so it must be refused like
        // the smaller ones; 15 is accepted.
        EXPECT_EQ(result, capacity > name.size() ? Result::ok : Result::bad_name) << capacity;
        // Each byte from the capacity on must still be the '#' it was filled with, whether the
        // name was accepted or refused.
        for (size_t i = capacity; i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], '#') << capacity;
    }
}

}  // namespace
