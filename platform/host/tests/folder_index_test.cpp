// SPDX-License-Identifier: GPL-2.0-or-later
// The drive's lookups of names spelt neither in upper nor in lower case, and
// of names that are not there: what another program changed between two
// lookups shows at once, and a folder is not read once per name.
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "host_folder_fixture.hpp"

namespace platform::host {
namespace {

using testing::DriveFixture;
using testing::without_call;
using testing::write_file;
namespace fs = std::filesystem;

// Runs `change` in a child process, as another program would make it.
void by_another_program(const std::function<void()>& change) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        change();
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// What the drive gives for `path`: the file's bytes, or the DOS error.
std::string opened(DriveFixture& f, const std::string& path) {
    auto file = f.drives.open_file(path.c_str(), emulated::file_access::read);
    if (!file) return "error " + std::to_string(file.error());
    uint8_t bytes[64];
    const auto got = (*file)->read(bytes, sizeof bytes);
    if (!got) return "unreadable";
    return std::string(reinterpret_cast<const char*>(bytes), *got);
}

struct Step {
    const char* what;
    std::function<void(const fs::path& folder)> change;  // by another program
    const char* expected;                                // what NEW.TXT opens as
};

// The steps between lookups of NEW.TXT in `folder`, with what each must show.
std::vector<Step> steps() {
    return {
        {"nothing there yet", [](const fs::path&) {}, "error 2"},
        {"a mixed-case name made",
         [](const fs::path& folder) { write_file(folder / "New.Txt", "mixed"); }, "mixed"},
        // 'N' sorts before 'n': the first spelling in byte order stays.
        {"a case twin made", [](const fs::path& folder) { write_file(folder / "nEW.tXT", "twin"); },
         "mixed"},
        {"the first spelling renamed to no DOS name",
         [](const fs::path& folder) { fs::rename(folder / "New.Txt", folder / "New Txt"); },
         "twin"},
        {"a spelling renamed in from no DOS name",
         [](const fs::path& folder) { fs::rename(folder / "New Txt", folder / "NEw.txt"); },
         "mixed"},
        {"that one replaced by a symbolic link",
         [](const fs::path& folder) {
             fs::remove(folder / "NEw.txt");
             fs::create_symlink("nEW.tXT", folder / "NEw.txt");
         },
         "twin"},
        {"the last file deleted", [](const fs::path& folder) { fs::remove(folder / "nEW.tXT"); },
         "error 2"},
        {"the lower-case spelling made",
         [](const fs::path& folder) { write_file(folder / "new.txt", "lower"); }, "lower"},
        {"the lower-case spelling gone, a mixed one made",
         [](const fs::path& folder) {
             fs::remove(folder / "new.txt");
             write_file(folder / "nEw.TxT", "again");
         },
         "again"},
    };
}

// Every step in turn, in the drive's root and in a subdirectory whose own
// host name is mixed-case; "" when each showed what it should, else what
// went wrong. `renamed`: a rename in the folder first, which makes the
// drive keep the folder's names from then on (else its lookups read it).
std::string walk_the_steps(bool renamed) {
    std::string failures;
    for (const char* place : {"", "SUB\\"}) {
        DriveFixture f;
        const fs::path folder = *place == '\0' ? f.folder : f.folder / "SuB";
        fs::create_directories(folder);
        write_file(folder / "readme.txt", "readme");
        const std::string path = std::string(place) + "NEW.TXT";
        const std::string readme = std::string(place) + "README.TXT";
        const std::string other = std::string(place) + "README.TX2";
        if (renamed && (!f.drives.rename_file(readme.c_str(), other.c_str()) ||
                        !f.drives.rename_file(other.c_str(), readme.c_str())))
            failures += std::string(place) + ": the renames failed\n";
        for (const Step& step : steps()) {
            by_another_program([&] { step.change(folder); });
            const std::string shown = opened(f, path);
            if (shown != step.expected)
                failures += std::string(place) + ": " + step.what + ": " + shown + ", not " +
                            step.expected + "\n";
        }
        // The drive's own create beside the mixed spelling finds it and
        // empties it rather than making a case twin.
        std::vector<std::string> expected = {"NEw.txt", "nEw.TxT",
                                             renamed ? "README.TXT" : "readme.txt"};
        std::sort(expected.begin(), expected.end());
        if (!f.drives.create_file(path.c_str(), false) || opened(f, path) != "" ||
            testing::host_names(folder) != expected)
            failures += std::string(place) + ": the create made a case twin\n";
    }
    return failures;
}

TEST(FolderIndex, LookupsSeeWhatAnotherProgramChangedBetweenThem) {
    EXPECT_EQ(walk_the_steps(true), "") << "with the names kept";
    EXPECT_EQ(walk_the_steps(false), "") << "with the folder read";
}

// Where the kernel gives no reports, every lookup reads the folder afresh,
// with the same results.
TEST(FolderIndex, LookupsWithoutInotifySeeTheSameChanges) {
    EXPECT_TRUE(without_call(SYS_inotify_init1, [] {
        const std::string failures = walk_the_steps(true);
        std::fputs(failures.c_str(), stderr);
        return failures.empty();
    }));
}

// Another program makes and removes a name over and over while the drive
// first reads the folder: once it stops, with the name gone, the drive sees
// it gone, and a rename to it is not refused.
TEST(FolderIndex, ANameChangingWhileTheFolderIsReadIsSeenAsItEnds) {
    for (int round = 0; round < 10; ++round) {
        DriveFixture f;
        for (int i = 0; i < 3000; ++i) write_file(f.folder / ("f" + std::to_string(i) + ".txt"));
        write_file(f.folder / "A.TXT");
        std::atomic<bool> stop{false};
        std::thread other([&] {
            while (!stop) {
                write_file(f.folder / "Tw.Txt");
                fs::remove(f.folder / "Tw.Txt");
            }
        });
        const bool missing = !f.drives.open_file("NONE.TXT", emulated::file_access::read);
        stop = true;
        other.join();
        EXPECT_TRUE(missing);
        EXPECT_EQ(opened(f, "TW.TXT"), "error 2") << round;
        EXPECT_TRUE(f.drives.rename_file("A.TXT", "TW.TXT")) << round;
    }
}

// What an archive's extraction does for each member: looks its name up,
// creates a temporary file, writes it, renames it to the member's name.
// The names the drive read for `count` members.
uint64_t names_read_for_members(const char* place, int count) {
    DriveFixture f;
    fs::create_directories(f.folder / "SuB");
    const std::string prefix = place;
    const uint64_t before = names_read();
    for (int i = 0; i < count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "M%05d.TXT", i);
        const std::string member = prefix + name;
        const std::string temporary = prefix + "~QRX0000.TMP";
        if (f.drives.open_file(member.c_str(), emulated::file_access::read)) return 0;
        auto file = f.drives.create_file(temporary.c_str(), true);
        if (!file || !(*file)->write(reinterpret_cast<const uint8_t*>(name), 9)) return 0;
        file->reset();
        if (!f.drives.rename_file(temporary.c_str(), member.c_str())) return 0;
    }
    if (testing::host_names(*place == '\0' ? f.folder : f.folder / "SuB").size() !=
        static_cast<size_t>(count + (*place == '\0' ? 1 : 0)))
        return 0;
    return names_read() - before;
}

// In the root, and in a subdirectory whose mixed-case host name every path
// through it looks up: a few names read per member, not the whole folder.
TEST(FolderIndex, FillingAFlatFolderReadsAFewNamesPerMember) {
    for (const char* place : {"", "SUB\\"}) {
        const uint64_t names = names_read_for_members(place, 2000);
        ASSERT_GT(names, 0u) << place;
        EXPECT_LE(names, 4u * 2000) << place;
    }
}

// Creating files one after the other, without renames: the lookups read the
// folder until they have read many names, then the drive keeps its names.
uint64_t names_read_for_creates(int count) {
    DriveFixture f;
    const uint64_t before = names_read();
    for (int i = 0; i < count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "N%05d.TXT", i);
        if (!f.drives.create_file(name, true)) return 0;
    }
    if (testing::host_names(f.folder).size() != static_cast<size_t>(count)) return 0;
    return names_read() - before;
}

TEST(FolderIndex, CreatingManyFilesReadsABoundedNumberOfNames) {
    const uint64_t few = names_read_for_creates(2000);
    const uint64_t many = names_read_for_creates(4000);
    ASSERT_GT(few, 0u);
    EXPECT_LT(few, 2000u * 1999 / 2 / 4);
    EXPECT_EQ(many, few);
}

// The short name of the i-th of the long names below.
std::string short_name_of(int i) {
    const std::string tail = "~" + std::to_string(i + 1);
    return std::string("LONGNAME").substr(0, 8 - tail.size()) + tail + ".TEX";
}

// A program that opens each file of a folder of long names by the short
// name a search showed (a copy of *.*): the drive then keeps the folder's
// short names, current by the kernel's reports, rather than reading the
// folder for every file; what another program changes shows at once.
TEST(FolderIndex, OpeningEveryFileByItsShortNameReadsABoundedNumberOfNames) {
    DriveFixture f;
    constexpr int count = 2000;
    for (int i = 0; i < count; ++i) {
        char name[40];
        std::snprintf(name, sizeof name, "Long Name Number %05d.text", i);
        write_file(f.folder / name, name);
    }
    const uint64_t before = names_read();
    for (int i = 0; i < count; ++i) {
        char name[40];
        std::snprintf(name, sizeof name, "Long Name Number %05d.text", i);
        ASSERT_EQ(opened(f, short_name_of(i)), name) << i;
    }
    // Passes until they have read many names, then the index's own read.
    EXPECT_LE(names_read() - before, 65536u + 4 * count);

    by_another_program([&] {
        fs::rename(f.folder / "Long Name Number 00000.text", f.folder / "Other.text");
        write_file(f.folder / "Long Name Number 99999.text", "new");
    });
    EXPECT_EQ(opened(f, short_name_of(0)), "Long Name Number 00001.text");
    EXPECT_EQ(opened(f, short_name_of(count - 1)), "new");
    EXPECT_EQ(opened(f, "OTHER~1.TEX"), "Long Name Number 00000.text");
    EXPECT_EQ(opened(f, short_name_of(count)), "error 2");
}

// The descriptors of this process that are inotify instances.
int inotify_instances() {
    int count = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (fs::read_symlink(entry.path(), error).string() == "anon_inode:inotify") ++count;
    }
    return count;
}

// A few lookups of missing names in a small folder (a program starting up)
// read it: reports would cost more when the drive ends than the passes.
TEST(FolderIndex, AFewLookupsInASmallFolderStartNoReports) {
    DriveFixture f;
    write_file(f.folder / "A.TXT");
    const int before = inotify_instances();
    for (const char* name : {"DIR", "NONE.TXT", "Q\\X.TXT", "DIR", "A.TXT"})
        (void)f.drives.open_file(name, emulated::file_access::read);
    EXPECT_EQ(opened(f, "A.TXT"), "data");
    EXPECT_EQ(inotify_instances(), before);
}

// The count is real: without the kernel's reports each member's lookups
// read the folder.
TEST(FolderIndex, WithoutInotifyEachMemberReadsTheFolder) {
    EXPECT_TRUE(without_call(SYS_inotify_init1,
                             [] { return names_read_for_members("", 200) >= 200u * 199 / 2; }));
}

}  // namespace
}  // namespace platform::host
