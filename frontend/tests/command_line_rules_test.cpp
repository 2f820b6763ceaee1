// SPDX-License-Identifier: GPL-2.0-or-later
// The rules of the command line as a user meets them: what is an option,
// a value or an argument, and which of several faults is reported.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/command_line.hpp"
#include "platform/testing/case_names.hpp"

namespace frontend {
namespace {

const ProgramInfo info{"quorlix-install", "The installer"};

struct Outcome {
    std::optional<int> status;
    std::string out;
    std::string error;
};

Outcome parse(std::vector<std::string> arguments, Options& options) {
    arguments.insert(arguments.begin(), "quorlix-install");
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Outcome outcome;
    outcome.status = parse_command_line(static_cast<int>(argv.size()), argv.data(), info, options);
    outcome.out = testing::internal::GetCapturedStdout();
    outcome.error = testing::internal::GetCapturedStderr();
    return outcome;
}

constexpr const char* try_help = "\nTry 'quorlix-install --help' for more information.\n";

struct TailCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string tail;
};

class Arguments : public ::testing::TestWithParam<TailCase> {};

TEST_P(Arguments, GoIntoTheTailAsGiven) {
    Options options;
    const Outcome outcome = parse(GetParam().arguments, options);
    ASSERT_EQ(outcome.status, std::nullopt) << outcome.error;
    EXPECT_EQ(options.tail, GetParam().tail);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, Arguments,
    ::testing::Values(
        // Brackets and commas are text like any other, not a list.
        TailCase{"BracketsStayWhole", {"/C", "echo", "[a,b]", "[]"}, " /C echo [a,b] []"},
        TailCase{"DashAndNumbersAreArguments", {"-", "-5", "-1x"}, " - -5 -1x"},
        TailCase{"ThreeDashesOrABangAreArguments", {"---x", "--!x", "-!"}, " ---x --!x -!"},
        TailCase{"ASecondDoubleDashIsAnArgument", {"--", "--", "--env"}, " -- --env"},
        TailCase{"OptionsBetweenArguments", {"a", "--env", "X=1", "b"}, " a b"},
        TailCase{"EmptyArgumentsKeepTheirBlanks", {"", "", "x"}, "   x"}),
    testing_support::CaseName());

struct FaultCase {
    const char* name;
    std::vector<std::string> arguments;
    std::optional<int> status;
    std::string out_start;  // what standard output starts with
    std::string error;      // all of standard error
};

class Faults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(Faults, ReportTheFirstByPrecedence) {
    Options options;
    const Outcome outcome = parse(GetParam().arguments, options);
    EXPECT_EQ(outcome.status, GetParam().status);
    EXPECT_EQ(outcome.out.substr(0, GetParam().out_start.size()), GetParam().out_start);
    if (GetParam().out_start.empty()) {
        EXPECT_EQ(outcome.out, "");
    }
    EXPECT_EQ(outcome.error, GetParam().error);
}

const std::string help_start = "The installer\nUsage: quorlix-install [OPTIONS] [ARG...]\n";
const std::string version_start = "quorlix-install ";

INSTANTIATE_TEST_SUITE_P(
    CommandLine, Faults,
    ::testing::Values(
        // Words no option takes are listed together, the last one first.
        FaultCase{"UnexpectedListedLastFirst",
                  {"--nosuch", "arg", "-x", "--a=1"},
                  exit_status::bad_command_line,
                  "",
                  std::string("quorlix-install: The following arguments were not expected: --a=1 "
                              "-x --nosuch") +
                      try_help},
        // No abbreviations and no other case.
        FaultCase{"NoAbbreviation",
                  {"--dri", "C=a"},
                  exit_status::bad_command_line,
                  "",
                  std::string("quorlix-install: The following argument was not expected: --dri") +
                      try_help},
        FaultCase{"HelpBeforeUnexpected", {"--nosuch", "--help"}, 0, help_start, ""},
        FaultCase{"ShortHelpWithMoreBehind", {"-hx"}, 0, help_start, ""},
        FaultCase{"VersionBeforeHelp", {"--help", "--version"}, 0, version_start, ""},
        FaultCase{"FalseVersionIsNone",
                  {"--version=no", "--nosuch"},
                  exit_status::bad_command_line,
                  "",
                  std::string("quorlix-install: The following argument was not expected: "
                              "--nosuch") +
                      try_help},
        // A value is the next word, whatever it looks like.
        FaultCase{"ValueIsTheNextWord",
                  {"--drive", "--env"},
                  exit_status::bad_command_line,
                  "",
                  "quorlix-install: --drive takes LETTER=FOLDER with a letter from A to Y, not "
                  "\"--env\"\n"},
        FaultCase{"EmptyValueAfterEqualsTakesTheNextWord",
                  {"--env=", "NOEQUALS"},
                  exit_status::bad_command_line,
                  "",
                  "quorlix-install: --env takes NAME=VALUE, not \"NOEQUALS\"\n"},
        // A value missing at the end is found while reading: before --help.
        FaultCase{"MissingValueBeforeHelp",
                  {"--help", "--screens"},
                  exit_status::bad_command_line,
                  "",
                  std::string("quorlix-install: --screens: 1 required FILE missing") + try_help},
        FaultCase{"GivenTwice",
                  {"--nosuch", "--trace", "a", "--trace", "b"},
                  exit_status::bad_command_line,
                  "",
                  std::string("quorlix-install: --trace: At Most 1 required but received 2") +
                      try_help},
        // Each value is checked before the count.
        FaultCase{"DisplayValueBeforeCount",
                  {"--display", "foo", "--display", "bar"},
                  exit_status::bad_command_line,
                  "",
                  std::string("quorlix-install: --display: foo not in {screen,stream}") +
                      try_help},
        FaultCase{"FlagValueNoTruthBeforeHelp",
                  {"--help", "--children-on-terminal", "--children-on-terminal=maybe"},
                  exit_status::bad_command_line,
                  "",
                  std::string("quorlix-install: Could not convert: --children-on-terminal = "
                              "true,maybe") +
                      try_help},
        // A control byte in an option is shown, not sent to the terminal.
        FaultCase{"ControlBytesShown",
                  {"--a\x1b[2J"},
                  exit_status::bad_command_line,
                  "",
                  std::string("quorlix-install: The following argument was not expected: "
                              "--a\\x1b[2J") +
                      try_help}),
    testing_support::CaseName());

struct FlagCase {
    const char* name;
    std::string value;
    bool on;
};

class FlagValue : public ::testing::TestWithParam<FlagCase> {};

TEST_P(FlagValue, IsATruth) {
    Options options;
    const Outcome outcome = parse({"--children-on-terminal=" + GetParam().value}, options);
    ASSERT_EQ(outcome.status, std::nullopt) << outcome.error;
    EXPECT_EQ(options.children_on_terminal, GetParam().on);
}

INSTANTIATE_TEST_SUITE_P(CommandLine, FlagValue,
                         ::testing::Values(FlagCase{"Empty", "", true},
                                           FlagCase{"Braces", "{}", true},
                                           FlagCase{"False", "false", false},
                                           FlagCase{"Off", "OFF", false},
                                           FlagCase{"Y", "Y", true},
                                           FlagCase{"Minus", "-", false},
                                           FlagCase{"Zero", "0", false},
                                           FlagCase{"Number", "12", true},
                                           FlagCase{"NegativeNumber", "-3", false},
                                           FlagCase{"NumberTooLarge", "99999999999999999999",
                                                    true},
                                           FlagCase{"NegativeTooLarge", "-99999999999999999999",
                                                    false}),
                         testing_support::CaseName());

}  // namespace
}  // namespace frontend
