// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "command/command_table.hpp"
#include "platform/emulated/kernel/machine.hpp"
#include "platform/host/host_folder.hpp"
#include "platform/testing/host_files.hpp"
#include "programs/programs.hpp"

namespace command {
namespace {

namespace fs = std::filesystem;
using platform::emulated::Key;
using platform::emulated::Machine;
using platform::emulated::ProgramRun;
using platform::emulated::RunResult;

// Keys as bytes, as redirected input gives them: a 00h and the byte after it
// are one extended key with that scan code.
class StringKeys final : public platform::emulated::KeySource {
  public:
    // The string may hold 00h bytes, so one with extended keys must be built with an explicit
    // length; a plain literal would end at the first 00h.
    explicit StringKeys(std::string keys) : keys_(std::move(keys)) {}
    // Ctrl-C has no path of its own here: this source does not override take_break, so byte 03h is
    // given like any other key when one is asked for.
    bool next_key(Key& key) override {
        if (position_ == keys_.size()) return false;
        const auto byte = static_cast<uint8_t>(keys_[position_++]);
        // A 00h needs a byte after it to be an extended key; as the last byte it is given alone,
        // as character 0 with scan code 0, and nothing is read past the end.
        if (byte == 0 && position_ < keys_.size()) {
            key = {0, static_cast<uint8_t>(keys_[position_++])};
        } else {
            key = {byte, 0};
        }
        return true;
    }

  private:
    std::string keys_;
    size_t position_ = 0;
};

// Holds a temporary folder that is C: and the machine of the latest run(). A test may call run()
// several times: the files stay, while the screen, the trace and the interpreter begin anew.
class InterpreterTest : public ::testing::Test {
  protected:
    // Runs COMMAND.COM as the first program with `tail` and typed `keys`.
    RunResult run(const std::string& tail, const std::string& keys = "") {
        keys_ = std::make_unique<StringKeys>(keys);
        platform::emulated::MachineConfig config;
        // Assigning replaces the whole list, so COMSPEC has to be named again beside PATH. With
        // `path` empty the machine's own environment is left alone.
        if (!path.empty()) config.environment = {{"COMSPEC", "Z:\\COMMAND.COM"}, {"PATH", path}};
        config.drives = {platform::host::host_drive('C', folder.string())};
        config.keys = keys_.get();
        // DelAndRenSearchTheFolderOnce counts the DOS calls in this trace and relies on its being
        // kept.
        config.keep_trace = true;
        config.programs = programs::standard_programs();
        machine = std::make_unique<Machine>(config);
        // The tail is passed on as it stands. " /C dir" carries out one command and ends; an empty
        // tail starts the prompt, which reads `keys` until EXIT or the end of them.
        return machine->run(programs::command_interpreter(), tail);
    }

    // The screen's rows up to the last one written, trailing blanks cut.
    std::vector<std::string> screen_lines() const {
        std::vector<std::string> lines;
        for (int row = 0; row < platform::emulated::Screen::rows; ++row) {
            std::string line = machine->screen().row_bytes(row);
            // A blank row gives npos, npos + 1 is 0, and so erase empties it, which lets the loop
            // below drop it when no text follows.
            line.erase(line.find_last_not_of(' ') + 1);
            lines.push_back(line);
        }
        while (!lines.empty() && lines.back().empty()) lines.pop_back();
        return lines;
    }

    // Every row of the screen, 80 glyphs each, one after the other.
    std::string screen_text() const {
        // Keeps the trailing blanks that screen_lines() cuts, so a position divided by 80 is the
        // row and a text that wraps can be searched for in one piece.
        std::string text;
        for (int row = 0; row < platform::emulated::Screen::rows; ++row)
            text += machine->screen().row_bytes(row);
        return text;
    }

    // A file of `size` bytes, last written on 12 May 2024 at 15:07.
    void make_file(const fs::path& name, size_t size) {
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before set_time(); a write after that would put the current time back.
        std::ofstream(folder / name) << std::string(size, 'x');
        set_time(name);
    }

    // Last written on 12 May 2024 at 15:07.
    void set_time(const fs::path& name) {
        struct tm when {};
        // Years count from 1900 and months from 0, so 124 is 2024 and 4 is May.
        when.tm_year = 124;
        when.tm_mon = 4;
        when.tm_mday = 12;
        when.tm_hour = 15;
        when.tm_min = 7;
        // -1 lets the C library work out whether summer time is in force, so that 15:07 is the
        // local time whatever the host's zone.
        when.tm_isdst = -1;
        const struct timeval times[2] = {{mktime(&when), 0}, {mktime(&when), 0}};
        utimes((folder / name).c_str(), times);
    }

    testing_support::TemporaryFolder temporary{"interpreter"};
    fs::path folder = fs::canonical(temporary.path());
    // Declared before `machine`, so that the machine, which points to the keys, is destroyed
    // first.
    std::unique_ptr<StringKeys> keys_;
    std::unique_ptr<Machine> machine;
    // Must be set before run(), which reads it when it builds the environment.
    std::string path;  // PATH, when not the PC's own
};

// Seven entries are made, six files and a directory: five fill the first row of names and two the
// second.
TEST_F(InterpreterTest, WideListingOfAFolder) {
    make_file("readme.txt", 4);
    make_file("vortalin.095", 1234);
    make_file("big.dat", 1234567);
    fs::create_directory(folder / "subdir");
    for (const char* name : {"a.txt", "b.txt", "c"}) make_file(name, 0);
    const RunResult result = run(" /C dir/w");
    EXPECT_EQ(result->return_code, 0);
    const std::vector<std::string> lines = screen_lines();
    ASSERT_GE(lines.size(), 8u) << testing::PrintToString(lines);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], " Volume in drive C has no label");
    EXPECT_EQ(lines[2], " Directory of C:\\");
    EXPECT_EQ(lines[3], "");
    // Five to a line, each in 16 columns; directories in brackets.
    std::string entries = lines[4] + lines[5];
    // The search takes the first match, and C is a single letter: a new file listed ahead of it
    // with a C in its name would be found instead.
    for (const char* name :
         {"README.TXT", "VORTALIN.095", "BIG.DAT", "[SUBDIR]", "A.TXT", "B.TXT", "C"}) {
        // screen_lines() has cut the blanks from the first row, so they are put back up to 80
        // columns; otherwise positions in the second row would be shifted. An entry at 96 in the
        // joined text gives 96 % 80 = 16, the start of the second column.
        const size_t at = (lines[4] + std::string(80 - lines[4].size(), ' ') + lines[5]).find(name);
        EXPECT_NE(at, std::string::npos) << name;
        EXPECT_EQ(at % 80 % 16, 0u) << name;
    }
    EXPECT_EQ(lines[4].size() > 64, true) << lines[4];
    // The directory counts among the 7, and the bytes are 4 + 1,234 + 1,234,567 = 1,235,805.
    EXPECT_EQ(lines[6], "        7 file(s)      1,235,805 bytes");
    // The number of free bytes depends on the host's disk, so just the last 11 characters are
    // compared, and after that the column where the number begins.
    EXPECT_EQ(lines[7].substr(lines[7].size() - 11), " bytes free");
    EXPECT_EQ(lines[7].find_first_not_of(' ') < 32, true);
}

TEST_F(InterpreterTest, LongListingShowsSizeDateAndTime) {
    make_file("vortalin.095", 1234);
    fs::create_directory(folder / "subdir");
    make_file("subdir/inner.txt", 5);
    // Comes after the file is made inside it, because adding an entry changes the directory's own
    // time.
    set_time("subdir");
    run(" /C dir subdir");
    const std::vector<std::string> lines = screen_lines();
    ASSERT_GE(lines.size(), 9u) << testing::PrintToString(lines);
    EXPECT_EQ(lines[2], " Directory of C:\\SUBDIR");
    // The directory's own date and time, for both.
    EXPECT_EQ(lines[4], ".            <DIR>         05-12-24   3:07p");
    EXPECT_EQ(lines[5], "..           <DIR>         05-12-24   3:07p");
    EXPECT_EQ(lines[6], "INNER    TXT             5 05-12-24   3:07p");
    // The entries "." and ".." are counted as files but add no bytes.
    EXPECT_EQ(lines[7], "        3 file(s)              5 bytes");
}

// /P: a pause after each 23 lines; a key goes on, Ctrl-C ends the listing.
TEST_F(InterpreterTest, DirWithPauseWaitsAfterEachScreen) {
    // The names run from f100 to f129; three digits in each keep the order of names and of numbers
    // the same.
    for (int i = 0; i < 30; ++i) make_file("f" + std::to_string(100 + i) + ".txt", 1);
    const std::string pause = "Press any key to continue . . .";
    // One key is enough: 4 heading lines, 30 files and 2 closing lines are 36, and a second pause
    // would come after 46.
    const RunResult listed = run(" /C dir /p", " ");
    EXPECT_EQ(listed->return_code, 0);
    std::vector<std::string> lines = screen_lines();
    ASSERT_GE(lines.size(), 24u);
    const auto paused = std::find(lines.begin(), lines.end(), pause);
    ASSERT_NE(paused, lines.end()) << testing::PrintToString(lines);
    // The header's 4 lines and 19 files before it, the 20th file after it.
    ASSERT_NE(paused, lines.begin());
    ASSERT_NE(paused + 1, lines.end());
    // 23 lines less the 4 of the heading leave 19 files, F100 to F118, before the pause.
    EXPECT_EQ(paused[-1].substr(0, 4), "F118");
    EXPECT_EQ(paused[1].substr(0, 4), "F119");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), pause), 1);
    EXPECT_EQ(lines.back().substr(lines.back().size() - 11), " bytes free");

    // Ctrl-C comes as the answer to the pause, so the listing stops there with code 1 and ^C
    // behind the pause text.
    const RunResult cancelled = run(" /C dir /p", "\x03");
    EXPECT_EQ(cancelled->return_code, 1);
    lines = screen_lines();
    EXPECT_EQ(lines.back(), pause + "^C");
}

TEST_F(InterpreterTest, DirOfNothingSaysFileNotFound) {
    run(" /C DIR *.xyz");
    const std::vector<std::string> lines = screen_lines();
    ASSERT_EQ(lines.size(), 5u) << testing::PrintToString(lines);
    EXPECT_EQ(lines[4], "File not found");
}

TEST_F(InterpreterTest, DelRemovesMatchesAndAsksForAllFiles) {
    for (const char* name : {"go-qrx.exe", "keep.txt", "other.txt"}) make_file(name, 1);
    run(" /C del go-qrx.exe");
    EXPECT_FALSE(fs::exists(folder / "go-qrx.exe"));
    EXPECT_TRUE(fs::exists(folder / "keep.txt"));

    // The x and the blank are no answers to the question and are passed over unshown; the n is the
    // first that counts.
    run(" /C erase *.*", "x n\r");
    EXPECT_EQ(screen_lines()[0], "All files in directory will be deleted!");
    EXPECT_EQ(screen_lines()[1], "Are you sure (Y/N)?n");
    EXPECT_TRUE(fs::exists(folder / "keep.txt"));

    run(" /C del *.*", "y\r");
    EXPECT_EQ(screen_lines()[1], "Are you sure (Y/N)?y");
    EXPECT_FALSE(fs::exists(folder / "keep.txt"));
    EXPECT_FALSE(fs::exists(folder / "other.txt"));
}

TEST_F(InterpreterTest, DelOfADirectoryAsksAndEmptiesIt) {
    fs::create_directory(folder / "old");
    make_file("old/a.txt", 1);
    make_file("old/b.txt", 1);
    run(" /C del old", "Y\r");
    EXPECT_EQ(screen_lines()[0], "All files in directory will be deleted!");
    // A directory's name stands for the files in it: both are gone and the directory itself stays.
    EXPECT_TRUE(fs::is_empty(folder / "old"));
    EXPECT_TRUE(fs::exists(folder / "old"));
}

TEST_F(InterpreterTest, RenRenamesAfterTheTargetPattern) {
    make_file("vortalin.095", 3);
    make_file("notes.txt", 1);
    make_file("list.txt", 1);
    run(" /C ren vortalin.095 vortalin.exe");
    // Either case is accepted for the new name on the host; the old name must be gone, which shows
    // a rename rather than a copy.
    EXPECT_TRUE(fs::exists(folder / "VORTALIN.EXE") || fs::exists(folder / "vortalin.exe"));
    EXPECT_FALSE(fs::exists(folder / "vortalin.095"));
    // The * in the target takes the name of each file found, so notes.txt becomes NOTES.BAK and
    // list.txt becomes LIST.BAK.
    run(" /C rename *.txt *.bak");
    EXPECT_EQ(screen_lines(), std::vector<std::string>{});
    int renamed = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name == "NOTES.BAK" || name == "notes.bak" || name == "LIST.BAK" || name == "list.bak")
            ++renamed;
    }
    EXPECT_EQ(renamed, 2);
    run(" /C ren missing.txt x.txt");
    EXPECT_EQ(screen_lines(), std::vector<std::string>{"File not found"});
}

// Each case: the folder it starts from, the command after /C, what the
// screen shows, the return code, and what is left in the folder.
enum class Folder { empty, files, read_only, with_sub };

// One command run by /C in a folder prepared as `folder` says. The values are given by position,
// so the order of the fields matters.
struct MessageCase {
    const char* name;
    Folder folder;
    const char* command;
    std::vector<std::string> lines;
    int return_code;
    std::vector<std::string> left;  // host names that must still be there
};

void PrintTo(const MessageCase& c, std::ostream* out) {
    *out << c.name;
}

// InterpreterTest is already a ::testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class InterpreterMessages : public InterpreterTest,
                            public ::testing::WithParamInterface<MessageCase> {};

TEST_P(InterpreterMessages, ShowsWhatDosShowsAndEndsWithItsCode) {
    const MessageCase& c = GetParam();
    // The read_only folder starts from the same two files, so that the pattern *.txt matches
    // ordinary files beside the read-only one.
    if (c.folder == Folder::files || c.folder == Folder::read_only) {
        make_file("a.txt", 1);
        make_file("b.txt", 2);
    }
    if (c.folder == Folder::read_only) {
        make_file("ro.txt", 3);
        // Comes last, after the file has been written and dated; mode 0444 leaves no write
        // permission for anyone.
        chmod((folder / "ro.txt").c_str(), 0444);
    }
    if (c.folder == Folder::with_sub) fs::create_directory(folder / "sub");
    const RunResult result = run(std::string(" /C ") + c.command);
    EXPECT_EQ(result->end, ProgramRun::End::normal);
    EXPECT_EQ(screen_lines(), c.lines);
    EXPECT_EQ(result->return_code, c.return_code);
    // The list names files that have to survive; others in the folder are not looked at. After
    // `del c:a.txt` it is b.txt that must still be there.
    for (const std::string& name : c.left) EXPECT_TRUE(fs::exists(folder / name)) << name;
}

const std::string version = "QUORLIX emulated PC, DOS version 5.00";

INSTANTIATE_TEST_SUITE_P(
    Commands, InterpreterMessages,
    ::testing::Values(
        MessageCase{
            "DelOfReadOnlyFile", Folder::read_only, "del ro.txt", {"Access denied"}, 1, {"ro.txt"}},
        MessageCase{"DelOfPatternWithReadOnlyMatch",
                    Folder::read_only,
                    "del *.txt",
                    {"Access denied"},
                    1,
                    {"ro.txt"}},
        MessageCase{"RenOntoExistingName",
                    Folder::files,
                    "ren a.txt b.txt",
                    {"Duplicate file name or file not found"},
                    1,
                    {"a.txt", "b.txt"}},
        MessageCase{"RenOntoExistingNameInOtherCase",
                    Folder::files,
                    "ren a.txt B.TXT",
                    {"Duplicate file name or file not found"},
                    1,
                    {"a.txt", "b.txt"}},
        MessageCase{"RenWithNoMatch", Folder::files, "ren x.txt y.txt", {"File not found"}, 1, {}},
        MessageCase{"DelWithNoMatch", Folder::files, "del *.exe", {"File not found"}, 1, {}},
        MessageCase{"DelWithoutName", Folder::empty, "del", {"Required parameter missing"}, 1, {}},
        MessageCase{"DelOfTwoNames",
                    Folder::files,
                    "del a.txt b.txt",
                    {"Too many parameters - b.txt"},
                    1,
                    {"a.txt", "b.txt"}},
        MessageCase{"RenWithOneName",
                    Folder::files,
                    "ren a.txt",
                    {"Required parameter missing"},
                    1,
                    {"a.txt"}},
        MessageCase{"RenOfThreeNames",
                    Folder::files,
                    "ren a.txt c.txt d.txt",
                    {"Too many parameters - d.txt"},
                    1,
                    {"a.txt"}},
        MessageCase{
            "CdToMissingDirectory", Folder::empty, "cd nowhere", {"Invalid directory"}, 1, {}},
        MessageCase{"CdShowsCurrentDirectory", Folder::empty, "cd", {"C:\\"}, 0, {}},
        MessageCase{"CdIntoSubdirectory", Folder::with_sub, "cd sub", {}, 0, {}},
        MessageCase{"DriveChangeToMissingDrive",
                    Folder::empty,
                    "q:",
                    {"Invalid drive specification"},
                    1,
                    {}},
        MessageCase{
            "DirOfMissingDrive", Folder::empty, "dir q:", {"Invalid drive specification"}, 1, {}},
        MessageCase{"DelOnMissingDrive",
                    Folder::empty,
                    "del q:x.txt",
                    {"Invalid drive specification"},
                    1,
                    {}},
        MessageCase{
            "CdOnMissingDrive", Folder::empty, "cd q:\\", {"Invalid drive specification"}, 1, {}},
        MessageCase{"CdOfDriveLetterShowsItsDirectory", Folder::empty, "cd c:", {"C:\\"}, 0, {}},
        MessageCase{"DelWithDriveLetter", Folder::files, "del c:a.txt", {}, 0, {"b.txt"}},
        MessageCase{
            "DirWithUnknownSwitch", Folder::empty, "dir /x", {"Invalid switch - /x"}, 1, {}},
        MessageCase{"DirOfTwoPaths", Folder::empty, "dir a b", {"Too many parameters - b"}, 1, {}},
        MessageCase{
            "UnknownCommand", Folder::empty, "nosuch", {"Bad command or file name"}, 127, {}},
        MessageCase{"EchoOfText", Folder::empty, "echo hello  world", {"hello  world"}, 0, {}},
        MessageCase{"EchoAlone", Folder::empty, "echo", {"ECHO is on"}, 0, {}},
        MessageCase{"EchoOffShowsNothing", Folder::empty, "echo off", {}, 0, {}},
        MessageCase{"Ver", Folder::empty, "ver", {"", version}, 0, {}},
        MessageCase{"AtSignBeforeCommand", Folder::empty, "@ver", {"", version}, 0, {}},
        MessageCase{"ExitWithCode", Folder::empty, "exit 7", {}, 7, {}},
        MessageCase{"ExitWithLargestCode", Folder::empty, "exit 255", {}, 255, {}},
        MessageCase{
            "ExitWithCodeTooLarge", Folder::empty, "exit 256", {"Invalid parameter - 256"}, 1, {}},
        MessageCase{"ExitWithWord", Folder::empty, "exit x", {"Invalid parameter - x"}, 1, {}},
        MessageCase{
            "ExitWithTwoCodes", Folder::empty, "exit 3 4", {"Invalid parameter - 4"}, 1, {}},
        MessageCase{"HelpOfUnknownCommand",
                    Folder::empty,
                    "help nosuch",
                    {"Help not available for this command - nosuch"},
                    1,
                    {}},
        MessageCase{"DelHelpDeletesNothing",
                    Folder::files,
                    "del a.txt /?",
                    {"Deletes one or more files.", "", "DEL [drive:][path]filename [/P]",
                     "ERASE [drive:][path]filename [/P]"},
                    0,
                    {"a.txt"}},
        MessageCase{"HelpSwitchRightAfterCommandWord",
                    Folder::empty,
                    "cls/?",
                    {"Clears the screen.", "", "CLS"},
                    0,
                    {}},
        MessageCase{"HelpOfOneCommand",
                    Folder::empty,
                    "help dir",
                    {"Lists the files and subdirectories of a directory.", "",
                     "DIR [drive:][path][filename] [/P] [/W] [/A[attribs]] [/O[order]] [/S] [/B] "
                     "[/L]"},
                    0,
                    {}}),
    [](const ::testing::TestParamInfo<MessageCase>& param_info) {
        return std::string(param_info.param.name);
    });

// Program files for the search: a COM program that writes "good" and ends
// with 5, and files that DOS finds but cannot load.
namespace program_files {
// The length is spelled out and takes in the 5 bytes of the closing text; it has to change with
// the literal.
const std::string good("\xBA\x0C\x01\xB4\x09\xCD\x21\xB8\x05\x4C\xCD\x21good$", 17);
// No MZ program, and too large for a COM image.
const std::string too_large_com(0xFF01, '\x90');
// An MZ header that ends before its fields do.
const std::string broken_mz("MZ\x01\x00\x01\x00", 6);
// An MZ program of 4 code bytes that asks for a megabyte past them.
const std::string memory_hungry = [] {
    std::string header(32, '\0');
    // The 13 words fill 26 of the 32 header bytes and the rest stay zero. The 36 is the 32 bytes
    // of the header and the 4 code bytes behind it, and the 2 is the header's size in paragraphs
    // of 16 bytes. Memory is asked for in paragraphs too: FFFFh of them are 1,048,560 bytes.
    const uint16_t fields[] = {0x5A4D, 36, 1, 0, 2, 0xFFFF, 0xFFFF, 0, 0x100, 0, 0, 0, 0x1C};
    for (size_t i = 0; i < std::size(fields); ++i) {
        // Words are stored low byte first, whatever the host's own order: 5A4Dh becomes 4Dh, 5Ah,
        // the letters MZ.
        header[2 * i] = static_cast<char>(fields[i] & 0xFF);
        header[2 * i + 1] = static_cast<char>(fields[i] >> 8);
    }
    return header + "\xCD\x20\x90\x90";
}();
}  // namespace program_files

// Each case: the files (host names, "/" for a directory) in the current
// directory C:\ and in C:\BIN, which PATH names after a drive and a
// directory that are not there; the command; what the screen shows.
struct SearchCase {
    const char* name;
    // Names may lie in one directory, bin, which the test makes itself before it goes through this
    // list.
    std::vector<std::pair<std::string, std::string>> files;
    const char* command;
    std::vector<std::string> lines;
    int return_code;
};

void PrintTo(const SearchCase& c, std::ostream* out) {
    *out << c.name;
}

class ProgramSearchTest : public InterpreterTest,
                          public ::testing::WithParamInterface<SearchCase> {};

TEST_P(ProgramSearchTest, StopsAtTheFirstProgramFound) {
    const SearchCase& c = GetParam();
    // Made before the files, since neither create_directory() nor the stream makes a missing
    // parent, and made even when a case puts nothing in it, so that PATH names a folder that is
    // there.
    fs::create_directory(folder / "bin");
    for (const auto& [name, bytes] : c.files) {
        if (bytes == "/") {
            fs::create_directory(folder / name);
        } else {
            std::ofstream(folder / name, std::ios::binary) << bytes;
        }
    }
    // Has to be set before run(). The missing drive and directory stand in front, so the search
    // must pass over both before it comes to C:\BIN.
    path = "Q:\\;C:\\NOWHERE;C:\\BIN;Z:\\";
    const RunResult result = run(std::string(" /C ") + c.command);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->end, ProgramRun::End::normal);
    EXPECT_EQ(screen_lines(), c.lines);
    EXPECT_EQ(result->return_code, c.return_code);
}

const char* const bad_format = "Invalid program file format - ";

// Code 126 means that a file was found but could not be loaded, 127 that none was found, and 5 is
// the good program's own. The current directory comes before PATH, and in one directory COM comes
// before EXE; the first file found settles the search, even if it cannot run and a good one lies
// further on. Directories do not count as found. The message names the file as the search met it:
// prog.com in the current directory, C:\BIN\prog.com along PATH.
INSTANTIATE_TEST_SUITE_P(
    Places, ProgramSearchTest,
    ::testing::Values(
        SearchCase{
            "BadProgramHereHidesAGoodOneOnPath",
            {{"prog.com", program_files::too_large_com}, {"bin/prog.com", program_files::good}},
            "prog",
            {std::string(bad_format) + "prog.com"},
            126},
        SearchCase{"BadComHidesAGoodExeBesideIt",
                   {{"prog.com", program_files::too_large_com}, {"prog.exe", program_files::good}},
                   "prog",
                   {std::string(bad_format) + "prog.com"},
                   126},
        SearchCase{"BadExeHidesAGoodComOnPath",
                   {{"prog.exe", program_files::broken_mz}, {"bin/prog.com", program_files::good}},
                   "prog",
                   {std::string(bad_format) + "prog.exe"},
                   126},
        SearchCase{"BadProgramOnPathAfterNoneHere",
                   {{"bin/prog.com", program_files::too_large_com}},
                   "prog",
                   {std::string(bad_format) + "C:\\BIN\\prog.com"},
                   126},
        SearchCase{
            "NameWithExtensionIsTheProgramFound",
            {{"prog.com", program_files::too_large_com}, {"bin/prog.com", program_files::good}},
            "prog.com",
            {std::string(bad_format) + "prog.com"},
            126},
        SearchCase{
            "ProgramTooLargeForMemory",
            {{"prog.exe", program_files::memory_hungry}, {"bin/prog.com", program_files::good}},
            "prog",
            {"Program too big to fit in memory - prog.exe"},
            126},
        SearchCase{
            "GoodProgramOnPathRuns", {{"bin/prog.exe", program_files::good}}, "prog", {"good"}, 5},
        SearchCase{"DirectoryNamedLikeTheProgramIsPassedOver",
                   {{"prog.com", "/"}, {"bin/prog.com", program_files::good}},
                   "prog",
                   {"good"},
                   5},
        SearchCase{"DirectoryNamedLikeTheProgramAndNoProgram",
                   {{"prog.com", "/"}, {"bin/prog.exe", "/"}},
                   "prog",
                   {"Bad command or file name"},
                   127},
        SearchCase{"NotThereAtAll", {}, "prog", {"Bad command or file name"}, 127}),
    [](const ::testing::TestParamInfo<SearchCase>& param_info) {
        return std::string(param_info.param.name);
    });

// At the prompt the interpreter goes on after the message; EXIT gives its
// code.
TEST_F(InterpreterTest, PromptGoesOnAfterAProgramThatCannotBeLoaded) {
    std::ofstream(folder / "prog.com", std::ios::binary) << program_files::too_large_com;
    // The interpreter lives on after the failed load, so `exit` is still read; without a number it
    // gives the last command's code, 126.
    const RunResult result = run("", "prog\rexit\r");
    EXPECT_EQ(result->return_code, 126);
    EXPECT_EQ(screen_lines(),
              (std::vector<std::string>{"", "C:\\>prog", std::string(bad_format) + "prog.com", "",
                                        "C:\\>exit"}));
}

// What each command and alias shows for /?: its summary, then the syntax of
// every name it has.
TEST_F(InterpreterTest, EveryCommandAndAliasAnswersHelpSwitchWithItsSummary) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
    };
    // Both names of a command share one expectation, so /? has to list CD and CHDIR whichever was
    // typed.
    const std::vector<std::string> cd = {"Shows or changes the current directory.", "",
                                         "CD [drive:][path]", "CHDIR [drive:][path]"};
    const std::vector<std::string> del = {"Deletes one or more files.", "",
                                          "DEL [drive:][path]filename [/P]",
                                          "ERASE [drive:][path]filename [/P]"};
    const Case cases[] = {
        {"CD", cd},
        {"CHDIR", cd},
        {"CLS", {"Clears the screen.", "", "CLS"}},
        {"DEL", del},
        {"ERASE", del},
        {"ECHO",
         {"Shows a message, or switches command echoing on or off.", "",
          "ECHO [ON | OFF | message]"}},
        {"VER", {"Shows the DOS version.", "", "VER"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult result = run(std::string(" /C ") + c.name + " /?");
        ASSERT_TRUE(result);
        EXPECT_EQ(result->return_code, 0);
        EXPECT_EQ(screen_lines(), c.lines);
    }
    // Every name and alias, in any case, finds its own entry.
    for (const CommandEntry& entry : command_table) {
        for (const char* name : {entry.name, entry.alias}) {
            // Commands without a second name have a null alias in the table.
            if (name == nullptr) continue;
            std::string lower(name);
            for (char& c : lower) c = static_cast<char>(tolower(c));
            SCOPED_TRACE(lower);
            run(" /C " + lower + " /?");
            const std::vector<std::string> lines = screen_lines();
            ASSERT_GE(lines.size(), 3u);
            EXPECT_EQ(lines[0], entry.summary);
            // One character more than the name is taken. A command with parameters must show a
            // blank there, so "CD " is compared; for one without, such as CLS, the row ends with
            // the name and the same substr gives "CLS".
            EXPECT_EQ(lines[2].substr(0, std::string(entry.name).size() + 1),
                      std::string(entry.name) + (entry.syntax[0] != 0 ? " " : ""));
        }
    }
}

// HELP's list, written to a file through redirection: it is longer than
// the screen.
TEST_F(InterpreterTest, HelpListsEveryCommandWithItsAliases) {
    run(" /C help > help.txt");
    std::ifstream file(folder / "HELP.TXT", std::ios::binary);
    // The extra parentheses round the first iterator keep the compiler from reading this as the
    // declaration of a function.
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    // The texts end in CR LF, so a line with anything more behind it would not match. The last one
    // checks the end of the list, from VOL across the blank line to the note on drive letters.
    for (const char* line :
         {"BREAK        Shows or sets extended Ctrl-C checking.\r\n",
          "CD, CHDIR    Shows or changes the current directory.\r\n",
          "DEL, ERASE   Deletes one or more files.\r\n", "MD, MKDIR    Makes a directory.\r\n",
          "REN, RENAME  Renames a file or files.\r\n",
          "VOL          Shows a drive's volume label.\r\n"
          "\r\n"
          "A drive letter and a colon (D:) makes that drive the current one.\r\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line;
    }
    size_t lines = 0;
    for (char c : text) lines += c == '\n';
    // An alias shares its command's line, so there is one line for each entry of the table and
    // four more, two of them the blank line and the note on drive letters.
    EXPECT_EQ(lines, std::size(command_table) + 4);
    EXPECT_EQ(screen_lines(), std::vector<std::string>{});
}

// "File not found" comes from the same search that the deletes and renames
// then walk: the folder is read once.
TEST_F(InterpreterTest, DelAndRenSearchTheFolderOnce) {
    struct Case {
        const char* tail;
        std::vector<std::string> left;  // host names after the command
    };
    // The order counts: DEL works on the .bak files that REN has left, and nothing is made anew
    // between the two.
    const Case cases[] = {{" /C ren *.tmp *.bak", {"A.BAK", "B.BAK", "C.BAK"}},
                          {" /C del *.bak", {}}};
    for (const char* name : {"a.tmp", "b.tmp", "c.tmp"}) make_file(name, 1);
    for (const Case& c : cases) {
        run(c.tail);
        int searches = 0;
        // The machine is new for each run, so the trace holds the calls of this one command.
        for (const std::string& line : machine->trace().lines())
            searches += line.starts_with("21.4E find_first") ? 1 : 0;
        EXPECT_EQ(searches, 1) << c.tail;
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.left) << c.tail;
    }
}

TEST_F(InterpreterTest, PromptRunsCommandsUntilExit) {
    fs::create_directory(folder / "sub");
    make_file("sub/x.txt", 1);
    // The keys `ech`, Backspace, `ho hi` make `echo hi`: the h is erased and typed again, and the
    // screen shows the mended line. The second prompt shows that CD's change lasts from one
    // command to the next.
    const RunResult result = run("", "cd sub\rech\bho hi\rcd\rexit\r");
    EXPECT_EQ(result->end, ProgramRun::End::normal);
    EXPECT_EQ(screen_lines(),
              (std::vector<std::string>{"", "C:\\>cd sub", "", "C:\\SUB>echo hi", "hi", "",
                                        "C:\\SUB>cd", "C:\\SUB", "", "C:\\SUB>exit"}));
}

TEST_F(InterpreterTest, ClsClearsTheScreen) {
    run("", "echo one\rcls\rexit\r");
    // The clearing takes the earlier lines away, and the blank line before the prompt is then the
    // first row.
    EXPECT_EQ(screen_lines(), (std::vector<std::string>{"", "C:\\>exit"}));
}

TEST_F(InterpreterTest, CtrlCAtThePromptCancelsTheLineOnly) {
    // The literal is split after \x03 because the e that follows is a hex digit and would be read
    // as part of the number.
    const RunResult result = run("",
                                 "del *.*\x03"
                                 "echo still here\rexit 4\r");
    EXPECT_EQ(result->end, ProgramRun::End::normal);
    // The code 4 comes from the `exit 4` typed after the break, so the interpreter was still
    // reading. Nothing is asked about *.*, since the cancelled line is not carried out.
    EXPECT_EQ(result->return_code, 4);
    EXPECT_EQ(screen_lines(),
              (std::vector<std::string>{"", "C:\\>del *.*^C", "", "C:\\>echo still here",
                                        "still here", "", "C:\\>exit 4"}));
}

// A second interpreter started from the first: Ctrl-C cancels its line, its
// EXIT gives its code back to the first, whose EXIT ends with that code.
TEST_F(InterpreterTest, CtrlCInASecondInterpreterCancelsItsLineOnly) {
    // `command` starts the second interpreter, Ctrl-C drops its `ver`, `exit 5` ends it, and the
    // last `exit`, without a number, ends the first.
    const RunResult result = run("",
                                 "command\rver\x03"
                                 "exit 5\rexit\r");
    EXPECT_EQ(result->end, ProgramRun::End::normal);
    EXPECT_EQ(result->return_code, 5);
    EXPECT_EQ(screen_lines(), (std::vector<std::string>{"", "C:\\>command", "", "C:\\>ver^C", "",
                                                        "C:\\>exit 5", "", "C:\\>exit"}));
}

// A DOS program that DOS's break ends at its key read ends /C the same way,
// so that the caller (quorlix-command's status 130) stops too; at the prompt
// the next command is read.
TEST_F(InterpreterTest, ProgramEndedByBreakEndsSlashCByBreakAndThePromptGoesOn) {
    // mov ah,8; int 21h; mov ax,4C05h; int 21h
    std::ofstream(folder / "READ.COM") << std::string("\xB4\x08\xCD\x21\xB8\x05\x4C\xCD\x21");
    struct Case {
        const char* tail;
        const char* keys;
        ProgramRun::End end;
        uint8_t code;
    };
    // For /C the way the program ended is the way the run ends: Ctrl-C gives ctrl_c and code 0, an
    // x lets the program end with its 5. At the prompt the same break leaves the interpreter
    // running, and `exit 4` gives the code.
    for (const Case& c : {Case{"/C read", "\x03", ProgramRun::End::ctrl_c, 0},
                          Case{"/C read", "x", ProgramRun::End::normal, 5},
                          Case{"",
                               "read\r\x03"
                               "exit 4\r",
                               ProgramRun::End::normal, 4}}) {
        const RunResult result = run(c.tail, c.keys);
        ASSERT_TRUE(result.has_value()) << c.tail;
        EXPECT_EQ(result->end, c.end) << c.tail << testing::PrintToString(c.keys);
        EXPECT_EQ(result->return_code, c.code) << c.tail << testing::PrintToString(c.keys);
    }
}

TEST_F(InterpreterTest, CtrlCAtDeleteQuestionDeletesNothing) {
    make_file("keep.txt", 1);
    const RunResult result = run("",
                                 "del *.*\r\x03"
                                 "exit\r");
    EXPECT_EQ(result->end, ProgramRun::End::normal);
    EXPECT_TRUE(fs::exists(folder / "keep.txt"));
    // Row 0 is blank, row 1 the prompt with the command, row 2 the warning and row 3 the question.
    EXPECT_EQ(screen_lines()[3], "Are you sure (Y/N)?^C");
}

// Piped keys that run out at the question: nothing more can answer it, so it
// counts as no and the interpreter ends rather than waiting for ever.
TEST_F(InterpreterTest, EndOfInputAtDeleteQuestionDeletesNothing) {
    make_file("keep.txt", 1);
    // The first string ends before any answer, the second after a y without Enter, which is not an
    // answer yet.
    for (const char* keys : {"del *.*\r", "del *.*\ry"}) {
        const RunResult result = run("", keys);
        EXPECT_EQ(result->end, ProgramRun::End::normal) << keys;
        EXPECT_TRUE(fs::exists(folder / "keep.txt")) << keys;
        EXPECT_EQ(screen_lines()[3].rfind("Are you sure (Y/N)?", 0), 0u)
            << testing::PrintToString(screen_lines());
    }
}

TEST_F(InterpreterTest, LineFeedOrCarriageReturnEndsALine) {
    // CR LF has to count as one line end; taken as two, it would put an empty prompt between the
    // commands.
    const std::vector<std::string> expected{"", "C:\\>ver",    "",  version, "",
                                            "", "C:\\>echo x", "x", "",      "C:\\>exit"};
    for (const char* keys :
         {"ver\necho x\nexit\n", "ver\r\necho x\r\nexit\r\n", "ver\recho x\rexit\r"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(keys)));
        const RunResult result = run("", keys);
        EXPECT_EQ(result->end, ProgramRun::End::normal);
        EXPECT_EQ(screen_lines(), expected);
    }
}

// Piped input without EXIT: its end ends the interpreter with the code of
// the last command, after a last line without a line end; a second
// interpreter ends first, then the one that started it.
TEST_F(InterpreterTest, TheEndOfTheInputEndsThePrompt) {
    struct Case {
        const char* keys;
        uint8_t code;
        std::vector<std::string> screen;
    };
    // An ended line is followed by a new prompt, at which the input runs out; a last line without
    // Enter is carried out and its interpreter shows no further prompt. With `command` and then
    // `exit 3` the second interpreter ends with 3, the first shows its prompt, finds no input and
    // passes on the 3.
    const Case cases[] = {
        {"", 0, {"", "C:\\>"}},
        {"ver\r", 0, {"", "C:\\>ver", "", version, "", "", "C:\\>"}},
        {"echo last", 0, {"", "C:\\>echo last", "last"}},
        {"del nothere.txt", 1, {"", "C:\\>del nothere.txt", "File not found"}},
        {"nosuch\r", 127, {"", "C:\\>nosuch", "Bad command or file name", "", "C:\\>"}},
        // A Ctrl-Z typed is shown and ends the line only at Enter.
        {"echo a\x1a"
         "echo b\r",
         0,
         {"", "C:\\>echo a^Zecho b", "a", "", "C:\\>"}},
        {"command\rexit 3", 3, {"", "C:\\>command", "", "C:\\>exit 3", "", "C:\\>"}},
        {"command\rdel nothere.txt",
         1,
         {"", "C:\\>command", "", "C:\\>del nothere.txt", "File not found", "", "C:\\>"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.keys)));
        const RunResult result = run("", c.keys);
        EXPECT_EQ(result->end, ProgramRun::End::normal);
        EXPECT_EQ(result->return_code, c.code);
        EXPECT_EQ(screen_lines(), c.screen);
    }
}

TEST_F(InterpreterTest, SlashQuestionMarkShowsTheInterpretersHelp) {
    const RunResult result = run(" /?", "");
    EXPECT_EQ(result->end, ProgramRun::End::normal);
    EXPECT_EQ(result->return_code, 0);
    ASSERT_FALSE(screen_lines().empty());
    EXPECT_EQ(screen_lines()[0], "Starts the command interpreter.");
    EXPECT_EQ(screen_lines()[2], "COMMAND [/C command]");
}

TEST_F(InterpreterTest, EchoOffHidesThePromptUntilEchoOn) {
    // With ECHO off the typed text still shows, but neither the prompt nor the blank line before
    // it; `echo on` itself is still typed without them.
    run("", "echo off\recho hi\recho\recho on\recho\rexit\r");
    EXPECT_EQ(screen_lines(), (std::vector<std::string>{
                                  "", "C:\\>echo off", "echo hi", "hi", "echo", "ECHO is off",
                                  "echo on", "", "C:\\>echo", "ECHO is on", "", "C:\\>exit"}));
}

TEST_F(InterpreterTest, ExitWithoutCodeGivesTheLastCommandsCode) {
    // Each run starts a new interpreter. A failed command leaves 127 or 1 for EXIT, and a later
    // one that succeeds, VER here, sets it back to 0.
    EXPECT_EQ(run("", "nosuch\rexit\r")->return_code, 127);
    EXPECT_EQ(run("", "nosuch\rver\rexit\r")->return_code, 0);
    EXPECT_EQ(run("", "cd nowhere\rexit\r")->return_code, 1);
}

// The editing keys as redirected input gives them: 00h and the scan code.
namespace keys {
// The length 2 is needed because the literal begins with 00h; without it the string would be
// empty. K is 4Bh, the scan code that StringKeys passes on.
const std::string left("\0K", 2);
const std::string right("\0M", 2);
const std::string home("\0G", 2);
const std::string end("\0O", 2);
const std::string del("\0S", 2);
const std::string ins("\0R", 2);
const std::string up("\0H", 2);
const std::string down("\0P", 2);
// The six characters from ; to @ follow one another in ASCII, 3Bh to 40h, as the scan codes of F1
// to F6 do.
const std::string f1("\0;", 2);
const std::string f2("\0<", 2);
const std::string f3("\0=", 2);
const std::string f4("\0>", 2);
const std::string f5("\0?", 2);
const std::string f6("\0@", 2);
const std::string esc("\x1B");
const std::string backspace("\b");
}  // namespace keys

std::string repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

struct EditCase {
    const char* name;
    std::string keys;  // the last line typed ends with the final CR
    std::string line;  // an ECHO command: what the prompt's line became
};

void PrintTo(const EditCase& c, std::ostream* out) {
    *out << c.name;
}

class LineEditing : public InterpreterTest, public ::testing::WithParamInterface<EditCase> {};

// Text laid out from the start of a screen row, padded to whole rows.
std::string as_rows(const std::string& text) {
    // Rounds up: 80 characters take (80 + 79) / 80 = 1 row and 81 take 2. An empty text still
    // takes one row.
    const size_t rows = text.empty() ? 1 : (text.size() + 79) / 80;
    return text + std::string(rows * 80 - text.size(), ' ');
}

TEST_P(LineEditing, GivesTheLineAndShowsItAsCarriedOut) {
    const EditCase& c = GetParam();
    const RunResult result = run("", c.keys + "\rexit\r");
    EXPECT_EQ(result->end, ProgramRun::End::normal);
    // The next lines cut off the first five characters to get the message, so a case whose line
    // does not begin with "echo " stops here.
    ASSERT_EQ(c.line.substr(0, 5), "echo ");
    // The prompt's row shows the line as it was carried out, its message below.
    const std::string shown = as_rows("C:\\>" + c.line) + as_rows(c.line.substr(5));
    // Searches all rows as one text, since a line over 76 characters wraps behind the 4 of the
    // prompt. The line's rows and its message's rows must follow directly, which checks both what
    // was shown and what was carried out.
    EXPECT_NE(screen_text().find(shown), std::string::npos)
        << testing::PrintToString(screen_lines());
}

// F1, F2 and F3 copy from the last line: after `echo one`, typing `echo t` and F3 adds "ne". F2
// stops before the character typed, F4 drops template characters up to it: with `echo one two`,
// five F1 give "echo ", F4 and t skip "one ", F3 adds "two". Both look beyond the character under
// the cursor, so F4 and - twice in "a-b-c" leaves "-c". The limit case keeps 5 + 121 = 126
// characters. In the wrapped case, 95 typed less 80 steps left puts y after the tenth x.
INSTANTIATE_TEST_SUITE_P(
    Keys, LineEditing,
    ::testing::Values(
        EditCase{"BackspaceErasesBeforeTheCursor", "echo abx" + keys::backspace + "c", "echo abc"},
        EditCase{"BackspaceAtStartDoesNothing", keys::backspace + "echo a", "echo a"},
        EditCase{"LeftThenTypeOvertypes", "echo ac" + keys::left + "b", "echo ab"},
        EditCase{"RightStopsAtTheEnd", "echo ab" + keys::left + keys::right + keys::right + "c",
                 "echo abc"},
        EditCase{"HomeThenTypeOvertypesAtTheStart", "xcho x" + keys::home + "e", "echo x"},
        EditCase{"InsThenTypeInsertsAtTheStart", "cho x" + keys::home + keys::ins + "e", "echo x"},
        EditCase{"EndAfterHome", "echo a" + keys::home + keys::end + "b", "echo ab"},
        EditCase{"DelRemovesTheCharacterAtTheCursor",
                 "echo abxc" + keys::left + keys::left + keys::del, "echo abc"},
        EditCase{"DelAtTheEndDoesNothing", "echo ab" + keys::del, "echo ab"},
        EditCase{"EscCancelsTheLineTyped", "echo wrong" + keys::esc + "echo right", "echo right"},
        EditCase{"InsSwitchesToInsert", "echo abc" + keys::left + keys::left + keys::ins + "X",
                 "echo aXbc"},
        EditCase{"InsTwiceOvertypesAgain",
                 "echo abc" + keys::left + keys::left + keys::ins + keys::ins + "X", "echo aXc"},
        EditCase{"EachLineBeginsInOvertype", "echo a" + keys::ins + "\recho bc" + keys::left + "X",
                 "echo bX"},
        EditCase{"F3CopiesTheLastLine", "echo one\r" + keys::f3, "echo one"},
        EditCase{"F3CopiesTheRestOfTheLastLine", "echo one\recho t" + keys::f3, "echo tne"},
        EditCase{"F1CopiesOneCharacterAtATime", "echo one\r" + repeat(keys::f1, 5) + "x", "echo x"},
        EditCase{"F2CopiesUpToTheCharacterTyped", "echo one two\r" + keys::f2 + "t", "echo one "},
        EditCase{"F2PassesOverTheCharacterUnderTheCursor",
                 "echo abcabc\r" + keys::f2 + "a" + keys::f2 + "a" + "X", "echo abcX"},
        EditCase{"F2CopiesNothingWhenTheCharacterIsMissing",
                 "echo one\r" + keys::f2 + "z" + "echo z", "echo z"},
        EditCase{"F2CopiesOverWhatWasTyped", "echo abcdef\recho X" + keys::f2 + "f", "echo Xbcde"},
        EditCase{"F4SkipsUpToTheCharacterTyped",
                 "echo one two\r" + repeat(keys::f1, 5) + keys::f4 + "t" + keys::f3, "echo two"},
        EditCase{"F4TwiceSkipsFurther",
                 "echo a-b-c\r" + repeat(keys::f1, 5) + keys::f4 + "-" + keys::f4 + "-" + keys::f3,
                 "echo -c"},
        EditCase{"F4SkipsNothingWhenTheCharacterIsMissing",
                 "echo one\r" + repeat(keys::f1, 5) + keys::f4 + "z" + keys::f3, "echo one"},
        EditCase{"OvertypingAfterF4KeepsTheSkip",
                 "echo xabc\r" + repeat(keys::f1, 5) + keys::f4 + "b" + "B" + keys::f3, "echo Bc"},
        EditCase{"CursorKeyAfterF4PutsTheTemplateBack",
                 "echo xab\r" + repeat(keys::f1, 5) + keys::f4 + "b" + keys::left + keys::right +
                     keys::f3,
                 "echo xab"},
        EditCase{"UpRecallsTheLastLine", "echo one\recho two\r" + keys::up, "echo two"},
        EditCase{"UpTwiceRecallsTheOneBefore", "echo one\recho two\r" + keys::up + keys::up,
                 "echo one"},
        EditCase{"UpStopsAtTheOldestLine", "echo one\recho two\r" + repeat(keys::up, 5),
                 "echo one"},
        EditCase{"DownGoesBackToTheLaterLine",
                 "echo one\recho two\r" + keys::up + keys::up + keys::down, "echo two"},
        EditCase{"DownPastTheNewestGivesAnEmptyLine",
                 "echo a long line\r" + keys::up + keys::down + "echo z", "echo z"},
        EditCase{"RecalledLineCanBeEdited", "echo one\r" + keys::up + keys::backspace + "ce",
                 "echo once"},
        EditCase{"ShorterRecallErasesTheLongerLine", "echo 1\recho 22222\r" + keys::up + keys::up,
                 "echo 1"},
        EditCase{"LineStopsAtItsLimit", "echo " + std::string(130, 'x'),
                 "echo " + std::string(121, 'x')},
        EditCase{"EditingAcrossTheRowsOfAWrappedLine",
                 "echo " + std::string(90, 'x') + repeat(keys::left, 80) + keys::ins + "y",
                 "echo " + std::string(10, 'x') + "y" + std::string(80, 'x')},
        EditCase{"ControlBytesAreNotTyped",
                 "echo a\x01\x02"
                 "b",
                 "echo ab"}),
    [](const ::testing::TestParamInfo<EditCase>& param_info) {
        return std::string(param_info.param.name);
    });

// A batch file started at the prompt with ECHO on: each command behind the
// prompt after a blank line, and one blank line before the next prompt.
TEST_F(InterpreterTest, BatchFileAtThePromptEchoesItsCommands) {
    std::ofstream(folder / "RUN.BAT", std::ios::binary) << "echo hi\r\n@echo quiet\r\n";
    const RunResult result = run("", "run\rexit\r");
    EXPECT_EQ(result->end, ProgramRun::End::normal);
    EXPECT_EQ(screen_lines(), (std::vector<std::string>{"", "C:\\>run", "", "C:\\>echo hi", "hi",
                                                        "", "quiet", "", "C:\\>exit"}));
}

// F6 types DOS's end-of-file mark as Ctrl-Z does: shown as ^Z in two cells,
// the line carried out ending there; Backspace takes both cells away.
TEST_F(InterpreterTest, F6AndCtrlZTypeTheEndOfFileMark) {
    // Two marks are typed after `echo c` and one Backspace takes the second, so the row shows ^Z
    // once, then d. The message is the text before the mark, a and c.
    const RunResult result =
        run("", "echo a" + keys::f6 + "b\recho c\x1A\x1A" + keys::backspace + "d\rexit\r");
    EXPECT_EQ(result->end, ProgramRun::End::normal);
    EXPECT_EQ(screen_lines(), (std::vector<std::string>{"", "C:\\>echo a^Zb", "a", "",
                                                        "C:\\>echo c^Zd", "c", "", "C:\\>exit"}));
}

// F5 ends the row with "@" and begins the line again below, under where it
// began; what was typed is the template, the earlier line is not.
TEST_F(InterpreterTest, F5MakesTheLineTypedTheTemplate) {
    // F5 makes "echo tw" the template; F3 copies it and o makes "echo two", which the second F5
    // makes the template; F1 copies its first character, and Enter runs "e". The new rows begin
    // with four blanks, the width of the prompt C:\>.
    const RunResult result =
        run("", "echo one\recho tw" + keys::f5 + keys::f3 + "o" + keys::f5 + keys::f1 + "\rexit\r");
    EXPECT_EQ(result->end, ProgramRun::End::normal);
    EXPECT_EQ(screen_lines(), (std::vector<std::string>{
                                  "", "C:\\>echo one", "one", "", "C:\\>echo tw@", "    echo two@",
                                  "    e", "Bad command or file name", "", "C:\\>exit"}));
}

TEST_F(InterpreterTest, LineAtItsLimitRingsTheBell) {
    run("", "echo " + std::string(125, 'x') + "\rexit\r");
    // The line holds 126 characters: 5 + 125 = 130 are typed, and each of the 4 refused ones rings
    // once.
    EXPECT_EQ(machine->screen().bells(), 4u);
}

}  // namespace
}  // namespace command
