// SPDX-License-Identifier: GPL-2.0-or-later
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
    const std::string line = "cd '" + folder.string() + "' && { " + command + "; } >/dev/null 2>&1";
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

TEST_F(InfoZip, DirectoriesAndEmptyFiles) {
    run_in(folder_.path(), "zip -q -r OUT.ZIP EMPTY.DAT SUB");
    const std::vector<Member> members = read_all(read_file(folder_.path() / "OUT.ZIP"));
    ASSERT_EQ(members.size(), 3u);
    EXPECT_STREQ(members[0].entry.dos_path, "EMPTY.DAT");
    EXPECT_FALSE(members[0].entry.is_directory);
    EXPECT_EQ(members[0].entry.uncompressed_size, 0u);
    EXPECT_STREQ(members[1].entry.dos_path, "SUB");
    EXPECT_TRUE(members[1].entry.is_directory);
    EXPECT_STREQ(members[2].entry.dos_path, "SUB\\INNER.TXT");
    for (const Member& member : members) EXPECT_EQ(member.result, Result::ok) << member.entry.name;
    EXPECT_TRUE(members[2].data == files_["SUB/INNER.TXT"]);
}

// zip writes a member read from standard input with a data descriptor when
// it cannot seek back in its own output.
TEST_F(InfoZip, MemberFromStandardInputWithDataDescriptor) {
    run_in(folder_.path(), "zip -q - - < BIG.BIN | cat > OUT.ZIP");
    const std::vector<Member> members = read_all(read_file(folder_.path() / "OUT.ZIP"));
    ASSERT_EQ(members.size(), 1u);
    EXPECT_STREQ(members[0].entry.name, "-");
    EXPECT_NE(members[0].entry.flags & 0x0008, 0) << "no data descriptor";
    EXPECT_EQ(members[0].result, Result::ok);
    EXPECT_TRUE(members[0].data == files_["BIG.BIN"]);
}

// Written to a file, a member from standard input gets ZIP64 records: a
// ZIP64 end record and locator behind the directory and, in its local
// header, sizes of all ones with the real ones in a ZIP64 extra field. The
// same with a program in front whose bytes the offsets leave out.
TEST_F(InfoZip, MemberFromStandardInputIntoAFileWithZip64Records) {
    run_in(folder_.path(), "zip -q STREAM.ZIP - < BIG.BIN");
    write_file(folder_.path() / "SFX.EXE", "MZ" + random_text(3000, 5));
    run_in(folder_.path(), "cat SFX.EXE STREAM.ZIP > PREFIXED.ZIP");
    for (const char* name : {"STREAM.ZIP", "PREFIXED.ZIP"}) {
        const std::string bytes = read_file(folder_.path() / name);
        ASSERT_NE(bytes.find("PK\x06\x06"), std::string::npos) << name << ": no ZIP64 end record";
        const std::vector<Member> members = read_all(bytes);
        ASSERT_EQ(members.size(), 1u) << name;
        EXPECT_EQ(members[0].result, Result::ok) << name;
        EXPECT_TRUE(members[0].data == files_["BIG.BIN"]) << name;
    }
}

// With -fz every member has ZIP64 extra fields: sizes of all ones in the
// entries, the values in the extra field. One that needs more than 32 bits
// is refused by name, as too large.
TEST_F(InfoZip, ForcedZip64ExtraFields) {
    check_zip("-r -fz");
    run_in(folder_.path(), "zip -q -fz OUT.ZIP README.TXT");
    std::string bytes = read_file(folder_.path() / "OUT.ZIP");
    const size_t entry = bytes.find("PK\x01\x02");
    const size_t record = bytes.find(std::string("\x01\x00", 2), entry + 46 + 10);
    ASSERT_NE(record, std::string::npos) << "no ZIP64 extra field in the entry";
    bytes[record + 4 + 4] = 1;  // the high half of the first value
    StringFile file(bytes);
    archive::ZipArchive zip{};
    ASSERT_EQ(archive::open_archive(zip, file), Result::ok);
    archive::ZipEntry member{};
    EXPECT_EQ(archive::next_entry(zip, member), Result::too_large);
    EXPECT_STREQ(member.name, "README.TXT");
}

// A program in front of the archive: as it stands (offsets from the start
// of the archive) and after zip -A (offsets from the start of the file).
TEST_F(InfoZip, ProgramInFrontWithAndWithoutAdjustedOffsets) {
    run_in(folder_.path(), "zip -q -r PLAIN.ZIP README.TXT BIG.BIN SUB");
    write_file(folder_.path() / "SFX.EXE", "MZ" + random_text(5000, 9));
    run_in(folder_.path(), "cat SFX.EXE PLAIN.ZIP > PREFIXED.ZIP && cp PREFIXED.ZIP ADJUSTED.ZIP");
    run_in(folder_.path(), "zip -q -A ADJUSTED.ZIP && unzip -tq ADJUSTED.ZIP");
    for (const char* name : {"PREFIXED.ZIP", "ADJUSTED.ZIP"}) {
        const std::string bytes = read_file(folder_.path() / name);
        StringFile file(bytes);
        archive::ZipArchive zip{};
        ASSERT_EQ(archive::open_archive(zip, file), Result::ok) << name;
        EXPECT_EQ(zip.base, std::string(name) == "ADJUSTED.ZIP" ? 0u : 5002u) << name;
        const std::vector<Member> members = read_all(bytes);
        ASSERT_EQ(members.size(), 4u) << name;
        for (const Member& member : members) {
            EXPECT_EQ(member.result, Result::ok) << name << " " << member.entry.name;
            if (!member.entry.is_directory) {
                EXPECT_TRUE(member.data == files_[member.entry.name]) << member.entry.name;
            }
        }
    }
}

TEST_F(InfoZip, ArchiveComment) {
    run_in(folder_.path(),
           "zip -q OUT.ZIP README.TXT && head -c 3000 BIG.BIN | tr -d '\\000' | zip -q -z OUT.ZIP");
    const std::vector<Member> members = read_all(read_file(folder_.path() / "OUT.ZIP"));
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(members[0].result, Result::ok);
    EXPECT_TRUE(members[0].data == files_["README.TXT"]);
}

// The date and time as zip stored them from the file's modification time.
TEST_F(InfoZip, DateAndTimeInDosForm) {
    run_in(folder_.path(), "TZ=UTC touch -d '2026-03-04 05:06:08' README.TXT");
    run_in(folder_.path(), "TZ=UTC zip -q OUT.ZIP README.TXT");
    const std::vector<Member> members = read_all(read_file(folder_.path() / "OUT.ZIP"));
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(members[0].entry.dos_date, (2026 - 1980) << 9 | 3 << 5 | 4);
    EXPECT_EQ(members[0].entry.dos_time, 5 << 11 | 6 << 5 | 8 / 2);
}

}  // namespace
