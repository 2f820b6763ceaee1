// SPDX-License-Identifier: GPL-2.0-or-later
// Batch files, redirection, pipes and the internal commands, each case a
// folder of files, a command for /C and the keys typed; what the screen
// shows, the return code and the files left are compared.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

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

// Keys typed ahead: a Ctrl-C among them is there for DOS's check between
// two batch lines, as a keyboard's type-ahead is. Keys typed as they are
// asked for are not: a Ctrl-C among them comes only to a read.
class TypedKeys final : public platform::emulated::KeySource {
  public:
    // Both methods work on one string and one position: next_key takes the keys in turn,
    // take_break may jump over some of them, so a key used by one is gone for the other.
    TypedKeys(std::string keys, bool ahead) : keys_(std::move(keys)), ahead_(ahead) {}
    bool next_key(Key& key) override {
        if (position_ == keys_.size()) return false;
        // The cast keeps a byte of 80h or more as its unsigned value where char is signed. The
        // second value is the scan code, 0 for each key, so no extended keys such as F3 come from
        // here.
        key = {static_cast<uint8_t>(keys_[position_++]), 0};
        return true;
    }
    // Finds the next Ctrl-C not yet used and moves past it. With the keys Ctrl-C, n, Ctrl-C, y the
    // first call moves the position from 0 to 1, next_key gives n, the second call moves it from 2
    // to 3, and y answers the second question.
    bool take_break() override {
        // The Ctrl-C then stays in the string for next_key to give as byte 03h, so the break comes
        // at the question that reads it.
        if (!ahead_) return false;
        const size_t found = keys_.find('\x03', position_);
        if (found == std::string::npos) return false;
        // Keys typed before the Ctrl-C are dropped with it.
        position_ = found + 1;
        return true;
    }

  private:
    std::string keys_;
    bool ahead_;
    size_t position_ = 0;
};

// Small COM programs: EXIT3 ends with 3; CAT copies standard input to
// standard output; READ reads a key (DOS's break ends it at Ctrl-C).
const std::string exit3("\xB8\x03\x4C\xCD\x21", 5);
const std::string cat = [] {
    const unsigned char bytes[] = {0xB4, 0x3F, 0x31, 0xDB, 0xB9, 0x01, 0x00, 0xBA, 0x24, 0x01,
                                   0xCD, 0x21, 0x09, 0xC0, 0x74, 0x0F, 0xB4, 0x40, 0xBB, 0x01,
                                   0x00, 0xB9, 0x01, 0x00, 0xBA, 0x24, 0x01, 0xCD, 0x21, 0xEB,
                                   0xE1, 0xB8, 0x00, 0x4C, 0xCD, 0x21, 0x00};
    // The length must be given because the bytes hold zeros; built from the pointer alone, the
    // string would stop after the first six.
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}();
// The count has to equal the bytes written in the literal, nine here: a smaller one cuts the
// program short, a larger one takes in bytes that are not part of it.
const std::string read_key("\xB4\x08\xCD\x21\xB8\x05\x4C\xCD\x21", 9);
// Reads two keys: past the end of the input, which ends the whole run.
const std::string read_twice("\xB4\x08\xCD\x21\xB4\x08\xCD\x21\xB8\x05\x4C\xCD\x21", 13);

// The cases fill this by position, so a field added in the middle would shift the values of the
// cases written in the old order. Fields with a default can be left off from the end.
struct Case {
    // Becomes part of the test's name, so it must be unique within its suite and hold letters,
    // digits and underscores alone.
    const char* name;
    // Because the content "/" stands for a directory, a file holding just one slash cannot be
    // described.
    std::map<std::string, std::string> files;  // host names; "/" a directory
    std::string command;                       // after /C
    std::string keys;
    std::vector<std::string> screen;  // rows up to the last one written
    int return_code;
    // The files afterwards, as "NAME=content"; empty: not looked at.
    std::vector<std::string> after = {};
    // Replaces a variable of the same name in the machine's own environment or is added to it, so
    // a case gives just what differs.
    std::vector<std::pair<std::string, std::string>> environment = {};
    ProgramRun::End end = ProgramRun::End::normal;
    // False is for a Ctrl-C meant for a question: typed ahead, it could be taken at the check
    // between two batch lines, before the question is asked.
    bool keys_typed_ahead = true;
};

// GoogleTest finds this by the argument's type and prints the name in a failure, where it would
// otherwise dump the bytes of the struct.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

// Each test gets a new object and so an empty folder of its own. Within one test run() may be
// called again: the folder keeps its files, while the keys and the machine are replaced.
class BatchTest : public ::testing::TestWithParam<Case> {
  protected:
    // Lays out the files, then starts the command interpreter on a new machine with the case's
    // keys and variables. The expected values in the case are not looked at here; the caller
    // compares them with the result, screen_lines() and files_left().
    RunResult run(const Case& c) {
        for (const auto& [name, content] : c.files) {
            if (content == "/") {
                fs::create_directories(folder / name);
            } else {
                // The stream below does not make directories, so BIN/TOOL.BAT needs BIN first.
                fs::create_directories((folder / name).parent_path());
                // Binary mode keeps CR LF and 1Ah as written. The stream is a temporary, closed at
                // the end of this statement, so the bytes are in the file before the machine reads
                // it.
                std::ofstream(folder / name, std::ios::binary) << content;
            }
        }
        keys = std::make_unique<TypedKeys>(c.keys, c.keys_typed_ahead);
        platform::emulated::MachineConfig config;
        for (const auto& variable : c.environment) {
            // A second entry with the same name would leave it open which one counts, so an
            // existing value is overwritten. The names are compared with their exact case: PATH
            // replaces a PATH already there, while Path would be added beside it.
            auto same = std::find_if(config.environment.begin(), config.environment.end(),
                                     [&](const auto& v) { return v.first == variable.first; });
            if (same != config.environment.end()) {
                same->second = variable.second;
            } else {
                config.environment.push_back(variable);
            }
        }
        // The folder is the one drive set up here; the Z: that some cases use does not come from
        // this list.
        config.drives = {platform::host::host_drive('C', folder.string())};
        // The machine gets a plain pointer, so the fixture keeps the key source for as long as the
        // machine may read from it.
        config.keys = keys.get();
        config.programs = programs::standard_programs();
        config.keys_redirected = true;
        machine = std::make_unique<Machine>(config);
        // The tail is what follows the program's name on a DOS command line, which is why it
        // begins with a blank.
        return machine->run(programs::command_interpreter(), " /C " + c.command);
    }

    // Reads the machine left by run(), so run() must come first. Empty rows after the last text
    // are dropped, and those between are kept.
    std::vector<std::string> screen_lines() const {
        std::vector<std::string> lines;
        for (int row = 0; row < platform::emulated::Screen::rows; ++row) {
            std::string line = machine->screen().row_bytes(row);
            // For a row of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the
            // whole row is erased and becomes empty.
            line.erase(line.find_last_not_of(' ') + 1);
            lines.push_back(line);
        }
        while (!lines.empty() && lines.back().empty()) lines.pop_back();
        return lines;
    }

    // Every file below the folder as "PATH=content", directories as "PATH/".
    std::vector<std::string> files_left() const {
        std::vector<std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            const std::string name = entry.path().lexically_relative(folder).string();
            if (entry.is_directory()) {
                files.push_back(name + "/");
            } else {
                std::ifstream in(entry.path(), std::ios::binary);
                files.push_back(name + "=" + std::string(std::istreambuf_iterator<char>(in), {}));
            }
        }
        // The directory walk has no fixed order. Sorting whole strings puts SUB/ before
        // SUB/A.TXT=a, and the lists in the cases have to be written in this order.
        std::sort(files.begin(), files.end());
        return files;
    }

    testing_support::TemporaryFolder outside{"batch-outside"};
    // The mounted folder lies one level inside the temporary one, so a file written above the root
    // of C: would show up as a second entry beside it. It is made from `outside`, which must stay
    // declared before it.
    fs::path folder = [this] {
        fs::path inside = fs::canonical(outside.path()) / "c";
        fs::create_directory(inside);
        return inside;
    }();
    // Declared before the machine so that it is destroyed after it.
    std::unique_ptr<TypedKeys> keys;
    std::unique_ptr<Machine> machine;
};

TEST_P(BatchTest, ShowsWhatDosShowsAndLeavesItsFiles) {
    const Case& c = GetParam();
    const RunResult result = run(c);
    // The lines below dereference the result, so a run that gave none must stop the test here.
    ASSERT_TRUE(result);
    EXPECT_EQ(result->end, c.end);
    EXPECT_EQ(screen_lines(), c.screen);
    EXPECT_EQ(result->return_code, c.return_code);
    if (!c.after.empty()) {
        EXPECT_EQ(files_left(), c.after);
    }
    // Nothing is ever written beside the mounted folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(outside.path()), fs::directory_iterator()), 1);
}

// Five bytes of "echo " and 122 of the x's make 127, the length at which the case expects the line
// to be cut: 80 x's fill one row and 42 the next. The last line shows that the rest of the long
// line is passed over and not run as a new one.
const std::string long_line = "@echo off\r\necho " + std::string(10000, 'x') + "\r\necho next\r\n";

// In the first case `echo hi` is shown behind the prompt, then its output and a blank line; `@echo
// quiet` gives its output alone, and the label and the empty line show nothing. A missing label, a
// syntax error and endless calls end with code 1, an unknown command with 127. Where a file is cut
// at Ctrl-Z or a line at its limit, a further line stands after it to show what is still carried
// out.
INSTANTIATE_TEST_SUITE_P(
    Batch, BatchTest,
    ::testing::Values(
        Case{"EchoOnShowsEachLineBehindThePrompt",
             {{"RUN.BAT", "echo hi\r\n@echo quiet\r\n:label\r\n\r\nrem x\r\n"}},
             "run",
             "",
             {"C:\\>echo hi", "hi", "", "quiet", "", "C:\\>rem x"},
             0},
        Case{"ForOverWordsAndFiles",
             {{"RUN.BAT",
               "@echo off\r\nfor %%w in (a,b c) do echo w %%w\r\n"
               "for %%f in (*.txt sub\\*.txt) do echo f %%f\r\n"},
              {"A.TXT", ""},
              {"SUB/B.TXT", ""}},
             "run",
             "",
             {"w a", "w b", "w c", "f A.TXT", "f sub\\B.TXT"},
             0},
        Case{"ForAtThePromptWithRedirectionForEachRun",
             {},
             "for %f in (x y) do echo %f >> LIST.TXT",
             "",
             {},
             0,
             {"LIST.TXT=x \r\ny \r\n"}},
        Case{"ForWithCallComesBackForEachItem",
             {{"RUN.BAT", "@echo off\r\nfor %%a in (1 2) do call SUB.BAT %%a\r\necho after\r\n"},
              {"SUB.BAT", "@echo sub %1\r\n"}},
             "run",
             "",
             {"sub 1", "sub 2", "after"},
             0},
        Case{"ForCannotBeNested",
             {},
             "for %a in (1) do for %b in (2) do echo %b",
             "",
             {"FOR cannot be nested"},
             1},
        Case{"ForAndIfSyntaxErrors",
             {{"RUN.BAT",
               "@echo off\r\nfor %%a (1) do echo\r\nif a== echo\r\nif errorlevel x echo\r\n"}},
             "run",
             "",
             {"Syntax error", "Syntax error", "Syntax error"},
             1},
        Case{"LabelNotFoundEndsTheBatchFile",
             {{"RUN.BAT", "@echo off\r\ngoto nowhere\r\necho never\r\n"}},
             "run",
             "",
             {"Label not found"},
             1},
        Case{"LabelsCompareTheirFirstEightCharacters",
             {{"RUN.BAT",
               "@echo off\r\ngoto LONGLABEL9\r\necho never\r\n:longlabel1 x\r\necho found\r\n"}},
             "run",
             "",
             {"found"},
             0},
        Case{"LinesOfTenThousandBytesAreCut",
             {{"RUN.BAT", long_line}},
             "run",
             "",
             {std::string(80, 'x'), std::string(42, 'x'), "next"},
             0},
        Case{"ControlZEndsTheBatchFile",
             {{"RUN.BAT", "@echo shown\r\n\x1A@echo never\r\n"}},
             "run",
             "",
             {"shown"},
             0},
        Case{"CtrlCBetweenLinesEndsAGotoLoopOnYes",
             {{"RUN.BAT", "@echo off\r\n:top\r\ngoto top\r\n"}},
             "run",
             "\x03n\x03y",
             {"^C", "Terminate batch job (Y/N)? n", "^C", "Terminate batch job (Y/N)? y"},
             0},
        Case{"CtrlCThatEndsAProgramAsksToo",
             {{"RUN.BAT", "@echo off\r\nread\r\necho never\r\n"}, {"READ.COM", read_key}},
             "run",
             "\x03y",
             {"^C", "Terminate batch job (Y/N)? y"},
             0},
        Case{"PauseWaitsForAKey",
             {{"RUN.BAT", "@echo off\r\npause\r\necho after\r\n"}},
             "run",
             "x",
             {"Press any key to continue . . .", "after"},
             0},
        Case{"ExitEndsEveryBatchFile",
             {{"RUN.BAT", "@echo off\r\ncall SUB.BAT\r\necho never\r\n"},
              {"SUB.BAT", "@exit 7\r\n"}},
             "run",
             "",
             {},
             7},
        Case{"ABatchFileNamedByItsName",
             {{"RUN.BAT", "@echo run %0 %1\r\n"}, {"RUN.TXT", ""}},
             "run.bat one",
             "",
             {"run run.bat one"},
             0},
        Case{"ComComesBeforeBat",
             {{"PROG.BAT", "@echo the batch file\r\n"}, {"PROG.COM", exit3}},
             "prog",
             "",
             {},
             3},
        Case{"OtherExtensionsAreNoPrograms",
             {{"README.TXT", "text"}},
             "readme.txt",
             "",
             {"Bad command or file name"},
             127},
        Case{"ABatchFileAlongPath",
             {{"BIN/TOOL.BAT", "@echo tool %1\r\n"}},
             "tool x",
             "",
             {"tool x"},
             0,
             {},
             {{"PATH", "C:\\BIN"}}},
        Case{"ThousandNestedCallsComeBack",
             [] {
                 std::map<std::string, std::string> files;
                 // Makes B0 to B999, each calling the next: B0 calls B1 and B999 calls B1000, a
                 // thousand calls in all.
                 for (int i = 0; i < 1000; ++i)
                     files["B" + std::to_string(i) + ".BAT"] =
                         "@call B" + std::to_string(i + 1) + ".BAT\r\n";
                 files["B1000.BAT"] = "@echo bottom\r\n";
                 // Replaces the B0 from the loop, so it must come after it. This one turns echoing
                 // off and has a line after its call, which shows that control came back from the
                 // deepest call to the first file.
                 files["B0.BAT"] = "@echo off\r\ncall B1.BAT\r\necho back at the top\r\n";
                 return files;
             }(),
             "b0",
             "",
             {"bottom", "back at the top"},
             0},
        Case{"EndlessCallsEndWithDosMessage",
             {{"SELF.BAT", "@echo off\r\ncall self\r\n"}},
             "self",
             "",
             {"Insufficient memory"},
             1}),
    [](const ::testing::TestParamInfo<Case>& param_info) {
        return std::string(param_info.param.name);
    });

// A redirection is taken out of the command line and the rest stays as typed: `echo one> A.TXT`
// writes "one", while `echo x > ..\..\..\OUT.TXT` writes "x" and the blank before the sign, into
// the root of C:. A pipe ends with the code of its last program, 3 for `dir | exit3`. The pipe
// cases that list `after` name just the files they began with, so a temporary file left over would
// fail them, also when a break or the end of the keys cuts the line short.
INSTANTIATE_TEST_SUITE_P(
    Redirection, BatchTest,
    ::testing::Values(
        Case{"OutputToAFileAndAppended", {}, "echo one> A.TXT", "", {}, 0, {"A.TXT=one\r\n"}},
        Case{"InputFromAFileForAProgram",
             {{"CAT.COM", cat}, {"IN.TXT", "some text\r\n"}},
             "cat < IN.TXT",
             "",
             {"some text"},
             0},
        Case{"ToAFolderIsRefused", {{"SUB", "/"}}, "echo x > SUB", "", {"File creation error"}, 1},
        Case{"ToAMissingDirectoryIsRefused",
             {},
             "echo x > NODIR\\X.TXT",
             "",
             {"File creation error"},
             1},
        Case{"ToTheReadOnlyDriveIsRefused",
             {},
             "echo x > Z:\\X.TXT",
             "",
             {"File creation error"},
             1},
        Case{"AboveTheRootStaysOnTheDrive",
             {},
             "echo x > ..\\..\\..\\OUT.TXT",
             "",
             {},
             0,
             {"OUT.TXT=x \r\n"}},
        Case{"ToAPrinterThatIsNotThere",
             {},
             "echo x > PRN",
             "f",
             {"Not ready error writing device PRN", "Abort, Retry, Ignore, Fail?f"},
             1,
             {}},
        Case{"ToNulAndFromNul", {{"CAT.COM", cat}}, "cat < NUL > NUL", "", {}, 0},
        Case{"FromAMissingFile", {{"CAT.COM", cat}}, "cat < NO.TXT", "", {"File not found"}, 1},
        Case{"AnInternalCommandsOutputIntoAPipe",
             {{"CAT.COM", cat}},
             "ver | cat",
             "",
             {"", "QUORLIX emulated PC, DOS version 5.00"},
             0},
        Case{"APipeIntoAProgramThatDoesNotRead",
             {{"EXIT3.COM", exit3}, {"TMP", "/"}},
             "dir | exit3",
             "",
             {},
             3,
             {"EXIT3.COM=" + exit3, "TMP/"},
             {{"TEMP", "C:\\TMP"}}},
        // /C ends by the break as its program did.
        Case{"PipeFilesGoWhenCtrlCEndsTheLine",
             {{"READ.COM", read_key}, {"CAT.COM", cat}},
             "read | cat",
             "\x03",
             {"^C"},
             0,
             {"CAT.COM=" + cat, "READ.COM=" + read_key},
             {},
             ProgramRun::End::ctrl_c},
        Case{"PipeFilesGoWhenTheKeysRunOut",
             {{"READ.COM", read_twice}, {"CAT.COM", cat}},
             "read | cat",
             "",
             {},
             0,
             {"CAT.COM=" + cat, "READ.COM=" + read_twice},
             {},
             ProgramRun::End::out_of_input},
        Case{"EchoYesIntoDel",
             {{"A.TXT", "a"}, {"B.TXT", "b"}},
             "echo y| del *.*",
             "",
             {"All files in directory will be deleted!", "Are you sure (Y/N)?y"},
             0,
             {}}),
    [](const ::testing::TestParamInfo<Case>& param_info) {
        return std::string(param_info.param.name);
    });

// Joining files as text stops each at its Ctrl-Z and puts one at the end: "alpha", 1Ah, "cut" plus
// "beta" gives "alphabeta", 1Ah; with /b all bytes are kept. A copy that ends with 0 files gives
// code 1. COPY asks before it overwrites outside a batch file but not in one, where /-y brings the
// question back. Literals are split after \x1A when a letter from a to f follows, because the
// compiler would read that letter as more of the hex number.
INSTANTIATE_TEST_SUITE_P(
    InternalCommands, BatchTest,
    ::testing::Values(
        Case{"TypeStopsAtCtrlZ",
             {{"A.TXT",
               "alpha\r\n\x1A"
               "after"}},
             "type a.txt",
             "",
             {"alpha"},
             0},
        Case{"TypeOfNothing", {}, "type no.txt", "", {"File not found - no.txt"}, 1},
        Case{"TypeWithoutAName", {}, "type", "", {"Required parameter missing"}, 1},
        Case{"CopyToAFolder",
             {{"A.TXT", "a"}, {"SUB", "/"}},
             "copy a.txt sub",
             "",
             {"        1 file(s) copied"},
             0,
             {"A.TXT=a", "SUB/", "SUB/A.TXT=a"}},
        Case{"CopyMatchesNameEachOne",
             {{"A.TXT", "a"}, {"B.TXT", "b"}, {"SUB", "/"}},
             "copy *.txt sub",
             "",
             {"A.TXT", "B.TXT", "        2 file(s) copied"},
             0,
             {"A.TXT=a", "B.TXT=b", "SUB/", "SUB/A.TXT=a", "SUB/B.TXT=b"}},
        Case{"CopyToAPatternOfNames",
             {{"A.TXT", "a"}},
             "copy *.txt *.bak",
             "",
             {"A.TXT", "        1 file(s) copied"},
             0,
             {"A.BAK=a", "A.TXT=a"}},
        Case{"CopyOntoItselfIsRefused",
             {{"A.TXT", "a"}},
             "copy a.txt",
             "",
             {"File cannot be copied onto itself", "        0 file(s) copied"},
             1,
             {"A.TXT=a"}},
        Case{"CopyCombinesInTextMode",
             {{"A.TXT",
               "alpha\x1A"
               "cut"},
              {"B.TXT", "beta"}},
             "copy a.txt+b.txt c.txt",
             "",
             {"A.TXT", "B.TXT", "        1 file(s) copied"},
             0,
             {"A.TXT=alpha\x1A"
              "cut",
              "B.TXT=beta", "C.TXT=alphabeta\x1A"}},
        Case{"CopyCombinesInBinaryModeWithB",
             {{"A.TXT",
               "alpha\x1A"
               "cut"},
              {"B.TXT", "beta"}},
             "copy /b a.txt+b.txt c.txt",
             "",
             {"A.TXT", "B.TXT", "        1 file(s) copied"},
             0,
             {"A.TXT=alpha\x1A"
              "cut",
              "B.TXT=beta",
              "C.TXT=alpha\x1A"
              "cutbeta"}},
        Case{"CopyAsksBeforeOverwritingAtThePrompt",
             {{"A.TXT", "new"}, {"B.TXT", "old"}},
             "copy a.txt b.txt",
             "n",
             {"Overwrite C:\\B.TXT (Yes/No/All)?n", "        0 file(s) copied"},
             1,
             {"A.TXT=new", "B.TXT=old"}},
        Case{"CopyWithYOverwrites",
             {{"A.TXT", "new"}, {"B.TXT", "old"}},
             "copy a.txt b.txt /y",
             "",
             {"        1 file(s) copied"},
             0,
             {"A.TXT=new", "B.TXT=new"}},
        Case{"CopyInABatchFileOverwritesUnlessMinusY",
             {{"RUN.BAT", "@echo off\r\ncopy a.txt b.txt\r\ncopy a.txt c.txt /-y\r\n"},
              {"A.TXT", "new"},
              {"B.TXT", "old"},
              {"C.TXT", "old"}},
             "run",
             "y",
             {"        1 file(s) copied", "Overwrite C:\\C.TXT (Yes/No/All)?y",
              "        1 file(s) copied"},
             0,
             {"A.TXT=new", "B.TXT=new", "C.TXT=new",
              "RUN.BAT=@echo off\r\ncopy a.txt b.txt\r\ncopy a.txt c.txt /-y\r\n"}},
        Case{"CopyFromTheConsoleUpToCtrlZ",
             {},
             "copy con new.txt",
             "typed\r\nlines\r\n\x1A\r\nnot kept\r\n",
             {"typed", "lines", "^Z", "        1 file(s) copied"},
             0,
             {"NEW.TXT=typed\r\nlines\r\n"}},
        Case{"CopyFromTheConsoleCancelledByCtrlC",
             {{"KEEP.TXT", "k"}},
             "copy con new.txt",
             "typed\r\x03",
             {"typed", "^C", "        0 file(s) copied"},
             1,
             {"KEEP.TXT=k"}},
        Case{"CopyToTheConsole",
             {{"A.TXT", "shown\r\n"}},
             "copy a.txt con",
             "",
             {"shown", "        1 file(s) copied"},
             0},
        Case{"CopyOfNothing",
             {},
             "copy no.txt x.txt",
             "",
             {"File not found - no.txt", "        0 file(s) copied"},
             1},
        Case{"MdRdAndTheirMessages",
             {{"RUN.BAT",
               "@echo off\r\n@md sub\r\n@md sub\r\n@md sub\\deep\r\n@rd sub\r\n@rd "
               "sub\\deep\r\n@rd sub\r\n"}},
             "run",
             "",
             {"Unable to create directory", "Invalid path, not directory,",
              "or directory not empty"},
             0,
             {"RUN.BAT=@echo off\r\n@md sub\r\n@md sub\r\n@md sub\\deep\r\n@rd sub\r\n@rd "
              "sub\\deep\r\n@rd "
              "sub\r\n"}},
        Case{"CdForms",
             {{"RUN.BAT",
               "@echo off\r\n@cd sub\\deep\r\n@cd\r\n@cd..\r\n@cd c:\r\n@cd\\\r\n@cd\r\n@cd "
               "nowhere\r\n"},
              {"SUB/DEEP", "/"}},
             "run",
             "",
             {"C:\\SUB\\DEEP", "C:\\SUB", "C:\\", "Invalid directory"},
             1},
        Case{"SetPathAndPrompt",
             {{"RUN.BAT",
               "@echo off\r\n@set X=1\r\n@set x\r\n@set\r\n@path ;\r\n@path\r\n@path "
               "c:\\bin;z:\\\r\n"
               "@path\r\n@prompt [$p]$g\r\n@set prompt\r\n@set prompt=\r\n"}},
             "run",
             "",
             {"Syntax error", "COMSPEC=Z:\\COMMAND.COM", "PATH=Z:\\", "X=1", "No Path",
              "PATH=C:\\BIN;Z:\\", "Syntax error"},
             0},
        Case{"ThePromptsCodesBeforeEachEchoedLine",
             {{"RUN.BAT", "@prompt $n$g$q$$$l$b$_x$h.\r\n@echo on\r\nrem shown\r\n"}},
             "run",
             "",
             {"", "", "C>=$<|", ".rem shown"},
             0},
        Case{"VolVerifyBreakTruename",
             {{"RUN.BAT",
               "@echo off\r\n@vol\r\n@verify\r\n@verify on\r\n@verify\r\n@break\r\n@break maybe\r\n"
               "@truename sub\\..\\a.txt\r\n@truename q:x\r\n"}},
             "run",
             "",
             {"", " Volume in drive C has no label", "VERIFY is off", "VERIFY is on",
              "BREAK is off", "Must specify ON or OFF", "C:\\A.TXT", "Invalid drive specification"},
             1},
        Case{"TruenameOfADirectoryIsItsOwnPath",
             {{"SUB/DEEP", "/"},
              {"RUN.BAT",
               "@echo off\r\ntruename\r\ncd sub\r\ntruename\r\ntruename .\r\ntruename ..\r\n"
               "truename deep\\.\r\ntruename c:.\r\n"}},
             "run",
             "",
             {"C:\\", "C:\\SUB", "C:\\SUB", "C:\\", "C:\\SUB\\DEEP", "C:\\SUB"},
             0},
        Case{"DirSInTheCurrentSubdirectory",
             {{"SUB/A.TXT", "a"},
              {"SUB/DEEP/B.TXT", "b"},
              {"C.TXT", "c"},
              {"RUN.BAT", "@echo off\r\ncd sub\r\ndir /s /b\r\ndir c: /s /b\r\n"}},
             "run",
             "",
             {"C:\\SUB\\A.TXT", "C:\\SUB\\DEEP", "C:\\SUB\\DEEP\\B.TXT", "C:\\SUB\\A.TXT",
              "C:\\SUB\\DEEP", "C:\\SUB\\DEEP\\B.TXT"},
             0},
        Case{"DateAndTimeAreNotSet",
             {},
             "date 01-01-99",
             "1-1-99\r\r",
             {"Invalid date", "Enter new date (mm-dd-yy): 1-1-99", "Invalid date",
              "Enter new date (mm-dd-yy):"},
             0},
        // Ctrl-C typed at the question ends DATE or TIME; in a batch file it
        // asks whether the batch job ends, and on N the next line is carried out.
        Case{"CtrlCAtDatesQuestionInABatchFileAsks",
             {{"RUN.BAT", "@echo off\r\ndate 01-01-99\r\necho never\r\n"}},
             "run",
             "\x03y",
             {"Invalid date", "Enter new date (mm-dd-yy): ^C", "Terminate batch job (Y/N)? y"},
             0,
             {},
             {},
             ProgramRun::End::normal,
             false},
        Case{"CtrlCAtTimesQuestionInABatchFileGoesOnAtNo",
             {{"RUN.BAT", "@echo off\r\ntime 25:00\r\necho next\r\n"}},
             "run",
             "x\x03n",
             {"Invalid time", "Enter new time: x^C", "Terminate batch job (Y/N)? n", "next"},
             0,
             {},
             {},
             ProgramRun::End::normal,
             false},
        Case{"CtrlCAtDatesQuestionOutsideABatchFileEndsDate",
             {},
             "date 01-01-99",
             "\x03",
             {"Invalid date", "Enter new date (mm-dd-yy): ^C"},
             0,
             {},
             {},
             ProgramRun::End::normal,
             false},
        Case{"DelAsksForEachFileWithP",
             {{"A.TXT", "a"}, {"B.TXT", "b"}},
             "del *.txt /p",
             "yn",
             {"C:\\A.TXT,    Delete (Y/N)?y", "C:\\B.TXT,    Delete (Y/N)?n"},
             0,
             {"B.TXT=b"}},
        Case{"RenIntoAnotherDirectoryIsRefused",
             {{"A.TXT", "a"}, {"SUB", "/"}},
             "ren a.txt sub\\b.txt",
             "",
             {"Invalid parameter"},
             1,
             {"A.TXT=a", "SUB/"}},
        Case{"RenOntoADirectoryNameIsRefused",
             {{"A.TXT", "a"}, {"SUB", "/"}},
             "ren a.txt sub",
             "",
             {"Duplicate file name or file not found"},
             1,
             {"A.TXT=a", "SUB/"}},
        Case{"RenInASubdirectoryStaysThere",
             {{"SUB/A.TXT", "a"}},
             "ren sub\\a.txt b.txt",
             "",
             {},
             0,
             {"SUB/", "SUB/B.TXT=a"}},
        Case{"EchoForms",
             {{"RUN.BAT", "@echo.\r\n@echo.text\r\n@echo\r\n@echo off\r\necho\r\necho.\r\n"}},
             "run",
             "",
             // While ECHO is on, a blank line follows each line.
             {"", "", "text", "", "ECHO is on", "", "ECHO is off"},
             0}),
    [](const ::testing::TestParamInfo<Case>& param_info) {
        return std::string(param_info.param.name);
    });

// Both ends are included: 1 and 3 give three lines, each ended by CR LF. With `from` above `to`
// the text is empty.
std::string numbered_lines(int from, int to) {
    std::string text;
    for (int i = from; i <= to; ++i) text += std::to_string(i) + "\r\n";
    return text;
}

INSTANTIATE_TEST_SUITE_P(
    More, BatchTest,
    ::testing::Values(
        Case{"PausesAfterEachScreenForAKey",
             {{"NUM.TXT", numbered_lines(1, 30)}},
             "more < num.txt > out.txt",
             "x",
             {},
             0,
             {"NUM.TXT=" + numbered_lines(1, 30),
              "OUT.TXT=" + numbered_lines(1, 24) + "-- More --\r\n" + numbered_lines(25, 30)}},
        Case{"ShowsTheFileNamed",
             {{"NUM.TXT", numbered_lines(1, 3)}},
             "more num.txt",
             "",
             {"1", "2", "3"},
             0},
        Case{"CtrlCAtThePauseEndsIt",
             {{"NUM.TXT", numbered_lines(1, 30)}},
             "type num.txt | more > out.txt",
             "\x03",
             {},
             0,
             {"NUM.TXT=" + numbered_lines(1, 30),
              "OUT.TXT=" + numbered_lines(1, 24) + "-- More --^C\r\n"}},
        Case{"AWrappedLineTakesTwoRows",
             {{"IN.TXT", std::string(100, 'w') + "\r\n" + numbered_lines(1, 30)}},
             "more < in.txt > out.txt",
             "x",
             {},
             0,
             {"IN.TXT=" + std::string(100, 'w') + "\r\n" + numbered_lines(1, 30),
              "OUT.TXT=" + std::string(100, 'w') + "\r\n" + numbered_lines(1, 22) +
                  "-- More --\r\n" + numbered_lines(23, 30)}},
        Case{"OfAFileThatIsNotThere", {}, "more no.txt", "", {"File not found - no.txt"}, 1}),
    [](const ::testing::TestParamInfo<Case>& param_info) {
        return std::string(param_info.param.name);
    });

// DIR's switches, on files of known sizes and dates.
class DirTest : public BatchTest {};

// Runs many commands on one folder through the fixture's run(), so the files are laid down once
// and the commands must not change them.
TEST_F(DirTest, SwitchesPickSortAndShapeTheListing) {
    struct DirCase {
        const char* command;
        std::vector<std::string> screen;
    };
    // REM shows nothing and changes nothing; the run is there for its files. The lengths of the
    // three in the root all differ, so that sorting by size has one result.
    run(Case{"",
             {{"B.TXT", "bb"}, {"A.DAT", "aaa"}, {"C.TXT", "c"}, {"SUB/D.TXT", "dddd"}},
             "rem",
             "",
             {},
             0});
    // By size C.TXT (1 byte), B.TXT (2) and A.DAT (3) follow one another, and by extension DAT
    // comes before TXT. In the sorted listings SUB stands first, even with /o-n where the names
    // run backwards; without /o it takes its place among the names.
    const DirCase cases[] = {
        {"dir /b", {"A.DAT", "B.TXT", "C.TXT", "SUB"}},
        {"dir /b /l *.txt", {"b.txt", "c.txt"}},
        {"dir /b /s", {"C:\\A.DAT", "C:\\B.TXT", "C:\\C.TXT", "C:\\SUB", "C:\\SUB\\D.TXT"}},
        {"dir /b /o-n", {"SUB", "C.TXT", "B.TXT", "A.DAT"}},
        {"dir /b /os", {"SUB", "C.TXT", "B.TXT", "A.DAT"}},
        {"dir /b /oe", {"SUB", "A.DAT", "B.TXT", "C.TXT"}},
        {"dir /b /ogn", {"SUB", "A.DAT", "B.TXT", "C.TXT"}},
        {"dir /b /ad", {"SUB"}},
        {"dir /b /a-d", {"A.DAT", "B.TXT", "C.TXT"}},
        {"dir /b /x", {"Invalid switch - /x"}},
        {"dir /b /o:q", {"Invalid switch - /o:q"}},
        {"dir /b *.none", {"File not found"}},
    };
    for (const DirCase& c : cases) {
        SCOPED_TRACE(c.command);
        // The empty file list leaves the folder as it is. The 0 at the end is there to fill the
        // field and is not compared, so the cases with an error message need no code of their own.
        const RunResult result = run(Case{"", {}, c.command, "", {}, 0});
        ASSERT_TRUE(result);
        EXPECT_EQ(screen_lines(), c.screen);
    }
    // /S: each directory with its counts, then the totals.
    run(Case{"", {}, "dir *.txt /s", "", {}, 0});
    const std::vector<std::string> lines = screen_lines();
    // Keeps the heading, count and total lines, and leaves out the entries with their dates and
    // the free space, which differ from run to run.
    std::vector<std::string> shapes;
    for (const std::string& line : lines) {
        if (line.find("Directory of") != std::string::npos ||
            line.find("file(s)") != std::string::npos || line.find("Total") != std::string::npos)
            shapes.push_back(line);
    }
    // B.TXT and C.TXT give 2 files and 3 bytes in the root, D.TXT gives 1 file and 4 bytes in SUB,
    // and the totals are the sums, 3 and 7. A.DAT does not match the pattern.
    EXPECT_EQ(shapes, (std::vector<std::string>{
                          " Directory of C:\\", "        2 file(s)              3 bytes",
                          " Directory of C:\\SUB", "        1 file(s)              4 bytes",
                          "Total files listed:", "        3 file(s)              7 bytes"}));
}

}  // namespace
}  // namespace command
