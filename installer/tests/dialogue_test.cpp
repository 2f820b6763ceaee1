// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/testing/case_names.hpp"
#include "installer/installer.hpp"
#include "platform/testing/recording_dos.hpp"

namespace {

using testing_support::CaseName;
using testing_support::OutOfKeys;
using testing_support::ProgramEnded;
using testing_support::RecordingDos;

// Runs the installer against a DOS that records its service calls, then compares the calls, the
// written bytes, the beeps and the last stored key with values spelled out here. run_installer
// feeds in the key bytes and folds the call log into an Outcome; screens_of and split_lines cut
// that into lines for the text tests. The expected boxes are built from literal text, independent
// of the installer's packed data. A run leaves installer_main by an exception, either at the
// program's end or when the keys run out.
constexpr int ran_out_of_keys = -1;

struct Outcome {
    // The service calls, with each run of teletype output joined into one
    // entry "T<bytes>".
    std::vector<std::string> transcript;
    // Keeps its starting value when the run stops for lack of keys. As it is negative, it cannot
    // be mistaken for the 0 of a normal end.
    int return_code = ran_out_of_keys;
    int beeps = 0;
    // The last key stored: a plain character in the low byte, the second byte of an extended key
    // in the high byte.
    uint16_t status_word = 0;
};

// Reads two hex digits from a logged call, so "07" gives 7.
uint8_t hex_byte(const std::string& digits) {
    return static_cast<uint8_t>(std::stoi(digits, nullptr, 16));
}

Outcome run_installer(const std::string& tail, const std::vector<uint8_t>& keys) {
    RecordingDos dos;
    dos.set_tail(tail);
    dos.set_environment({"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\DOS"});
    dos.keys.assign(keys.begin(), keys.end());
    auto data = std::make_unique<installer::InstallerData>();
    installer::bind(*data, dos);
    Outcome run;
    // The data is created outside the try block because its status word is still read after the
    // exception has ended the run.
    try {
        installer::installer_main(*data);
    } catch (const ProgramEnded& ended) {
        run.return_code = ended.return_code;
    } catch (const OutOfKeys&) {
    }
    // Every test using this function also checks that the installer read all the key bytes it was
    // given, so a key list must end exactly where the run stops.
    EXPECT_TRUE(dos.keys.empty()) << "keys left unread: " << dos.keys.size();
    for (const std::string& call : dos.calls()) {
        // A teletype call is logged as "t" and two hex digits. Other calls can also be three
        // characters long, such as "m03", so the letter is checked too.
        const bool teletype = call.size() == 3 && call[0] == 't';
        if (call == "t07") ++run.beeps;
        if (!teletype) {
            // Any other service call closes the current text, and the next written byte opens a
            // new "T" entry. Beeps are teletype bytes as well, so they are counted and also land
            // in the text.
            run.transcript.push_back(call);
        } else if (run.transcript.empty() || run.transcript.back()[0] != 'T') {
            run.transcript.push_back("T" + std::string(1, char(hex_byte(call.substr(1)))));
        } else {
            run.transcript.back() += char(hex_byte(call.substr(1)));
        }
    }
    run.status_word = data->area.status_word;
    return run;
}

// What every run logs first: the memory block resized, the transfer address set, and the two video
// calls of the first screen clear.
const std::vector<std::string> start = {"r1000,0294", "a", "g", "m03"};

// Lines end in line feed and then carriage return, in that order. For "ab\n\rc\n\r" the result is
// "ab" and "c", and `from` stops at 7, the full length; anything less means an unfinished last
// line.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t from = 0;
    for (size_t at = text.find("\n\r"); at != std::string::npos; at = text.find("\n\r", from)) {
        lines.push_back(text.substr(from, at - from));
        from = at + 2;
    }
    EXPECT_EQ(from, text.size()) << "text after the last line end";
    return lines;
}

// The borders are 77 bytes between two corners, 79 in all, which is also the length of each body
// line.
const std::string top = "\xc9" + std::string(77, '\xcd') + "\xbb";
const std::string bottom = "\xc8" + std::string(77, '\xcd') + "\xbc";
const std::string blank = "\xba" + std::string(77, ' ') + "\xba";
const std::string pause_text = "Strike a key when ready . . .";

// resize pads short text with blanks and would also cut text longer than 77 bytes.
std::string body(int indent, const std::string& text) {
    std::string inner = std::string(indent, ' ') + text;
    inner.resize(77, ' ');
    return "\xba" + inner + "\xba";
}

std::string centred(const std::string& text) {
    // An odd number of spare columns puts the extra blank on the left. "TO" leaves 75, so 38
    // blanks go before it and 37 after.
    const int spare = 77 - static_cast<int>(text.size());
    return body((spare + 1) / 2, text);
}

// The text between a line's borders without the blanks around it.
std::string trimmed(const std::string& line) {
    const std::string inner = line.substr(1, 77);
    const size_t first = inner.find_first_not_of(' ');
    // A line of blanks only has no first character to start from, and passing npos to substr would
    // throw.
    if (first == std::string::npos) return "";
    return inner.substr(first, inner.find_last_not_of(' ') - first + 1);
}

struct TailCase {
    const char* name;
    std::string tail;
};

class MarkerTest : public ::testing::TestWithParam<TailCase> {};

// The run logs no text and no key read between the clear and the end.
TEST_P(MarkerTest, TheMarkerEndsTheProgramAfterAClear) {
    const Outcome run = run_installer(GetParam().tail, {});
    std::vector<std::string> expected = start;
    expected.push_back("e00");
    EXPECT_EQ(run.transcript, expected);
    EXPECT_EQ(run.return_code, 0);
}

// Separators before the FFh are skipped and one behind it ends the argument, so further arguments
// change nothing. Without a closing quote the argument runs to the end of the tail, which is again
// the single byte.
INSTANTIATE_TEST_SUITE_P(
    Forms, MarkerTest,
    ::testing::Values(TailCase{"bare", "\xff"}, TailCase{"after_a_blank", " \xff"},
                      TailCase{"double_quoted", "\"\xff\""}, TailCase{"single_quoted", "'\xff'"},
                      TailCase{"between_separators", ",\xff;x"}, TailCase{"first_of_two", "\xff y"},
                      TailCase{"unclosed_quote", "\"\xff"}),
    CaseName{});

class NotMarkerTest : public ::testing::TestWithParam<TailCase> {};

TEST_P(NotMarkerTest, TheDialogueRunsUpToTheFirstPause) {
    // With no keys the run stops at its first read. Its transcript is the start, one text and the
    // "k" of that read, which is logged although no key follows.
    const Outcome run = run_installer(GetParam().tail, {});
    ASSERT_EQ(run.transcript.size(), start.size() + 2);
    EXPECT_TRUE(std::equal(start.begin(), start.end(), run.transcript.begin()));
    EXPECT_EQ(run.transcript[start.size()].substr(0, 80), "T" + top);
    EXPECT_EQ(run.transcript.back(), "k");
    EXPECT_EQ(run.return_code, ran_out_of_keys);
}

// Only a first argument of exactly one FFh byte counts. "marker_twice" is a two-byte argument, and
// in "mismatched_quotes" the single quote is ordinary text inside the double quotes.
INSTANTIATE_TEST_SUITE_P(
    Tails, NotMarkerTest,
    ::testing::Values(TailCase{"empty", ""},
                      TailCase{"marker_then_letter",
                               "\xff"
                               "a"},
                      TailCase{"marker_second", "x \xff"}, TailCase{"empty_quotes", "\"\""},
                      TailCase{"marker_twice", "\xff\xff"}, TailCase{"empty_single_quotes", "''"},
                      TailCase{"mismatched_quotes", "\"\xff'\""}, TailCase{"letter", "y"}),
    CaseName{});

// The runs of text between the services, in order: the welcome screen, the
// contents screen and, after the listing, the prompt screen.
struct Screens {
    // The first two end with the pause line. The prompt screen has none and ends with its bottom
    // border.
    std::vector<std::string> welcome, contents, prompt;
};

Screens screens_of(const Outcome& run) {
    Screens screens;
    std::vector<std::string> texts;
    for (const std::string& entry : run.transcript) {
        if (entry[0] == 'T') texts.push_back(entry.substr(1));
    }
    EXPECT_GE(texts.size(), 3u);
    // ASSERT cannot be used in a function that returns a value, so this return keeps the indexing
    // below in range after the failure is noted.
    if (texts.size() < 3) return screens;
    screens.welcome = split_lines(texts[0]);
    screens.contents = split_lines(texts[1]);
    // The last text is the prompt only if the prompt was answered without a beep. A beep comes
    // after a key read and would form a text entry of its own.
    screens.prompt = split_lines(texts.back());
    return screens;
}

TEST(Screens, WelcomeLinesAreBoxedAndCentred) {
    const std::vector<std::string> lines = screens_of(run_installer("", {'a', 'b', 'n'})).welcome;
    // The 17 rows of the box and the pause line. Indexes count from 0, while the failure messages
    // count rows from 1.
    ASSERT_EQ(lines.size(), 18u);
    EXPECT_EQ(lines[0], top);
    EXPECT_EQ(lines[16], bottom);
    EXPECT_EQ(lines[17], pause_text);
    for (int row : {1, 5, 12, 15}) EXPECT_EQ(lines[row], blank) << "row " << row + 1;
    EXPECT_EQ(lines[2], centred("WELCOME"));
    EXPECT_EQ(lines[2], body(35, "WELCOME"));
    EXPECT_EQ(lines[3], body(38, "TO"));
    EXPECT_EQ(lines[4], body(33, "THE QUORLIX"));
    // For these rows only the centring is checked, by centring the trimmed text again; their
    // wording is left open.
    for (int row : {6, 7, 8, 9, 10, 11, 13, 14}) {
        const std::string text = trimmed(lines[row]);
        EXPECT_FALSE(text.empty()) << "row " << row + 1;
        EXPECT_EQ(lines[row], centred(text)) << "row " << row + 1;
    }
    // Each of these rows must hold exactly one " - ", so the second search starts just behind the
    // first find.
    for (int row = 7; row <= 11; ++row) {
        const std::string text = trimmed(lines[row]);
        const size_t join = text.find(" - ");
        ASSERT_NE(join, std::string::npos) << "row " << row + 1;
        EXPECT_EQ(text.find(" - ", join + 1), std::string::npos) << "two names only";
    }
}

TEST(Screens, ContentsAndPromptStandAsWritten) {
    const Screens screens = screens_of(run_installer("", {'a', 'b', 'n'}));
    // An indent of 2 starts a sentence or an entry, 5 carries it on in the next row, and 12 sets
    // off the list of program files.
    const std::vector<std::string> contents = {
        top,
        body(2, "THE QUORLIX must be installed before you can use it."),
        blank,
        body(2, "Installation requires approximately 600k of disk space for seven files."),
        body(2, "It runs best from a hard disk, however you may install it on one large"),
        body(5, "capacity floppy or two 360k floppies."),
        body(2, "Ideal system configuration:  256k+ memory, hard disk, color"),
        body(2, "Minimum system configuration: 192k memory, single floppy, monochrome"),
        body(2, "(graphics not required)"),
        blank,
        body(2, "The program consist of four files:"),
        body(12, "QRX.EXE  PLN.EXE  MAINDATA.QRX & REFTABLE.RTX"),
        body(5, "plus supporting utilities and documentation files."),
        body(2, "The files are stored in compressed form within the file VORTALIN.EXE"),
        body(2, "Data compression and self-extraction use PKWARE's ZIP SFX format."),
        body(2, "PK-UNZIP is not required - files are self-extracting."),
        body(2, "To proceed with guided installation, press any key - You will be"),
        body(5, "prompted through all steps.  This installation does not modify your"),
        body(5, "autoexec.bat file or do anything else risky to your environment."),
        bottom,
        pause_text};
    const std::vector<std::string> prompt = {
        top,
        body(2, "You should be logged onto the disk or subdirectory which contains"),
        body(5, "The Quorlix distribution files.   If not, you should"),
        body(5, "end the installation & return to DOS, log onto the correct disk"),
        body(5, "or sub-directory and begin again."),
        blank,
        body(2, "If you are ready to install THE QUORLIX press Y"),
        body(2, "If you want to stop auto-installation press N"),
        blank,
        body(2, "Do you want to continue with the installation?  Y/N"),
        bottom};
    EXPECT_EQ(screens.contents, contents);
    EXPECT_EQ(screens.prompt, prompt);
    for (const auto* screen : {&screens.welcome, &screens.contents, &screens.prompt}) {
        for (size_t row = 0; row < screen->size(); ++row) {
            // The pause line has no border and is shorter, so it is left out of the width check.
            if ((*screen)[row] == pause_text) continue;
            EXPECT_EQ((*screen)[row].size(), 79u) << "row " << row + 1;
        }
    }
}

TEST(Dialogue, ClearsBeforeEachScreenAndListsBeforeThePrompt) {
    const Outcome run = run_installer("", {'a', 'b', 'n'});
    std::vector<std::string> services;
    for (const std::string& entry : run.transcript) {
        if (entry[0] == 'T') {
            services.push_back("text");
        } else if (entry.rfind("exec ", 0) == 0) {
            // Several exec entries in a row count as one listing, so the test does not depend on
            // how many attempts the launcher needs to start it.
            if (services.back() != "listing") services.push_back("listing");
        } else if (entry == "k" || entry == "g" || entry == "m03" || entry == "e00") {
            // Entries not named here, such as the memory resize, are dropped. They do not appear
            // in the expected list.
            services.push_back(entry);
        }
    }
    const std::vector<std::string> expected = {
        "g", "m03", "text",    "k",                  // welcome screen and pause
        "g", "m03", "text",    "k",                  // contents screen and pause
        "g", "m03", "listing", "text", "k", "e00"};  // listing, prompt, answer
    EXPECT_EQ(services, expected);
    EXPECT_EQ(run.return_code, 0);
}

struct KeyCase {
    const char* name;
    // The bytes as the installer reads them one at a time, so an extended key takes two entries,
    // 00h and its second byte.
    std::vector<uint8_t> keys;
    int beeps;
    uint16_t status_word;  // after the last key
};

class Prompt : public ::testing::TestWithParam<KeyCase> {};

TEST_P(Prompt, BeepsAtEveryKeyButTheAnswer) {
    std::vector<uint8_t> keys = {'a', 'b'};
    keys.insert(keys.end(), GetParam().keys.begin(), GetParam().keys.end());
    const Outcome run = run_installer("", keys);
    EXPECT_EQ(run.return_code, 0);
    EXPECT_EQ(run.beeps, GetParam().beeps);
    // After F1 and "n" the word is 006Eh and not 3B6Eh: a plain key clears the high byte that an
    // extended key had set.
    EXPECT_EQ(run.status_word, GetParam().status_word);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, Prompt,
    ::testing::Values(KeyCase{"n", {'n'}, 0, 'n'}, KeyCase{"capital_n", {'N'}, 0, 'N'},
                      KeyCase{"f1", {0x00, 0x3B, 'n'}, 1, 'n'},
                      KeyCase{"up", {0x00, 0x48, 'N'}, 1, 'N'},
                      KeyCase{"scan_codes_of_n_and_y", {0x00, 0x4E, 0x00, 0x59, 'n'}, 2, 'n'},
                      KeyCase{"enter", {0x0D, 'n'}, 1, 'n'}, KeyCase{"escape", {0x1B, 'n'}, 1, 'n'},
                      KeyCase{"blank", {' ', 'n'}, 1, 'n'},
                      KeyCase{"digits", {'0', '9', 'n'}, 2, 'n'},
                      KeyCase{"every_kind", {0x0D, 0x1B, 0x00, 0x3B, ' ', '5', 'N'}, 5, 'N'}),
    CaseName{});

// The keys end right after F1, so its code is still in the word: 00h from the first read is the
// low byte and 3Bh from the second the high byte. The beep has already sounded when the next read
// fails.
TEST(Prompt, StoresTheExtendedCodeInTheHighByte) {
    const Outcome run = run_installer("", {'a', 'b', 0x00, 0x3B});
    EXPECT_EQ(run.return_code, ran_out_of_keys);
    EXPECT_EQ(run.status_word, 0x3B00);
    EXPECT_EQ(run.beeps, 1);
}

struct PauseCase {
    const char* name;
    std::vector<uint8_t> keys;
    int beeps;
};

class TwoByteKey : public ::testing::TestWithParam<PauseCase> {};

// A pause takes one byte; the second byte of an extended key is the next
// read's.
TEST_P(TwoByteKey, LeavesItsSecondByteForTheNextRead) {
    const Outcome run = run_installer("", GetParam().keys);
    EXPECT_EQ(run.return_code, 0);
    EXPECT_EQ(run.beeps, GetParam().beeps);
    // Each byte costs exactly one read, so the number of "k" entries must equal the number of
    // bytes.
    EXPECT_EQ(std::count(run.transcript.begin(), run.transcript.end(), "k"),
              static_cast<long>(GetParam().keys.size()));
}

// In the first case 00h and 3Bh end the two pauses and "n" answers the prompt. In the last, the
// second pause takes 00h and the prompt gets the "1" as a plain key, which beeps.
INSTANTIATE_TEST_SUITE_P(Pauses, TwoByteKey,
                         ::testing::Values(PauseCase{"extended_key_first", {0x00, 0x3B, 'n'}, 0},
                                           PauseCase{
                                               "nul_at_the_second_pause", {'a', 0x00, 'n'}, 0},
                                           PauseCase{"nul_then_digit", {'a', 0x00, '1', 'n'}, 1}),
                         CaseName{});

// Only file searches count, that is entries beginning with "find "; the name may stand anywhere in
// the entry.
bool searched_for(const Outcome& run, const std::string& name) {
    return std::any_of(run.transcript.begin(), run.transcript.end(), [&](const std::string& e) {
        return e.rfind("find ", 0) == 0 && e.find(name) != std::string::npos;
    });
}

TEST(Prompt, YesRunsTheInstallation) {
    for (uint8_t answer : {'Y', 'y'}) {
        // The "?" is refused with one beep first, which shows that Y is still taken after a wrong
        // key.
        const Outcome run = run_installer("", {'a', 'b', '?', answer});
        EXPECT_EQ(run.return_code, 0);
        EXPECT_EQ(run.beeps, 1);
        EXPECT_TRUE(searched_for(run, "go-qrx.exe")) << answer;
    }
    // The same search must be absent after N, or the check above would prove nothing about the
    // answer.
    EXPECT_FALSE(searched_for(run_installer("", {'a', 'b', 'n'}), "go-qrx.exe"));
}

}  // namespace
