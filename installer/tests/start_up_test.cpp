// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/testing/case_names.hpp"
#include "base/testing/far_compare.hpp"
#include "base/testing/far_text.hpp"
#include "installer/installer.hpp"
#include "platform/testing/recording_dos.hpp"

namespace {

using testing_support::CaseName;
using testing_support::far_distance;
using testing_support::far_string;
using testing_support::RecordingDos;

// Checks what the installer prepares before its dialogue: the argument table, the split command
// tail, the environment and the transfer address. The fixture binds fresh installer data to a
// recording DOS. A test then writes a tail, and for start_up an environment, into that DOS, makes
// the call and reads the results back through far pointers. The tail has to be in place before the
// call, since splitting works directly on the bytes in the program prefix.
struct Installer {
    RecordingDos dos;
    std::unique_ptr<installer::InstallerData> data = std::make_unique<installer::InstallerData>();
    platform::FarPtr empty{};
    Installer() {
        installer::bind(*data, dos);
        // Taken right after bind, while all entries still point to the shared empty string. It
        // later serves to recognise entries that were not filled.
        empty = data->argument_table[0];
    }

    platform::FarPtr psp(uint16_t offset) {
        return dos.far_address(RecordingDos::psp_segment, offset);
    }
    // The arguments up to the first entry that still holds the shared empty
    // string; every entry behind it must hold that string too.
    std::vector<std::string> arguments() {
        std::vector<std::string> found;
        int entry = 0;
        for (; entry < installer::argument_count; ++entry) {
            // Compares addresses and not text. A quoted empty argument is also an empty string,
            // but it points into the tail and so still counts as an argument.
            if (testing_support::far_equal(data->argument_table[entry], empty)) break;
            found.push_back(far_string(data->argument_table[entry]));
        }
        // Goes on from where the first loop stopped, so a gap in the table is reported instead of
        // being skipped.
        for (; entry < installer::argument_count; ++entry) {
            EXPECT_TRUE(testing_support::far_equal(data->argument_table[entry], empty)) << entry;
        }
        return found;
    }
};

TEST(IsSeparator, BlankCommaSemicolonAndTabOnly) {
    // The counter is an int because a uint8_t would wrap to 0 after 255 and the loop would not
    // end.
    for (int byte = 0; byte < 256; ++byte) {
        const bool expected = byte == ' ' || byte == ',' || byte == ';' || byte == '\t';
        EXPECT_EQ(installer::is_separator(static_cast<uint8_t>(byte)), expected) << byte;
    }
}

TEST(Bind, PointsEveryEntryAtOneEmptyString) {
    Installer installer;
    for (const platform::FarPtr& entry : installer.data->argument_table) {
        EXPECT_TRUE(testing_support::far_equal(entry, installer.data->argument_table[0]));
        EXPECT_EQ(platform::far_get(entry), 0);
    }
    EXPECT_EQ(installer.data->console.output_mode, console::dos_mode);
    // File commands and launcher must use this installer's own area, since they share its transfer
    // area and DOS.
    EXPECT_EQ(installer.data->files.area, &installer.data->area);
    EXPECT_EQ(installer.data->launcher.area, &installer.data->area);
}

struct SplitCase {
    const char* name;
    std::string tail;
    std::vector<std::string> arguments;
};

class SplitCommandTail : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitCommandTail, FillsTheTableInOrder) {
    Installer installer;
    installer.dos.set_tail(GetParam().tail);
    installer::split_command_tail(*installer.data);
    EXPECT_EQ(installer.arguments(), GetParam().arguments);
    // The text starts at offset 81h and the end mark goes right behind it. For the three bytes of
    // "a\tb" that is 84h.
    EXPECT_EQ(
        platform::far_get(installer.psp(static_cast<uint16_t>(0x81 + GetParam().tail.size()))), 0);
}

// Every word has a blank before it, so words(2) is " w0 w1".
std::string words(int count) {
    std::string tail;
    for (int i = 0; i < count; ++i) tail += " w" + std::to_string(i);
    return tail;
}
std::vector<std::string> word_list(int count) {
    std::vector<std::string> list;
    for (int i = 0; i < count; ++i) list.push_back("w" + std::to_string(i));
    return list;
}

// A closing quote is overwritten by the NUL and splitting goes on right behind it, so "def"
// becomes an argument of its own without a separator. A quote opens a quoted argument only at its
// start; within a word it is plain text.
INSTANTIATE_TEST_SUITE_P(
    Tails, SplitCommandTail,
    ::testing::Values(
        SplitCase{"empty", "", {}}, SplitCase{"separators_only", " ,;\t ,, ;", {}},
        SplitCase{"commas_and_semicolons", "x,,y;z", {"x", "y", "z"}},
        SplitCase{"tab", "a\tb", {"a", "b"}},
        SplitCase{"empty_double_quotes", " \"\" x", {"", "x"}},
        SplitCase{"empty_single_quotes", "''", {""}},
        SplitCase{"quoted_then_word", "\"abc\"def", {"abc", "def"}},
        SplitCase{"double_quotes_hold_separators", "\"a 'b,c;d\" e", {"a 'b,c;d", "e"}},
        SplitCase{"single_quotes_hold_double", "'say \"hi\"'", {"say \"hi\""}},
        SplitCase{"quote_inside_a_word", "ab\"c d", {"ab\"c", "d"}},
        SplitCase{"unclosed_double_quote", " \"open ended, text ", {"open ended, text "}},
        SplitCase{"unclosed_single_quote", "'open \"", {"open \""}},
        SplitCase{"marker", "\xff", {"\xff"}},
        SplitCase{"double_quoted_marker", " \"\xff\"", {"\xff"}},
        SplitCase{"single_quoted_marker", "'\xff'", {"\xff"}},
        SplitCase{"marker_then_letter",
                  "\xff"
                  "a",
                  {"\xff"
                   "a"}},
        SplitCase{"marker_second", "x \xff", {"x", "\xff"}},
        SplitCase{"nineteen_words", words(19), word_list(19)},
        SplitCase{"twenty_words", words(20), word_list(20)}),
    CaseName{});

TEST(SplitCommandTail, StoresNoArgumentPastTheTwentieth) {
    Installer installer;
    // The first twenty words take 70 bytes, so it is the full table and not the end of the tail
    // that stops the splitting.
    installer.dos.set_tail(words(40));
    installer::split_command_tail(*installer.data);
    EXPECT_EQ(installer.arguments(), word_list(20));
}

TEST(SplitCommandTail, ArgumentsStayInPlaceInTheTail) {
    Installer installer;
    installer.dos.set_tail("  ab \"cd\"");
    installer::split_command_tail(*installer.data);
    // The text starts at 81h with two blanks, so "ab" is at 83h. The blank at 85h and the quote at
    // 86h put "cd" at 87h, behind its quote.
    EXPECT_EQ(far_distance(installer.psp(0), installer.data->argument_table[0]), 0x83);
    EXPECT_EQ(far_distance(installer.psp(0), installer.data->argument_table[1]), 0x87);
}

// A parent may pass any count; the end mark never goes past offset FFh.
TEST(SplitCommandTail, BoundsALargeCountToTheTailArea) {
    // The longest tail is 126 bytes, as 81h + 126 is FFh. 7Fh is the first count that has to be
    // cut.
    for (int count : {0x7F, 0x80, 0xFF}) {
        Installer installer;
        installer.dos.set_tail_raw(static_cast<uint8_t>(count), std::string(127, 'x'));
        // Offset 100h is the first byte behind the program prefix. The value put there must
        // survive the call.
        uint8_t* next_paragraph = installer.dos.segment(RecordingDos::psp_segment) + 0x100;
        next_paragraph[0] = 0x5A;
        installer::split_command_tail(*installer.data);
        // 127 letters fill 81h to FFh, and the end mark replaces the last one.
        EXPECT_EQ(far_string(installer.data->argument_table[0]), std::string(126, 'x'));
        EXPECT_EQ(platform::far_get(installer.psp(0xFF)), 0);
        EXPECT_EQ(next_paragraph[0], 0x5A);
    }
}

TEST(StartUp, ResizesRecordsTheEnvironmentAndSetsTheTransferArea) {
    Installer installer;
    installer.dos.set_tail(" setup");
    // The variable name is in lower case here, and its value must still be found.
    installer.dos.set_environment({"COMSPEC=C:\\COMMAND.COM", "path=C:\\DOS"});
    installer::start_up(*installer.data);

    // 1234h - 1000h paragraphs and 60h: the stack and 512 bytes above it.
    EXPECT_EQ(installer.dos.log(), "r1000,0294 a");
    EXPECT_EQ(far_string(installer.data->argument_table[0]), "setup");
    EXPECT_EQ(installer.data->launcher.exec_block.env_segment, RecordingDos::env_segment);
    EXPECT_EQ(far_string(installer.data->launcher.path_value), "C:\\DOS");
    EXPECT_TRUE(
        testing_support::far_equal(installer.dos.transfer_address,
                                   platform::far_from_near(installer.data->area.transfer_area)));
}

TEST(StartUp, WithoutPathPointsToTheBlocksEnd) {
    Installer installer;
    installer.dos.set_tail("");
    // "PATHS" only begins like the name looked for and must not match.
    installer.dos.set_environment({"COMSPEC=C:\\COMMAND.COM", "PATHS=x"});
    installer::start_up(*installer.data);
    const platform::FarPtr env = installer.dos.far_address(RecordingDos::env_segment, 0);
    // The first string takes 22 bytes and its NUL, the second 7 and its NUL: 23 + 8 = 31, the
    // offset of the NUL that closes the block. The path value thus reads as an empty string.
    EXPECT_EQ(far_distance(env, installer.data->launcher.path_value), 31);
    EXPECT_EQ(platform::far_get(installer.data->launcher.path_value), 0);
}

}  // namespace
