// SPDX-License-Identifier: GPL-2.0-or-later
#include "frontend/command_line.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/testing/case_names.hpp"
#include "platform/testing/host_files.hpp"

namespace frontend {

using namespace platform::host;
namespace {

// Checks the values that parse_command_line leaves in Options, and the values it refuses: tail
// length, DOS version, display, code page, drives and environment. The helper returns only the
// status, so a test that wants the message, or wants it out of the log, captures standard error
// around the call itself. Options are compared after an empty status, which means the line was
// accepted. The drive tests use real folders, because the parser checks that a folder can be
// opened.
const ProgramInfo info{"quorlix-install", "test"};

// The pointers lead into the local copy of the words, so the name must go in before they are
// collected. Nothing is captured here: a message goes to the real standard error unless the caller
// has started a capture.
std::optional<int> parse(std::vector<std::string> arguments, Options& options) {
    arguments.insert(arguments.begin(), "quorlix-install");
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    return parse_command_line(static_cast<int>(argv.size()), argv.data(), info, options);
}

// The tail is joined without quoting or conversion. The byte FFh passes unchanged, and a blank
// inside an argument looks just like the one between two arguments, so the words cannot be told
// apart again afterwards.
TEST(CommandTail, EachArgumentBehindOneBlankByteForByte) {
    EXPECT_EQ(build_command_tail({}), "");
    EXPECT_EQ(build_command_tail({"\xff"}), " \xff");
    EXPECT_EQ(build_command_tail({"a b", "", "\"q\""}), " a b  \"q\"");
}

// The limit counts the blank in front: 125 characters make 126 bytes and fit, 126 make 127 and do
// not. DOS keeps the tail in 128 bytes of the PSP, with a count byte before it and a carriage
// return behind.
TEST(CommandLine, TailOf126BytesIsTakenAnd127Refused) {
    Options options;
    EXPECT_EQ(parse({std::string(125, 'x')}, options), std::nullopt);
    EXPECT_EQ(options.tail.size(), 126u);
    testing::internal::CaptureStderr();
    EXPECT_EQ(parse({std::string(126, 'x')}, options), exit_status::bad_command_line);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("at most 126"), std::string::npos);
}

// The version as 21h 30h reports it: AL the major number, AH the minor.
TEST(CommandLine, DosVersionIsReadAsDosWritesIt) {
    struct Case {
        const char* value;
        std::optional<uint16_t> reported;  // nothing: refused
    };
    // The minor number has two decimal places, so "3.3" means 3.30: 30 is 1Eh, which gives 1E03h.
    // Likewise "6.22" gives 1606h, as 22 is 16h. Refused are versions below 2 such as "1.25", a
    // major number of three digits, a third decimal place, a missing digit on either side of the
    // point, and signs, blanks or a comma.
    const Case cases[] = {
        {"5.00", 0x0005}, {"3.30", 0x1E03},  {"3.3", 0x1E03},   {"6.22", 0x1606}, {"7.10", 0x0A07},
        {"5", 0x0005},    {"10.00", 0x000A}, {"99.99", 0x6363}, {"2.11", 0x0B02}, {"1.25", {}},
        {"0.99", {}},     {"100", {}},       {"3.", {}},        {".5", {}},       {"3.300", {}},
        {"", {}},         {"x", {}},         {"3.3a", {}},      {"+3", {}},       {"3,30", {}},
        {"3.30.1", {}},   {" 5", {}},
    };
    for (const Case& c : cases) {
        Options options;
        // Started and fetched in every round, because a second capture may not begin while one is
        // open. The text also explains a version that was refused unexpectedly.
        testing::internal::CaptureStderr();
        const std::optional<int> status = parse({"--dos-version", c.value}, options);
        const std::string error = testing::internal::GetCapturedStderr();
        if (c.reported) {
            EXPECT_EQ(status, std::nullopt) << c.value << ": " << error;
            EXPECT_EQ(options.dos_version, *c.reported) << c.value;
        } else {
            EXPECT_EQ(status, exit_status::bad_command_line) << c.value;
            EXPECT_NE(error.find("--dos-version takes a version"), std::string::npos) << error;
        }
    }
    // Without the option the version is 5.00, the same value that "5" gives in the table.
    Options options;
    EXPECT_EQ(parse({}, options), std::nullopt);
    EXPECT_EQ(options.dos_version, 0x0005);
}

TEST(CommandLine, ArgumentsAfterDoubleDashMayLookLikeOptions) {
    Options options;
    EXPECT_EQ(parse({"--", "--env", "-x"}, options), std::nullopt);
    EXPECT_EQ(options.tail, " --env -x");
}

// In rows that expect a refusal the display value is only a filler and is never compared.
struct DisplayCase {
    const char* name;
    std::vector<std::string> arguments;
    std::optional<int> status;
    DisplayChoice display;  // when parsed
};

class DisplayOption : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(DisplayOption, ChoosesOrRefuses) {
    Options options;
    // The text is thrown away after the call; the capture only keeps the messages of refused rows
    // out of the test log.
    testing::internal::CaptureStderr();
    EXPECT_EQ(parse(GetParam().arguments, options), GetParam().status);
    testing::internal::GetCapturedStderr();
    if (!GetParam().status) {
        EXPECT_EQ(options.display, GetParam().display);
    }
}

// Screens on standard output are accepted while the display is left to the parser, which then
// still reports automatic. The same option beside an explicit --display=stream is refused.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, DisplayOption,
    ::testing::Values(
        DisplayCase{"ByDefaultChosenByTheOutput", {}, std::nullopt, DisplayChoice::automatic},
        DisplayCase{"Screen", {"--display=screen"}, std::nullopt, DisplayChoice::screen},
        DisplayCase{"Stream", {"--display", "stream"}, std::nullopt, DisplayChoice::stream},
        DisplayCase{"UnknownValue",
                    {"--display=1"},
                    exit_status::bad_command_line,
                    DisplayChoice::automatic},
        DisplayCase{"ScreensOnStandardOutputAlone",
                    {"--screens", "-"},
                    std::nullopt,
                    DisplayChoice::automatic},
        DisplayCase{"ScreensOnStandardOutputBesideADisplay",
                    {"--screens", "-", "--display=stream"},
                    exit_status::bad_command_line,
                    DisplayChoice::automatic}),
    testing_support::CaseName());

// --code-page takes the PC's code pages only, once, and 437 is the default.
TEST(CommandLine, CodePageIsOneOfThePCsOnce) {
    // Refused rows carry 0 as the code page and accepted rows an empty message; neither is looked
    // at, since the status decides which of the two is compared.
    struct Case {
        std::vector<std::string> arguments;
        std::optional<int> status;
        uint16_t code_page;
        const char* message;
    };
    // "0850" is refused although its number would be 850, so leading zeros are not accepted. In
    // the last row both values are valid by themselves, and only the count is at fault.
    const Case cases[] = {
        {{}, std::nullopt, 437, ""},
        {{"--code-page", "850"}, std::nullopt, 850, ""},
        {{"--code-page=866"}, std::nullopt, 866, ""},
        {{"--code-page", "1252"},
         exit_status::bad_command_line,
         0,
         "--code-page: '1252' is not one of the PC's code pages"},
        {{"--code-page", "0850"}, exit_status::bad_command_line, 0, "'0850' is not one"},
        {{"--code-page", ""}, exit_status::bad_command_line, 0, "'' is not one"},
        {{"--code-page", "850", "--code-page", "852"},
         exit_status::bad_command_line,
         0,
         "--code-page is given 2 times"},
    };
    for (const Case& c : cases) {
        Options options;
        testing::internal::CaptureStderr();
        const std::optional<int> status = parse(c.arguments, options);
        const std::string error = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, c.status) << error;
        if (!c.status) {
            EXPECT_EQ(options.code_page, c.code_page);
        } else {
            EXPECT_NE(error.find(c.message), std::string::npos) << error;
        }
    }
}

TEST(CommandLine, DefaultsAreTheCurrentFolderAsCAndTheStandardEnvironment) {
    Options options;
    ASSERT_EQ(parse({}, options), std::nullopt);
    ASSERT_EQ(options.drives.size(), 1u);
    EXPECT_EQ(options.drives[0].letter, 'C');
    // Compared as paths, element by element, so a doubled separator would make no difference.
    EXPECT_EQ(std::filesystem::path(options.drives[0].host_folder),
              std::filesystem::current_path());
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"COMSPEC", "Z:\\COMMAND.COM"}, {"PATH", "Z:\\"}};
    EXPECT_EQ(options.environment, expected);
}

// Names match without regard to case: "path" takes the place of PATH and keeps its own spelling,
// and "comspec" removes COMSPEC. A setting is split at its first equals sign, so NEW gets the
// value "a=b".
TEST(CommandLine, EnvironmentSetsOverridesAndRemoves) {
    Options options;
    ASSERT_EQ(parse({"--env", "path=C:\\BIN", "--env", "NEW=a=b", "--unset-env", "comspec", "arg"},
                    options),
              std::nullopt);
    const std::vector<std::pair<std::string, std::string>> expected = {{"path", "C:\\BIN"},
                                                                       {"NEW", "a=b"}};
    EXPECT_EQ(options.environment, expected);
    EXPECT_EQ(options.tail, " arg");
}

TEST(CommandLine, DrivesAreMountedByLetter) {
    Options options;
    const std::string folder = testing::TempDir();
    // D is given first and in lower case, yet C must come first in the list and both letters in
    // upper case. One folder may stand behind two letters.
    ASSERT_EQ(parse({"--drive", "d=" + folder, "--drive", "C=" + folder}, options), std::nullopt);
    ASSERT_EQ(options.drives.size(), 2u);
    EXPECT_EQ(options.drives[0].letter, 'C');
    EXPECT_EQ(options.drives[1].letter, 'D');
    // The expected folder is normalised as text only, without following links. A parser that
    // resolved them would fail here wherever the temporary folder is reached through a link.
    EXPECT_EQ(std::filesystem::path(options.drives[0].host_folder),
              std::filesystem::path(folder).lexically_normal());
}

TEST(CommandLine, BadOptionsGiveStatusTwo) {
    // Faults of form come first: no equals sign, an empty name, a letter past Y, no folder. Z
    // cannot be given away because the default COMSPEC and PATH point to it. The missing folder
    // has good form and fails only when it is looked up.
    const std::vector<std::vector<std::string>> bad = {
        {"--env", "NOEQUALS"},
        {"--env", "=value"},
        {"--drive", "Z=/"},
        {"--drive", "C"},
        {"--drive", "C=/no/such/folder/here"},
        {"--no-such-option"},
    };
    for (const auto& arguments : bad) {
        Options options;
        testing::internal::CaptureStderr();
        EXPECT_EQ(parse(arguments, options), exit_status::bad_command_line) << arguments[0];
        // Any message will do here; the wording is checked in the tests for the single options.
        EXPECT_FALSE(testing::internal::GetCapturedStderr().empty());
    }
}

TEST(CommandLine, DriveFolderThatCannotBeOpenedIsRefusedWithTheReason) {
    const testing_support::TemporaryFolder folder("command-line");
    const std::string file = (folder.path() / "plain").string();
    // The unnamed stream is destroyed at the end of this statement, which closes the file, so it
    // exists with its contents before the parser looks at it.
    std::ofstream(file) << "not a folder";
    struct Case {
        std::string option;
        std::string reason;
    };
    // A plain file gets the parser's own words, compared together with the option as it was given.
    // For the missing folder the expected text is the system's wording for ENOENT.
    const Case cases[] = {
        {"C=" + file, "--drive C=" + file + ": not a folder"},
        {"D=" + (folder.path() / "missing").string(), "No such file or directory"},
    };
    for (const Case& c : cases) {
        Options options;
        testing::internal::CaptureStderr();
        EXPECT_EQ(parse({"--drive", c.option}, options), exit_status::bad_command_line) << c.option;
        EXPECT_NE(testing::internal::GetCapturedStderr().find(c.reason), std::string::npos)
            << c.option;
    }
}

TEST(CommandLine, HelpAndVersionEndWithStatusZero) {
    for (const char* option : {"--help", "--version"}) {
        Options options;
        testing::internal::CaptureStdout();
        // An empty status is not equal to 0, so this also fails if the parser prints the text and
        // then lets the program go on.
        EXPECT_EQ(parse({option}, options), 0);
        EXPECT_NE(testing::internal::GetCapturedStdout().find("quorlix-install"),
                  std::string::npos);
    }
}

}  // namespace
}  // namespace frontend
