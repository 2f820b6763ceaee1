// The ZIP reader on archives that Info-ZIP's zip makes from real files, with
// its options, and on archives damaged on purpose.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "memory_streams.hpp"
#include "platform/testing/host_files.hpp"

namespace {

using archive::Result;
using archive_testing::StringFile;
using archive_testing::StringSink;
using testing_support::read_file;
using testing_support::TemporaryFolder;
using testing_support::write_file;

std::string random_text(size_t size, uint32_t seed) {
    std::mt19937 generator(seed);
    std::string text;
    while (text.size() < size) {
        text += "line " + std::to_string(generator() % 1000) + " of the package\r\n";
        if (generator() % 5 == 0) text += static_cast<char>(generator());
    }
    text.resize(size);
    return text;
}

// Runs a shell command in `folder`; fails the test when it fails.
void run_in(const std::filesystem::path& folder, const std::string& command) {
    const std::string line = "cd '" + folder.string() + "' && " + command + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(line.c_str()), 0) << line;
}

struct Member {
    archive::ZipEntry entry;
    Result result;
    std::string data;
};

// Every entry of `bytes`, each extracted.
std::vector<Member> read_all(const std::string& bytes) {
    StringFile file(bytes);
    archive::ZipArchive zip{};
    EXPECT_EQ(archive::open_archive(zip, file), Result::ok);
    auto state = std::make_unique<archive::InflateState>();
    std::vector<Member> members;
    while (zip.entries_left != 0) {
        Member member{};
        const Result listed = archive::next_entry(zip, member.entry);
        EXPECT_EQ(listed, Result::ok) << member.entry.name;
        StringSink sink;
        member.result = archive::extract(zip, member.entry, *state, sink);
        member.data = sink.text;
        members.push_back(member);
    }
    return members;
}

class InfoZip : public testing::Test {
  protected:
    void SetUp() override {
        files_ = {{"README.TXT", random_text(3000, 1)},
                  {"EMPTY.DAT", ""},
                  {"BIG.BIN", random_text(200000, 2)},
                  {"SUB/INNER.TXT", random_text(40000, 3)}};
        std::filesystem::create_directory(folder_.path() / "SUB");
        for (const auto& [name, data] : files_) write_file(folder_.path() / name, data);
    }

    // Zips the files with `options` and checks every member read back.
    void check_zip(const std::string& options) {
        run_in(folder_.path(), "zip -q " + options + " OUT.ZIP README.TXT EMPTY.DAT BIG.BIN SUB");
        const std::vector<Member> members = read_all(read_file(folder_.path() / "OUT.ZIP"));
        std::map<std::string, std::string> found;
        for (const Member& member : members) {
            EXPECT_EQ(member.result, Result::ok) << member.entry.name;
            if (!member.entry.is_directory) found[member.entry.name] = member.data;
        }
        EXPECT_TRUE(found == files_) << options;
        std::filesystem::remove(folder_.path() / "OUT.ZIP");
    }

    TemporaryFolder folder_;
    std::map<std::string, std::string> files_;
};

TEST_F(InfoZip, EveryCompressionLevel) {
    for (const char* option : {"-r -0", "-r -1", "-r -2", "-r -3", "-r -4", "-r -5", "-r -6",
                               "-r -7", "-r -8", "-r -9"}) {
        check_zip(option);
    }
}

}  // namespace
