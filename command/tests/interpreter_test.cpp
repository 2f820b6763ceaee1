#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/time.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/emulated/machine.hpp"
#include "platform/host/host_folder.hpp"
#include "platform/testing/host_files.hpp"
#include "programs/programs.hpp"

namespace command {
namespace {

namespace fs = std::filesystem;
using platform::emulated::Key;
using platform::emulated::Machine;
using platform::emulated::RunResult;

class StringKeys final : public platform::emulated::KeySource {
  public:
    explicit StringKeys(std::string keys) : keys_(std::move(keys)) {}
    bool next_key(Key& key) override {
        if (position_ == keys_.size()) return false;
        key = {static_cast<uint8_t>(keys_[position_++]), 0};
        return true;
    }

  private:
    std::string keys_;
    size_t position_ = 0;
};

class InterpreterTest : public ::testing::Test {
  protected:
    // Runs COMMAND.COM as the first program with `tail` and typed `keys`.
    RunResult run(const std::string& tail, const std::string& keys = "") {
        keys_ = std::make_unique<StringKeys>(keys);
        platform::emulated::MachineConfig config;
        config.drives = {platform::host::host_drive('C', folder.string())};
        config.keys = keys_.get();
        config.keep_trace = true;
        config.programs = programs::standard_programs();
        machine = std::make_unique<Machine>(config);
        return machine->run(programs::command_interpreter(), tail);
    }

    // The screen's rows up to the last one written, trailing blanks cut.
    std::vector<std::string> screen_lines() const {
        std::vector<std::string> lines;
        for (int row = 0; row < platform::emulated::Screen::rows; ++row) {
            std::string line = machine->screen().row_bytes(row);
            line.erase(line.find_last_not_of(' ') + 1);
            lines.push_back(line);
        }
        while (!lines.empty() && lines.back().empty()) lines.pop_back();
        return lines;
    }

    // A file of `size` bytes, last written on 12 May 2024 at 15:07.
    void make_file(const fs::path& name, size_t size) {
        std::ofstream(folder / name) << std::string(size, 'x');
        struct tm when {};
        when.tm_year = 124;
        when.tm_mon = 4;
        when.tm_mday = 12;
        when.tm_hour = 15;
        when.tm_min = 7;
        when.tm_isdst = -1;
        const struct timeval times[2] = {{mktime(&when), 0}, {mktime(&when), 0}};
        utimes((folder / name).c_str(), times);
    }

    testing_support::TemporaryFolder temporary{"interpreter"};
    fs::path folder = fs::canonical(temporary.path());
    std::unique_ptr<StringKeys> keys_;
    std::unique_ptr<Machine> machine;
};

TEST_F(InterpreterTest, WideListingOfAFolder) {
    make_file("readme.txt", 4);
    make_file("vortalin.095", 1234);
    make_file("big.dat", 1234567);
    fs::create_directory(folder / "subdir");
    for (const char* name : {"a.txt", "b.txt", "c"}) make_file(name, 0);
    const RunResult result = run(" /C dir/w");
    EXPECT_EQ(result.return_code, 0);
    const std::vector<std::string> lines = screen_lines();
    ASSERT_GE(lines.size(), 8u) << testing::PrintToString(lines);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], " Volume in drive C has no label");
    EXPECT_EQ(lines[2], " Directory of C:\\");
    EXPECT_EQ(lines[3], "");
    // Five to a line, each in 16 columns; directories in brackets.
    std::string entries = lines[4] + lines[5];
    for (const char* name :
         {"README.TXT", "VORTALIN.095", "BIG.DAT", "[SUBDIR]", "A.TXT", "B.TXT", "C"}) {
        const size_t at = (lines[4] + std::string(80 - lines[4].size(), ' ') + lines[5]).find(name);
        EXPECT_NE(at, std::string::npos) << name;
        EXPECT_EQ(at % 80 % 16, 0u) << name;
    }
    EXPECT_EQ(lines[4].size() > 64, true) << lines[4];
    EXPECT_EQ(lines[6], "        7 file(s)      1,235,805 bytes");
    EXPECT_EQ(lines[7].substr(lines[7].size() - 11), " bytes free");
    EXPECT_EQ(lines[7].find_first_not_of(' ') < 32, true);
}

TEST_F(InterpreterTest, LongListingShowsSizeDateAndTime) {
    make_file("vortalin.095", 1234);
    fs::create_directory(folder / "subdir");
    make_file("subdir/inner.txt", 5);
    run(" /C dir subdir");
    const std::vector<std::string> lines = screen_lines();
    ASSERT_GE(lines.size(), 9u) << testing::PrintToString(lines);
    EXPECT_EQ(lines[2], " Directory of C:\\SUBDIR");
    EXPECT_EQ(lines[4].substr(0, 18), ".            <DIR>");
    EXPECT_EQ(lines[5].substr(0, 18), "..           <DIR>");
    EXPECT_EQ(lines[6], "INNER    TXT             5 05-12-24   3:07p");
    EXPECT_EQ(lines[7], "        3 file(s)              5 bytes");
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
    EXPECT_TRUE(fs::is_empty(folder / "old"));
    EXPECT_TRUE(fs::exists(folder / "old"));
}

TEST_F(InterpreterTest, RenRenamesAfterTheTargetPattern) {
    make_file("vortalin.095", 3);
    make_file("notes.txt", 1);
    make_file("list.txt", 1);
    run(" /C ren vortalin.095 vortalin.exe");
    EXPECT_TRUE(fs::exists(folder / "VORTALIN.EXE") || fs::exists(folder / "vortalin.exe"));
    EXPECT_FALSE(fs::exists(folder / "vortalin.095"));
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

// "File not found" comes from the same search that the deletes and renames
// then walk: the folder is read once.
TEST_F(InterpreterTest, DelAndRenSearchTheFolderOnce) {
    struct Case {
        const char* tail;
        std::vector<std::string> left;  // host names after the command
    };
    const Case cases[] = {{" /C ren *.tmp *.bak", {"A.BAK", "B.BAK", "C.BAK"}},
                          {" /C del *.bak", {}}};
    for (const char* name : {"a.tmp", "b.tmp", "c.tmp"}) make_file(name, 1);
    for (const Case& c : cases) {
        run(c.tail);
        int searches = 0;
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

TEST_F(InterpreterTest, MessagesOfInternalCommands) {
    fs::create_directory(folder / "sub");
    struct Case {
        const char* tail;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {" /C nosuch", {"Bad command or file name"}},
        {" /C echo hello  world", {"hello  world"}},
        {" /C echo", {"ECHO is on"}},
        {" /C cd", {"C:\\"}},
        {" /C cd nowhere", {"Invalid directory"}},
        {" /C q:", {"Invalid drive"}},
        {" /C del", {"Required parameter missing"}},
        {" /C ren a.txt", {"Required parameter missing"}},
        {" /C del missing.txt", {"File not found"}},
        {" /C dir /x", {"Invalid switch - /x"}},
        {" /C ver", {"", "QUORLIX emulated PC, DOS version 5.00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tail);
        run(c.tail);
        EXPECT_EQ(screen_lines(), c.lines);
    }
}

TEST_F(InterpreterTest, PromptRunsCommandsUntilExit) {
    fs::create_directory(folder / "sub");
    make_file("sub/x.txt", 1);
    const RunResult result = run("", "cd sub\rech\bho hi\rcd\rexit\r");
    EXPECT_EQ(result.end, RunResult::End::normal);
    EXPECT_EQ(screen_lines(),
              (std::vector<std::string>{"", "C:\\>cd sub", "", "C:\\SUB>echo hi", "hi", "",
                                        "C:\\SUB>cd", "C:\\SUB", "", "C:\\SUB>exit"}));
}

TEST_F(InterpreterTest, ClsClearsTheScreen) {
    run("", "echo one\rcls\rexit\r");
    EXPECT_EQ(screen_lines(), (std::vector<std::string>{"", "C:\\>exit"}));
}

}  // namespace
}  // namespace command
