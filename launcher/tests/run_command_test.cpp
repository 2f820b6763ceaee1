// SPDX-License-Identifier: GPL-2.0-or-later
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/testing/case_names.hpp"
#include "base/testing/far_compare.hpp"
#include "launcher_fixture.hpp"

namespace launcher::testing {
namespace {

using testing_support::CaseName;
using Paths = std::vector<std::string>;

// Checks which paths the command runner tries, in what order, and which bytes it leaves in the
// parent's buffers, using a Dos that records loads instead of doing them. A load succeeds just for
// the paths in `dos.loadable`; the others fail, so with that set empty the search goes through
// each place and on to the interpreter. run() takes the whole way through the runner, while
// run_program() is called directly for the search alone. The parameterized suites vary PATH and
// COMSPEC, and the places where a judge of failed loads ends the search.
class RunCommandTest : public LauncherFixture {};

TEST_F(RunCommandTest, ListingCommandReachesInterpreterWithSlashCTail) {
    dos.return_word = 0x0001;
    run("dir/w", " ");

    EXPECT_EQ(transfer_bytes(4), std::string("\x00\r\r\x00", 4));
    // The slash is kept as part of the name, so the command is first tried as a program in the
    // current directory and along PATH.
    EXPECT_EQ(dos.attempted_paths(), (Paths{"dir/w.com", "dir/w.exe", "Z:\\dir/w.com",
                                            "Z:\\dir/w.exe", "Z:\\COMMAND.COM"}));
    // The four search attempts get the tail from the transfer area, empty here: count 0 and CR.
    // The interpreter alone gets the "/C" tail.
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(dos.attempts[i].tail, std::string("\x00\r", 2));
    EXPECT_EQ(dos.attempts.back().tail, "\x09/C dir/w \r");
    for (const Attempt& attempt : dos.attempts) {
        EXPECT_EQ(attempt.first_fcb, reinterpret_cast<const uint8_t*>(&launcher.first_fcb));
        EXPECT_EQ(attempt.second_fcb, reinterpret_cast<const uint8_t*>(&launcher.second_fcb));
        EXPECT_EQ(attempt.env_segment, RecordingDos::env_segment);
    }
    EXPECT_EQ(fields_of(launcher.first_fcb), blank_fcb);
    EXPECT_EQ(fields_of(launcher.second_fcb), blank_fcb);
    // The tail is built over the last path tried: count 9 for "/C dir/w ", then the rest of the
    // transfer area's text, CR, CR and NUL.
    EXPECT_EQ(path_buffer_bytes(13), std::string("\x09/C dir/w \r\r\x00", 13));
    // The interpreter is not in `loadable`, so its start failed too; the return code is read and
    // stored all the same.
    EXPECT_EQ(area.status_word, 0x0001);
    EXPECT_EQ(dos.return_code_reads, 1);
}

TEST_F(RunCommandTest, ArchiveCommandLoadsExeAndLeavesBareName) {
    dos.loadable = {"vortalin.exe"};
    dos.return_word = 0x0003;
    run("vortalin", " qrxsetup.exe ");

    // The count 0x0D is 13, the leading blank and the 12 characters of the name. The trailing
    // blank has become a CR and is not counted.
    EXPECT_EQ(transfer_bytes(17), std::string("\x0D qrxsetup.exe\r\r\x00", 17));
    EXPECT_EQ(dos.attempted_paths(), (Paths{"vortalin.com", "vortalin.exe"}));
    EXPECT_EQ(dos.attempts.back().tail, "\x0D qrxsetup.exe\r");
    // The first word of the tail is parsed into the first FCB: drive 0 for the default, then the
    // name in upper case, 8 characters and 3 of extension without the dot.
    EXPECT_EQ(fields_of(launcher.first_fcb), (FcbFields{0, "QRXSETUPEXE"}));
    EXPECT_EQ(fields_of(launcher.second_fcb), blank_fcb);
    // The extension is cut off again after a start as .exe; a start as .com leaves it in place.
    EXPECT_STREQ(area.path_buffer, "vortalin");
    EXPECT_EQ(area.status_word, 0x0003);
}

TEST_F(RunCommandTest, SetupCommandPassesMarkerByte) {
    dos.loadable = {"qrxsetup.exe"};
    run("qrxsetup", " \xFF ");

    EXPECT_EQ(transfer_bytes(6), std::string("\x02 \xFF\r\r\x00", 6));
    // The byte FFh passes as a name character and is padded with blanks to 11.
    EXPECT_EQ(fields_of(launcher.first_fcb), (FcbFields{0, "\xFF" + std::string(10, ' ')}));
    EXPECT_EQ(fields_of(launcher.second_fcb), blank_fcb);
    EXPECT_EQ(area.status_word, 0x0000);
}

TEST_F(RunCommandTest, DriveChangeSelectsDriveAndTouchesNothingElse) {
    struct Case {
        const char* name;
        uint8_t drive;
    };
    for (const Case& c :
         {Case{"b:", 1}, Case{"B:", 1}, Case{"a:", 0}, Case{"z:", 25}, Case{"1:", 0xF0}}) {
        SCOPED_TRACE(c.name);
        dos.selected_drives.clear();
        // Each buffer gets a filler of its own, so that any write to it is noticed.
        for (uint8_t& byte : area.transfer_area) byte = 0x5A;
        std::memset(&launcher.first_fcb, 0x11, sizeof launcher.first_fcb);
        std::memset(&launcher.second_fcb, 0x22, sizeof launcher.second_fcb);
        std::memset(area.path_buffer, 0x33, sizeof area.path_buffer);
        const platform::ExecBlock block_before = launcher.exec_block;
        uint8_t area_before[sizeof area];
        std::memcpy(area_before, &area, sizeof area);
        uint8_t fcbs_before[2 * sizeof(Fcb)];
        // One copy covers both FCBs, which relies on second_fcb lying directly after first_fcb in
        // the launcher.
        std::memcpy(fcbs_before, &launcher.first_fcb, sizeof fcbs_before);
        uint8_t* const tail_pointer_before = launcher.tail_pointer;

        // A tail end is needed for the call but is not in the snapshot, so these two bytes go back
        // to the filler before the comparison. run_command() is called directly because a helper
        // that writes the tail would disturb the filler.
        area.transfer_area[2] = 0x0D;
        area.transfer_area[3] = 0;
        run_command(launcher, c.name, reinterpret_cast<char*>(area.transfer_area + 1));
        area.transfer_area[2] = 0x5A;
        area.transfer_area[3] = 0x5A;

        EXPECT_EQ(dos.selected_drives, std::vector<uint8_t>{c.drive});
        EXPECT_TRUE(dos.attempts.empty());
        EXPECT_EQ(dos.return_code_reads, 0);
        EXPECT_EQ(std::memcmp(&area, area_before, sizeof area), 0);
        EXPECT_EQ(std::memcmp(&launcher.first_fcb, fcbs_before, sizeof fcbs_before), 0);
        EXPECT_EQ(launcher.exec_block.env_segment, block_before.env_segment);
        EXPECT_TRUE(testing_support::far_equal(launcher.exec_block.command_tail,
                                               block_before.command_tail));
        EXPECT_TRUE(
            testing_support::far_equal(launcher.exec_block.first_fcb, block_before.first_fcb));
        EXPECT_TRUE(
            testing_support::far_equal(launcher.exec_block.second_fcb, block_before.second_fcb));
        EXPECT_EQ(launcher.tail_pointer, tail_pointer_before);
    }
}

TEST_F(RunCommandTest, LetterColonAndMoreIsAProgramName) {
    // A drive change is a name of exactly one character and a colon; with more after it the whole
    // name is searched for, and is even joined to PATH entries as it stands.
    run("b:x", "");
    EXPECT_TRUE(dos.selected_drives.empty());
    EXPECT_EQ(dos.attempted_paths(),
              (Paths{"b:x.com", "b:x.exe", "Z:\\b:x.com", "Z:\\b:x.exe", "Z:\\COMMAND.COM"}));
}

// Where the runner looks for "x" (or the name given) under various PATH and
// COMSPEC values, up to and including the interpreter.
struct SearchCase {
    const char* name;
    std::vector<std::string> environment;
    const char* program;
    // Ends with the interpreter's path, which is empty when COMSPEC gives no usable one.
    Paths attempts;
};

class SearchOrderTest : public LauncherFixture, public ::testing::WithParamInterface<SearchCase> {};

// Nothing is loadable here, so no attempt cuts the list short.
TEST_P(SearchOrderTest, TriesPlacesInOrder) {
    set_environment(GetParam().environment);
    run(GetParam().program, "");
    EXPECT_EQ(dos.attempted_paths(), GetParam().attempts);
}

// The longest PATH entry that still fits: 57 characters, 6 for "\x.com" and the NUL make 64. One
// character more makes 65, and the entry is skipped.
const std::string long_entry(57, 'D');

// Within a place .com comes before .exe. The dot is looked for in the joined path, not just in the
// name, so below C:\MY.DIR the program is tried once, as C:\MY.DIR\x. A backslash is put in unless
// the entry ends in one; an empty entry before another thus gives \x.com, in the root. COMSPEC is
// used up to its first slash, without the blank before it: "C:\DOS\COMMAND.COM /E:512 /P" gives
// C:\DOS\COMMAND.COM, but "C:/DOS/COMMAND.COM" gives just "C:". Its limit of 60 bytes counts the
// NUL, so 59 characters fit and 60 count as no COMSPEC.
INSTANTIATE_TEST_SUITE_P(
    PathAndComspec, SearchOrderTest,
    ::testing::Values(
        SearchCase{"EntriesWithAndWithoutBackslash",
                   {"PATH=C:\\BIN\\;D:\\TOOLS", "COMSPEC=Z:\\COMMAND.COM"},
                   "x",
                   {"x.com", "x.exe", "C:\\BIN\\x.com", "C:\\BIN\\x.exe", "D:\\TOOLS\\x.com",
                    "D:\\TOOLS\\x.exe", "Z:\\COMMAND.COM"}},
        SearchCase{
            "DirectoryWithDotGetsNoExtension",
            {"PATH=C:\\MY.DIR;D:\\", "COMSPEC=Z:\\COMMAND.COM"},
            "x",
            {"x.com", "x.exe", "C:\\MY.DIR\\x", "D:\\x.com", "D:\\x.exe", "Z:\\COMMAND.COM"}},
        SearchCase{"NameWithDotTriedOnceEachPlace",
                   {"PATH=C:\\BIN", "COMSPEC=Z:\\COMMAND.COM"},
                   "x.bat",
                   {"x.bat", "C:\\BIN\\x.bat", "Z:\\COMMAND.COM"}},
        SearchCase{
            "NoPath", {"COMSPEC=Z:\\COMMAND.COM"}, "x", {"x.com", "x.exe", "Z:\\COMMAND.COM"}},
        SearchCase{"TrailingSemicolonAddsNothing",
                   {"PATH=C:\\BIN;", "COMSPEC=Z:\\COMMAND.COM"},
                   "x",
                   {"x.com", "x.exe", "C:\\BIN\\x.com", "C:\\BIN\\x.exe", "Z:\\COMMAND.COM"}},
        SearchCase{"LeadingSemicolonMeansRoot",
                   {"PATH=;C:\\BIN", "COMSPEC=Z:\\COMMAND.COM"},
                   "x",
                   {"x.com", "x.exe", "\\x.com", "\\x.exe", "C:\\BIN\\x.com", "C:\\BIN\\x.exe",
                    "Z:\\COMMAND.COM"}},
        SearchCase{"DoubledSemicolonMeansRoot",
                   {"PATH=A:;;B:", "COMSPEC=Z:\\COMMAND.COM"},
                   "x",
                   {"x.com", "x.exe", "A:\\x.com", "A:\\x.exe", "\\x.com", "\\x.exe", "B:\\x.com",
                    "B:\\x.exe", "Z:\\COMMAND.COM"}},
        SearchCase{"SlashDoesNotEndAnEntry",
                   {"PATH=C:\\BIN/", "COMSPEC=Z:\\COMMAND.COM"},
                   "x",
                   {"x.com", "x.exe", "C:\\BIN/\\x.com", "C:\\BIN/\\x.exe", "Z:\\COMMAND.COM"}},
        SearchCase{"LowerCasePathIsFound",
                   {"path=C:\\BIN", "COMSPEC=Z:\\COMMAND.COM"},
                   "x",
                   {"x.com", "x.exe", "C:\\BIN\\x.com", "C:\\BIN\\x.exe", "Z:\\COMMAND.COM"}},
        SearchCase{"ComspecWithSwitchesStartsPathAlone",
                   {"COMSPEC=C:\\DOS\\COMMAND.COM /E:512 /P"},
                   "x",
                   {"x.com", "x.exe", "C:\\DOS\\COMMAND.COM"}},
        SearchCase{"ComspecWithSlashesIsCutAtFirstSlash",
                   {"COMSPEC=C:/DOS/COMMAND.COM"},
                   "x",
                   {"x.com", "x.exe", "C:"}},
        SearchCase{"NoComspecTriesEmptyPath", {}, "x", {"x.com", "x.exe", ""}},
        // Limits of the 64-byte path buffer and the 60-byte interpreter path:
        // what does not fit is skipped, never cut.
        SearchCase{"EntryFillingPathBufferExactly",
                   {"PATH=" + long_entry, "COMSPEC=Z:\\C.COM"},
                   "x",
                   {"x.com", "x.exe", long_entry + "\\x.com", long_entry + "\\x.exe", "Z:\\C.COM"}},
        SearchCase{"EntryTooLongForExtensionIsSkipped",
                   {"PATH=" + long_entry + "E;B:", "COMSPEC=Z:\\C.COM"},
                   "x",
                   {"x.com", "x.exe", "B:\\x.com", "B:\\x.exe", "Z:\\C.COM"}},
        SearchCase{"EntryLongerThanPathBufferIsSkipped",
                   {"PATH=" + std::string(200, 'L') + ";B:", "COMSPEC=Z:\\C.COM"},
                   "x",
                   {"x.com", "x.exe", "B:\\x.com", "B:\\x.exe", "Z:\\C.COM"}},
        SearchCase{"ComspecOf59CharactersIsUsed",
                   {"COMSPEC=" + std::string(59, 'C')},
                   "x",
                   {"x.com", "x.exe", std::string(59, 'C')}},
        SearchCase{"ComspecTooLongCountsAsNone",
                   {"COMSPEC=" + std::string(60, 'C') + " /P"},
                   "x",
                   {"x.com", "x.exe", ""}}),
    CaseName{});

TEST_F(RunCommandTest, NoComspecStillStoresChildReturnCode) {
    set_environment({"PATH=C:\\BIN"});
    dos.return_word = 0x0102;
    run("x", "");
    // With no COMSPEC the start is still attempted, with an empty path, and the return code is
    // read once afterwards and stored as a whole word.
    EXPECT_EQ(dos.attempts.back().path, "");
    EXPECT_EQ(area.status_word, 0x0102);
    EXPECT_EQ(dos.return_code_reads, 1);
}

TEST_F(RunCommandTest, InnerSpacesKeptTrailingSpacesBecomeCarriageReturns) {
    run("x", " a  b   ");

    // The text without its trailing blanks is 5 bytes. The three blanks become CRs before the
    // closing CR, which makes four, and the NUL ends the 11 bytes.
    EXPECT_EQ(transfer_bytes(11), std::string("\x05 a  b\r\r\r\r\x00", 11));
    EXPECT_EQ(dos.attempts.front().tail, "\x05 a  b\r");
    // "/C x " adds 5 characters to the 5 of the text, so the count is 0x0A. The two blanks after
    // the name are the one put in and the text's own.
    EXPECT_EQ(dos.attempts.back().tail, "\x0A/C x  a  b\r");
    EXPECT_EQ(path_buffer_bytes(16), std::string("\x0A/C x  a  b\r\r\r\r\x00", 16));
    EXPECT_EQ(fields_of(launcher.first_fcb), (FcbFields{0, "A          "}));
    EXPECT_EQ(fields_of(launcher.second_fcb), (FcbFields{0, "B          "}));
}

TEST_F(RunCommandTest, PathBufferAfterEachKindOfAttempt) {
    struct Case {
        const char* label;
        const char* name;
        std::string loadable;
        std::string path_buffer;
    };
    // A .com start leaves the full path, an .exe start the path without its extension, and a name
    // with a dot stays as given. The interpreter leaves its tail instead: count 5, "/C x " and CR.
    for (const Case& c :
         {Case{"com success", "x", "x.com", "x.com"}, Case{"exe success", "x", "x.exe", "x"},
          Case{"along PATH as com", "x", "Z:\\x.com", "Z:\\x.com"},
          Case{"name with dot", "x.bat", "x.bat", "x.bat"},
          Case{"along PATH as exe", "x", "Z:\\x.exe", "Z:\\x"},
          Case{"interpreter", "x", "Z:\\COMMAND.COM", "\x05/C x \r"}}) {
        SCOPED_TRACE(c.label);
        dos.attempts.clear();
        dos.loadable = {c.loadable};
        run(c.name, "");
        // Read as a C string, so leftovers of longer attempts behind the NUL do not count.
        EXPECT_EQ(std::string(area.path_buffer), c.path_buffer);
    }
}

TEST_F(RunCommandTest, InterpreterTailFillingPathBufferExactly) {
    // Count byte, "/C x ", 56 text bytes, CR and NUL: 64 bytes.
    const std::string text(56, 't');
    run("x", text);
    ASSERT_EQ(dos.attempts.size(), 5u);
    // The count 0x3D is 61: 5 characters of "/C x " and 56 of text.
    EXPECT_EQ(dos.attempts.back().tail, "\x3D/C x " + text + "\r");
    EXPECT_EQ(path_buffer_bytes(64), "\x3D/C x " + text + std::string("\r\0", 2));
}

TEST_F(RunCommandTest, CommandTooLongForInterpreterTailIsNotRun) {
    // One byte more than fits, 65 in all. The limit concerns the interpreter's tail alone, so the
    // four search attempts are still made; then nothing is started and no return code is read.
    const std::string text(57, 't');
    run("x", text);
    EXPECT_EQ(dos.attempted_paths(), (Paths{"x.com", "x.exe", "Z:\\x.com", "Z:\\x.exe"}));
    EXPECT_EQ(area.status_word, untouched_status);
    EXPECT_EQ(dos.return_code_reads, 0);
}

TEST_F(RunCommandTest, NameTooLongForPathBufferIsNotRun) {
    const std::string name(64, 'n');
    // The 64 characters leave no room for the NUL, so there is no attempt at all, neither in the
    // search nor through the interpreter.
    run(name.c_str(), "");
    EXPECT_TRUE(dos.attempts.empty());
    EXPECT_EQ(area.status_word, untouched_status);
}

TEST_F(RunCommandTest, NameFillingPathBufferWithExtension) {
    // 59 characters, 4 of extension and the NUL fill the 64 bytes exactly; .exe takes the place of
    // .com in the same space.
    const std::string name(59, 'n');
    dos.loadable = {name + ".exe"};
    run(name.c_str(), "");
    EXPECT_EQ(dos.attempted_paths(), (Paths{name + ".com", name + ".exe"}));
    EXPECT_EQ(std::string(area.path_buffer), name);
}

TEST_F(RunCommandTest, RunProgramStopsBeforeTheInterpreter) {
    area.transfer_area[1] = 0x0D;
    // False tells the caller that no program ran, and the status word is then left alone. On true,
    // run_program() has already stored the child's return code.
    EXPECT_FALSE(run_program(launcher, "x", reinterpret_cast<char*>(area.transfer_area + 1)));
    EXPECT_EQ(dos.attempted_paths(), (Paths{"x.com", "x.exe", "Z:\\x.com", "Z:\\x.exe"}));
    EXPECT_EQ(area.status_word, untouched_status);

    dos.loadable = {"Z:\\x.exe"};
    dos.return_word = 7;
    EXPECT_TRUE(run_program(launcher, "x", reinterpret_cast<char*>(area.transfer_area + 1)));
    EXPECT_EQ(area.status_word, 7);
}

// Ends the search at the paths it is given, and notes every failed attempt
// it is told of.
class EndingAt final : public LoadFailures {
  public:
    explicit EndingAt(std::set<std::string> paths) : paths_(std::move(paths)) {}
    bool ends_search(const char* path) override {
        // Noted before the decision, so the path that ends the search is in the list too.
        told.push_back(path);
        return paths_.count(path) != 0;
    }
    // Copies in the order of the calls, so they stay as told when the caller's buffer changes.
    Paths told;

  private:
    std::set<std::string> paths_;
};

// Where a search with a judge of failed loads stops: at the first place it
// ends, before the next extension or PATH entry; the command runner's own
// search has no judge and passes over every place (the cases above).
struct EndingCase {
    const char* name;
    const char* program;
    std::set<std::string> ending;  // the places that end the search
    // Where a place ends the search, a later one is loadable, so a search that wrongly went on
    // would run a program and be noticed.
    std::set<std::string> loadable;
    Paths attempts;
    bool ran;
};

class EndingSearchTest : public LauncherFixture,
                         public ::testing::WithParamInterface<EndingCase> {};

TEST_P(EndingSearchTest, StopsAtThePlaceThatEndsIt) {
    const EndingCase& c = GetParam();
    set_environment({"PATH=C:\\BIN;D:\\", "COMSPEC=Z:\\COMMAND.COM"});
    EndingAt judge(c.ending);
    // The launcher holds just a pointer, so the judge has to live until the search is over.
    launcher.load_failures = &judge;
    dos.loadable = c.loadable;
    dos.return_word = 9;
    area.transfer_area[1] = 0x0D;
    area.transfer_area[2] = 0;
    const bool ran =
        run_program(launcher, c.program, reinterpret_cast<char*>(area.transfer_area + 1));
    EXPECT_EQ(ran, c.ran);
    EXPECT_EQ(dos.attempted_paths(), c.attempts);
    // Told of each failed attempt, right after it; never of one that loaded.
    Paths failed = dos.attempted_paths();
    // When a program ran, the last attempt is the one that loaded, and the judge must not have
    // heard of it.
    if (ran) failed.pop_back();
    EXPECT_EQ(judge.told, failed);
    // A search that finds nothing also returns false; search_ended tells the two apart and is set
    // only when the judge stopped it.
    const bool ended = !ran && !c.ending.empty();
    EXPECT_EQ(launcher.search_ended, ended);
    EXPECT_EQ(area.status_word, ran ? 9 : untouched_status);
    EXPECT_EQ(dos.return_code_reads, ran ? 1 : 0);
}

// In the second case, for example, x.com fails and is passed over, x.exe fails and ends the
// search, and the loadable C:\BIN\x.com is never tried. The last two cases name no ending place,
// so the search runs on until a load succeeds or the places run out.
INSTANTIATE_TEST_SUITE_P(
    Places, EndingSearchTest,
    ::testing::Values(
        EndingCase{"ComInCurrentDirectoryStandsBeforeItsExe",
                   "x",
                   {"x.com"},
                   {"x.exe", "C:\\BIN\\x.com"},
                   {"x.com"},
                   false},
        EndingCase{"ExeInCurrentDirectoryStandsBeforePath",
                   "x",
                   {"x.exe"},
                   {"C:\\BIN\\x.com"},
                   {"x.com", "x.exe"},
                   false},
        EndingCase{"FirstPathEntryStandsBeforeTheNext",
                   "x",
                   {"C:\\BIN\\x.exe"},
                   {"D:\\x.com"},
                   {"x.com", "x.exe", "C:\\BIN\\x.com", "C:\\BIN\\x.exe"},
                   false},
        EndingCase{
            "NameWithDotIsTriedOnce", "x.bat", {"x.bat"}, {"C:\\BIN\\x.bat"}, {"x.bat"}, false},
        EndingCase{"PlacesPassedOverUntilOneLoads",
                   "x",
                   {},
                   {"D:\\x.exe"},
                   {"x.com", "x.exe", "C:\\BIN\\x.com", "C:\\BIN\\x.exe", "D:\\x.com", "D:\\x.exe"},
                   true},
        EndingCase{"NothingAnywhere",
                   "x",
                   {},
                   {},
                   {"x.com", "x.exe", "C:\\BIN\\x.com", "C:\\BIN\\x.exe", "D:\\x.com", "D:\\x.exe"},
                   false}),
    CaseName{});

// A search that ended leaves nothing behind for the next one.
TEST_F(RunCommandTest, TheNextSearchStartsAfresh) {
    EndingAt judge({"x.com"});
    launcher.load_failures = &judge;
    area.transfer_area[1] = 0x0D;
    area.transfer_area[2] = 0;
    char* tail = reinterpret_cast<char*>(area.transfer_area + 1);
    EXPECT_FALSE(run_program(launcher, "x", tail));
    EXPECT_TRUE(launcher.search_ended);
    // The same judge stays in place but ends the search only at x.com, so the search for y passes
    // both failures and goes on along PATH. Nothing here resets search_ended; run_program() has to
    // do it.
    dos.loadable = {"Z:\\y.com"};
    EXPECT_TRUE(run_program(launcher, "y", tail));
    EXPECT_FALSE(launcher.search_ended);
    EXPECT_EQ(dos.attempted_paths(), (Paths{"x.com", "y.com", "y.exe", "Z:\\y.com"}));
}

TEST(TailLength, CountsUpToNulOrCarriageReturn) {
    EXPECT_EQ(tail_length(""), 0);
    EXPECT_EQ(tail_length("\r"), 0);
    // Counting stops at the first CR, and the blank before it is included: "/C dir/w " is 9.
    EXPECT_EQ(tail_length("/C dir/w \r\r"), 9);
    EXPECT_EQ(tail_length("abc"), 3);
}

}  // namespace
}  // namespace launcher::testing
