// SPDX-License-Identifier: GPL-2.0-or-later
// The package's DOS programs on the emulated machine's own file services,
// over a real host folder mounted as C:: what the test double promises, the
// machine does (handles, directories, file times, standard output).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "extract_fixture.hpp"
#include "platform/emulated/kernel/machine.hpp"
#include "platform/host/host_folder.hpp"
#include "platform/testing/host_files.hpp"
#include "unpack/programs.hpp"

namespace unpack_tests {
namespace {

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::TemporaryFolder;
using unpack::Outcome;

struct MachineRun {
    Outcome outcome;
    std::string screen;
};

// Boots the machine on `folder` with `tail`; the program's own file is
// C:\PROGRAM.COM, as the machine names a process started without a path.
MachineRun run_on_machine(const fs::path& folder, const std::string& tail, bool setup) {
    platform::emulated::MachineConfig config;
    config.drives = {platform::host::host_drive('C', folder.string())};
    platform::emulated::Machine machine(std::move(config));
    machine.boot(tail);
    auto data = std::make_unique<unpack::ProgramData>();
    const Outcome outcome =
        setup ? unpack::run_setup(machine, *data) : unpack::run_self_extractor(machine, *data);
    return {outcome, machine.screen().text_utf8()};
}

TEST(MachineFiles, TheSelfExtractorExtractsIntoAFolderItMakes) {
    TemporaryFolder root("quorlix-machine-files");
    ZipBuilder zip(program_part());
    zip.add({"A.TXT", bytes_of("first\r\n"), true});
    zip.add({"B.BIN", Bytes(3000, 0x5A), false});
    const Bytes archive = zip.build();
    testing_support::write_file(root.path() / "PROGRAM.COM",
                                std::string(archive.begin(), archive.end()));
    const MachineRun run = run_on_machine(root.path(), " -d OUT\\SUB", false);
    EXPECT_EQ(run.outcome, Outcome::ok) << run.screen;
    EXPECT_EQ(read_file(root.path() / "OUT" / "SUB" / "A.TXT"), "first\r\n");
    EXPECT_EQ(read_file(root.path() / "OUT" / "SUB" / "B.BIN"), std::string(3000, 'Z'));
    // The member's date and time, 1991-06-01 12:00, as the archive gives it.
    struct stat status {};
    ASSERT_EQ(stat((root.path() / "OUT" / "SUB" / "A.TXT").c_str(), &status), 0);
    struct tm local {};
    localtime_r(&status.st_mtime, &local);
    EXPECT_EQ(local.tm_year, 91);
    EXPECT_EQ(local.tm_mon, 5);
    EXPECT_EQ(local.tm_hour, 12);
    EXPECT_NE(run.screen.find("inflating: OUT\\SUB\\A.TXT"), std::string::npos) << run.screen;
}

TEST(MachineFiles, AMissingArchiveEndsWithTheArchiveFailure) {
    TemporaryFolder root("quorlix-machine-files");
    const MachineRun run = run_on_machine(root.path(), "", false);
    EXPECT_EQ(run.outcome, Outcome::archive_failed);
    EXPECT_TRUE(fs::is_empty(root.path()));
}

}  // namespace
}  // namespace unpack_tests
