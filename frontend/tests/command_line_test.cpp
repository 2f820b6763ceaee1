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

const ProgramInfo info{"quorlix-install", "test"};

std::optional<int> parse(std::vector<std::string> arguments, Options& options) {
    arguments.insert(arguments.begin(), "quorlix-install");
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    return parse_command_line(static_cast<int>(argv.size()), argv.data(), info, options);
}

TEST(CommandTail, EachArgumentBehindOneBlankByteForByte) {
    EXPECT_EQ(build_command_tail({}), "");
    EXPECT_EQ(build_command_tail({"\xff"}), " \xff");
    EXPECT_EQ(build_command_tail({"a b", "", "\"q\""}), " a b  \"q\"");
}

TEST(CommandLine, TailOf126BytesIsTakenAnd127Refused) {
    Options options;
    EXPECT_EQ(parse({std::string(125, 'x')}, options), std::nullopt);
    EXPECT_EQ(options.tail.size(), 126u);
    testing::internal::CaptureStderr();
    EXPECT_EQ(parse({std::string(126, 'x')}, options), exit_status::bad_command_line);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("at most 126"), std::string::npos);
}

TEST(CommandLine, ArgumentsAfterDoubleDashMayLookLikeOptions) {
    Options options;
    EXPECT_EQ(parse({"--", "--env", "-x"}, options), std::nullopt);
    EXPECT_EQ(options.tail, " --env -x");
}

struct DisplayCase {
    const char* name;
    std::vector<std::string> arguments;
    std::optional<int> status;
    DisplayChoice display;  // when parsed
};

class DisplayOption : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(DisplayOption, ChoosesOrRefuses) {
    Options options;
    testing::internal::CaptureStderr();
    EXPECT_EQ(parse(GetParam().arguments, options), GetParam().status);
    testing::internal::GetCapturedStderr();
    if (!GetParam().status) {
        EXPECT_EQ(options.display, GetParam().display);
    }
}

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

TEST(CommandLine, DefaultsAreTheCurrentFolderAsCAndTheStandardEnvironment) {
    Options options;
    ASSERT_EQ(parse({}, options), std::nullopt);
    ASSERT_EQ(options.drives.size(), 1u);
    EXPECT_EQ(options.drives[0].letter, 'C');
    EXPECT_EQ(std::filesystem::path(options.drives[0].host_folder),
              std::filesystem::current_path());
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"COMSPEC", "Z:\\COMMAND.COM"}, {"PATH", "Z:\\"}};
    EXPECT_EQ(options.environment, expected);
}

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
    ASSERT_EQ(parse({"--drive", "d=" + folder, "--drive", "C=" + folder}, options), std::nullopt);
    ASSERT_EQ(options.drives.size(), 2u);
    EXPECT_EQ(options.drives[0].letter, 'C');
    EXPECT_EQ(options.drives[1].letter, 'D');
    EXPECT_EQ(std::filesystem::path(options.drives[0].host_folder),
              std::filesystem::path(folder).lexically_normal());
}

TEST(CommandLine, BadOptionsGiveStatusTwo) {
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
        EXPECT_FALSE(testing::internal::GetCapturedStderr().empty());
    }
}

TEST(CommandLine, DriveFolderThatCannotBeOpenedIsRefusedWithTheReason) {
    const testing_support::TemporaryFolder folder("command-line");
    const std::string file = (folder.path() / "plain").string();
    std::ofstream(file) << "not a folder";
    struct Case {
        std::string option;
        std::string reason;
    };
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
        EXPECT_EQ(parse({option}, options), 0);
        EXPECT_NE(testing::internal::GetCapturedStdout().find("quorlix-install"),
                  std::string::npos);
    }
}

}  // namespace
}  // namespace frontend
