// SPDX-License-Identifier: GPL-2.0-or-later
// The rules of the command line as a user meets them: what is an option,
// a value or an argument, and which of several faults is reported.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "base/testing/case_names.hpp"
#include "frontend/command_line.hpp"

namespace frontend {
namespace {

// Feeds word lists to parse_command_line inside the test process and compares the status it
// returns, both output streams and the Options it fills. Tables of cases drive three parameterised
// suites, for the tail, the faults and the spellings, and plain tests cover defaults, the
// environment variable and repeated readings. They share one helper, which puts the program's name
// in front and captures the streams around the call. An empty status means that the command line
// was accepted, so the suites look at Options only then. A number is the status to end with: 0
// after help or version, bad_command_line after a fault.
const ProgramInfo info{"quorlix-install", "The installer"};

// Everything one reading shows to the outside. The status stays empty when the line was accepted,
// so it must be compared with std::nullopt: 0 is a different answer, the one for help and version.
struct Outcome {
    std::optional<int> status;
    std::string out;
    std::string error;
};

// The array passed on holds pointers into the strings of the local copy. The name is therefore
// inserted before the pointers are collected, since a later insertion could move the strings and
// leave the pointers dangling.
Outcome parse(std::vector<std::string> arguments, Options& options) {
    arguments.insert(arguments.begin(), "quorlix-install");
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    // GoogleTest allows one capture per stream at a time. Both are started just before the call
    // and fetched right after it, so the helper can be called again at once, as the loops below
    // do.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Outcome outcome;
    outcome.status = parse_command_line(static_cast<int>(argv.size()), argv.data(), info, options);
    outcome.out = testing::internal::GetCapturedStdout();
    outcome.error = testing::internal::GetCapturedStderr();
    return outcome;
}

// Follows the faults built with usage() below. The refused values of --drive and --env come
// without this hint, so those two cases spell out their whole message instead.
constexpr const char* try_help = "\nTry 'quorlix-install --help' for more information.\n";

// One command line and the tail it must give. Each argument that reaches the tail brings one blank
// in front of it, even an empty one: "", "" and "x" give three blanks and then x.
struct TailCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string tail;
};

class Arguments : public ::testing::TestWithParam<TailCase> {};

TEST_P(Arguments, GoIntoTheTailAsGiven) {
    Options options;
    const Outcome outcome = parse(GetParam().arguments, options);
    // A refused line ends the test here, because the tail says something about the rules only
    // after a complete reading. The parser's own message is printed to show which word it objected
    // to.
    ASSERT_EQ(outcome.status, std::nullopt) << outcome.error;
    EXPECT_EQ(options.tail, GetParam().tail);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, Arguments,
    ::testing::Values(
        // Brackets and commas are text like any other, not a list.
        TailCase{"BracketsStayWhole", {"/C", "echo", "[a,b]", "[]"}, " /C echo [a,b] []"},
        // The first argument ends the options: what follows goes to DOS,
        // options, numbers and --help included.
        TailCase{"OptionsEndAtTheFirstArgument",
                 {"--env", "X=1", "a", "--env", "Y=2", "-5", "/C", "--help", "-h"},
                 " a --env Y=2 -5 /C --help -h"},
        TailCase{"DashAloneIsTheFirstArgument", {"-", "--env", "-x"}, " - --env -x"},
        TailCase{"DoubleDashEndsTheOptions", {"--env", "X=1", "--", "--env", "-5"}, " --env -5"},
        TailCase{"ASecondDoubleDashIsAnArgument", {"--", "--", "--env"}, " -- --env"},
        TailCase{"DoubleDashAfterAnArgumentIsAnArgument", {"a", "--", "b"}, " a -- b"},
        TailCase{"EmptyArgumentsKeepTheirBlanks", {"", "", "x"}, "   x"},
        TailCase{"NoArgumentsNoTail", {"--env", "X=1"}, ""}),
    testing_support::CaseName());

// One command line with the status and output it must give. Standard error is compared as a whole
// and standard output only by its start, so the help text can grow without touching the table.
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
    // substr stops at the end of a shorter string, so output that is cut off or missing fails the
    // comparison instead of throwing.
    EXPECT_EQ(outcome.out.substr(0, GetParam().out_start.size()), GetParam().out_start);
    // Any output starts with an empty string, so the comparison above would pass whatever was
    // printed. The fault cases need this second check that nothing went to standard output.
    if (GetParam().out_start.empty()) {
        EXPECT_EQ(outcome.out, "");
    }
    EXPECT_EQ(outcome.error, GetParam().error);
}

// The first line is the description from info, and the program's name from info follows in the
// usage line. Changing either there means changing this text too.
const std::string help_start = "The installer\nUsage: quorlix-install [OPTIONS] [--] [ARG...]\n";
// Ends after the blank, so whatever follows the name is left open and a new version number does
// not break the case.
const std::string version_start = "quorlix-install ";

// Builds the complete standard error of a fault: usage("--help takes no value") gives
// "quorlix-install: --help takes no value", a line break and the hint with its own line break.
std::string usage(const std::string& message) {
    return "quorlix-install: " + message + try_help;
}

// Words are read from left to right and the first fault, --help or --version stops the reading;
// values are judged afterwards. So "--nosuch --help" reports the option, while "--display foo
// --help" prints the help and never complains about foo. Abbreviations count under the full name:
// --trace, --tr=b and --trace make 3. In "--env= X=1" the empty text after the equals sign is
// already the value, so X=1 is not taken for it. The abbreviation cases depend on the set of
// options: --d fits three names, --scr only one.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, Faults,
    ::testing::Values(
        // Our own words, the program's name first; the first fault ends
        // the reading.
        FaultCase{"UnknownLongOption",
                  {"--nosuch", "--help", "-x"},
                  exit_status::bad_command_line,
                  "",
                  usage("there is no option --nosuch")},
        FaultCase{"UnknownLongOptionWithValue",
                  {"--nosuch=1"},
                  exit_status::bad_command_line,
                  "",
                  usage("there is no option --nosuch")},
        FaultCase{"OtherCaseIsUnknown",
                  {"--Env", "X=1"},
                  exit_status::bad_command_line,
                  "",
                  usage("there is no option --Env")},
        FaultCase{"UnknownShortOption",
                  {"-x"},
                  exit_status::bad_command_line,
                  "",
                  usage("there is no option -x")},
        // Before the first argument a number is an option; -- passes it.
        FaultCase{"NumberFirstIsAnOption",
                  {"-5"},
                  exit_status::bad_command_line,
                  "",
                  usage("there is no option -5")},
        FaultCase{"AmbiguousAbbreviation",
                  {"--d", "C=a"},
                  exit_status::bad_command_line,
                  "",
                  usage("--d could be --drive, --dos-version or --display; write more of it")},
        FaultCase{"MissingValueAtTheEnd",
                  {"--env", "X=1", "--screens"},
                  exit_status::bad_command_line,
                  "",
                  usage("--screens needs a value (FILE)")},
        FaultCase{"AbbreviationNamedInFull",
                  {"--scr"},
                  exit_status::bad_command_line,
                  "",
                  usage("--screens needs a value (FILE)")},
        FaultCase{"NoValueForAnOptionWithout",
                  {"--children-on-terminal=yes"},
                  exit_status::bad_command_line,
                  "",
                  usage("--children-on-terminal takes no value")},
        FaultCase{"NoValueForVersion",
                  {"--version=no"},
                  exit_status::bad_command_line,
                  "",
                  usage("--version takes no value")},
        FaultCase{"HelpTakesNoValue",
                  {"--help=1"},
                  exit_status::bad_command_line,
                  "",
                  usage("--help takes no value")},
        // A short option's fault names it, whatever word came before.
        FaultCase{"ShortFaultBehindALongOption",
                  {"--children-on-terminal", "-xh"},
                  exit_status::bad_command_line,
                  "",
                  usage("there is no option -x")},
        FaultCase{"EmptyOptionName",
                  {"--=x"},
                  exit_status::bad_command_line,
                  "",
                  usage("there is no option --")},
        // --help and --version act where they stand.
        FaultCase{"HelpBeforeAFault", {"--help", "--nosuch"}, 0, help_start, ""},
        FaultCase{"HelpBeforeABadValue", {"--display", "foo", "--help"}, 0, help_start, ""},
        FaultCase{"ShortHelpWithMoreBehind", {"-hx"}, 0, help_start, ""},
        FaultCase{"HelpAbbreviated", {"--he"}, 0, help_start, ""},
        FaultCase{"HelpBeforeVersion", {"--help", "--version"}, 0, help_start, ""},
        FaultCase{"VersionBeforeHelp", {"--vers", "--help"}, 0, version_start, ""},
        // A value is the next word, whatever it looks like.
        FaultCase{"ValueIsTheNextWord",
                  {"--drive", "--env"},
                  exit_status::bad_command_line,
                  "",
                  "quorlix-install: --drive takes LETTER=FOLDER with a letter from A to Y, not "
                  "\"--env\"\n"},
        FaultCase{"EmptyValueAfterEquals",
                  {"--env=", "X=1"},
                  exit_status::bad_command_line,
                  "",
                  "quorlix-install: --env takes NAME=VALUE, not \"\"\n"},
        // Our own checks of the values come after the reading.
        FaultCase{"GivenTwice",
                  {"--trace", "a", "--tr=b", "--trace", "c"},
                  exit_status::bad_command_line,
                  "",
                  usage("--trace is given 3 times; it takes one value")},
        FaultCase{"DosVersionGivenTwice",
                  {"--dos-version", "3.30", "--dos=6.22"},
                  exit_status::bad_command_line,
                  "",
                  usage("--dos-version is given 2 times; it takes one value")},
        FaultCase{"GivenTwiceWithOtherValues",
                  {"--screens", "a", "--screens", "b"},
                  exit_status::bad_command_line,
                  "",
                  usage("--screens is given 2 times; it takes one value")},
        // Each value is checked before the count.
        FaultCase{"DisplayValueBeforeCount",
                  {"--display", "foo", "--display", "bar"},
                  exit_status::bad_command_line,
                  "",
                  usage("--display takes screen or stream, not \"foo\"")},
        // A control byte in an option is shown, not sent to the terminal.
        FaultCase{"ControlBytesShown",
                  {"--a\x1b[2J"},
                  exit_status::bad_command_line,
                  "",
                  usage("there is no option --a\\x1b[2J")}),
    testing_support::CaseName());

// Has no expected result of its own: the rows differ in spelling only, and the test holds the one
// result they must all reach.
struct SpellingCase {
    const char* name;
    std::vector<std::string> arguments;
};

class Spelling : public ::testing::TestWithParam<SpellingCase> {};

// Every spelling of "set X=1, remove PATH, children on the terminal, then
// the argument a".
TEST_P(Spelling, GivesTheSameOptions) {
    Options options;
    const Outcome outcome = parse(GetParam().arguments, options);
    ASSERT_EQ(outcome.status, std::nullopt) << outcome.error;
    // COMSPEC is left over from the default environment, PATH is gone and X stands behind it. The
    // vectors are compared in order, so the position of a new variable is part of the rule.
    const std::vector<std::pair<std::string, std::string>> environment = {
        {"COMSPEC", "Z:\\COMMAND.COM"}, {"X", "1"}};
    EXPECT_EQ(options.environment, environment);
    EXPECT_TRUE(options.children_on_terminal);
    EXPECT_EQ(options.tail, " a");
}

// The last row gives the same switch twice, once in full and once as --ch, and is accepted: the
// limit of one applies to options such as --trace that take a single value. Its double dash must
// not show up in the tail.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, Spelling,
    ::testing::Values(
        SpellingCase{"ValueAsTheNextWord",
                     {"--env", "X=1", "--unset-env", "PATH", "--children-on-terminal", "a"}},
        SpellingCase{"ValueAfterEquals",
                     {"--env=X=1", "--unset-env=PATH", "--children-on-terminal", "a"}},
        SpellingCase{"Abbreviated", {"--en", "X=1", "--u=PATH", "--ch", "a"}},
        SpellingCase{
            "OptionGivenTwice",
            {"--children-on-terminal", "--env=X=1", "--unset-env=PATH", "--ch", "--", "a"}}),
    testing_support::CaseName());

// The spelling suite sees the switch only when it is given, and would also pass if it were on all
// the time. This covers the other half.
TEST(CommandLine, WithoutTheOptionChildrenStayOffTheTerminal) {
    Options options;
    ASSERT_EQ(parse({"a"}, options).status, std::nullopt);
    EXPECT_FALSE(options.children_on_terminal);
}

// Host programs run with --host-programs or QUORLIX_HOST_PROGRAMS=1 only;
// any other value of the variable leaves them off.
TEST(CommandLine, HostProgramsRunOnlyWhenAllowed) {
    struct Case {
        std::vector<std::string> arguments;
        const char* variable;  // nullptr: not set
        bool allowed;
    };
    // The option wins over the variable: --ho with "0" still allows host programs. Behind a double
    // dash --host-programs is an argument and allows nothing. --ho is long enough as an
    // abbreviation because --help already differs in its second letter.
    const std::vector<Case> cases = {
        {{"a"}, nullptr, false},    {{"a"}, "1", true},
        {{"a"}, "0", false},        {{"a"}, "", false},
        {{"a"}, "yes", false},      {{"--host-programs", "a"}, nullptr, true},
        {{"--ho", "a"}, "0", true}, {{"--", "--host-programs"}, nullptr, false},
    };
    for (const Case& c : cases) {
        // A row without the variable has to remove it, since the row before or the shell that
        // started the tests may have set it. The 1 passed to setenv replaces an existing value.
        if (c.variable == nullptr) {
            unsetenv("QUORLIX_HOST_PROGRAMS");
        } else {
            setenv("QUORLIX_HOST_PROGRAMS", c.variable, 1);
        }
        Options options;
        ASSERT_EQ(parse(c.arguments, options).status, std::nullopt);
        EXPECT_EQ(options.host_programs, c.allowed)
            << testing::PrintToString(c.arguments) << (c.variable ? c.variable : "(unset)");
    }
    // The environment belongs to the whole process and outlasts this test. Clearing it here keeps
    // later tests independent of which row comes last in the table.
    unsetenv("QUORLIX_HOST_PROGRAMS");
}

// The parser runs again in one process: getopt_long's state from a reading
// that stopped inside "-hx" or at an argument must not carry over.
TEST(CommandLine, EachReadingStartsAfresh) {
    // Three ways to stop early: inside a group of short options with x still unread, at the first
    // argument with another behind it, and at an unknown option.
    const std::vector<std::vector<std::string>> before = {
        {"-hx"}, {"--env", "X=1", "first", "second"}, {"--nosuch", "b"}};
    for (const std::vector<std::string>& arguments : before) {
        // The result of this first reading is not checked, as only what it leaves behind in the
        // process matters. The second reading gets fresh Options, so a difference cannot come from
        // values already stored there.
        Options first;
        parse(arguments, first);
        Options options;
        const Outcome outcome = parse({"--env", "X=1", "a"}, options);
        // The first word of the earlier line goes into each message, to tell which kind of stop
        // spoiled the reading after it.
        ASSERT_EQ(outcome.status, std::nullopt) << arguments[0] << ": " << outcome.error;
        EXPECT_EQ(options.tail, " a") << arguments[0];
        EXPECT_EQ(outcome.out, "") << arguments[0];
    }
}

}  // namespace
}  // namespace frontend
