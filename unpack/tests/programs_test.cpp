// SPDX-License-Identifier: GPL-2.0-or-later
// The self-extracting archive and the setup program run on the file
// services' double: their command lines, messages and return codes.
#include <gtest/gtest.h>

#include <string>

#include "base/testing/case_names.hpp"
#include "extract_fixture.hpp"

namespace unpack_tests {
namespace {

using unpack::Outcome;

// The names stand in the order the archive stores them, and the expected listing of the setup
// program walks the same array, so a reordering moves both together. QRXSETUP.EXE is left out
// because the setup program neither installs nor lists it.
const char* const package_names[] = {"MAINDATA.QRX", "MANUAL.DOC", "ORDER.DOC",   "PLN.EXE",
                                     "QRX.EXE",      "README.DOC", "REFTABLE.RTX"};

// Each member's text holds its own name, such as "PLN.EXE contents", so a check on a written file
// also shows that it came from the right member.
Bytes package_archive() {
    ZipBuilder zip(program_part());
    zip.add({"QRXSETUP.EXE", bytes_of("setup program"), true});
    for (const char* name : package_names) {
        zip.add({name, bytes_of(std::string(name) + " contents\r\n"), true});
    }
    return zip.build();
}

class SelfExtractor : public ExtractFixture {
  protected:
    Outcome run(const std::string& tail) {
        files.tail = tail;
        return unpack::run_self_extractor(files, *data);
    }
};

TEST_F(SelfExtractor, ExtractsTheMemberNamedOnItsTail) {
    put_archive(package_archive());
    EXPECT_EQ(run(" qrxsetup.exe"), Outcome::ok);
    EXPECT_EQ(file_text("QRXSETUP.EXE"), "setup program");
    // The two nodes are the archive and the one extracted member, so a second member written by
    // mistake would fail here.
    EXPECT_EQ(files.nodes.size(), 2u);
    EXPECT_EQ(files.output, "  inflating: QRXSETUP.EXE\r\n");
}

TEST_F(SelfExtractor, ExtractsEverythingIntoAFolderGivenWithAnOption) {
    put_archive(package_archive());
    // The folder may follow the option after a blank or be joined to it, and the option may start
    // with a dash or a slash.
    for (const std::string tail : {" -d OUT", " /dOUT"}) {
        // The second pass must make the folder and its files anew; leftovers of the first would
        // satisfy the checks even if nothing were extracted.
        files.nodes.erase("OUT");
        for (const char* name : package_names) files.nodes.erase("OUT\\" + std::string(name));
        files.nodes.erase("OUT\\QRXSETUP.EXE");
        EXPECT_EQ(run(tail), Outcome::ok) << tail;
        for (const char* name : package_names) {
            EXPECT_EQ(file_text("OUT\\" + std::string(name)), std::string(name) + " contents\r\n");
        }
    }
}

TEST_F(SelfExtractor, FindsItselfThroughItsProgramPath) {
    files.own_path = "C:\\PKG\\VORTALIN.EXE";
    files.add_folder("PKG");
    // The archive's place must agree with own_path, though here it is written without the drive.
    // The member still lands outside PKG, and its name matches in lower case.
    put_archive(package_archive(), "PKG\\VORTALIN.EXE");
    EXPECT_EQ(run(" readme.doc"), Outcome::ok);
    EXPECT_TRUE(files.has("README.DOC"));
}

TEST_F(SelfExtractor, WithoutAProgramPathItEndsWithAMessage) {
    files.own_path.clear();
    EXPECT_EQ(run(""), Outcome::archive_failed);
    // A missing archive file gives the same outcome, so only the message tells the two failures
    // apart.
    EXPECT_NE(files.output.find("no path of this program"), std::string::npos);
}

struct BadCommandLine {
    const char* name;
    std::string tail;
};

class BadCommandLines : public SelfExtractor,
                        public ::testing::WithParamInterface<BadCommandLine> {};

TEST_P(BadCommandLines, GiveTheUsageAndExtractNothing) {
    put_archive(package_archive());
    EXPECT_EQ(run(GetParam().tail), Outcome::usage);
    // The archive is the only node, so even the valid README.DOC before a faulty option is not
    // extracted.
    EXPECT_EQ(files.nodes.size(), 1u);
    // A reverse search limited to position 0 matches only at the very start, so no other text may
    // come before the usage.
    EXPECT_EQ(files.output.rfind("usage: VORTALIN", 0), 0u) << files.output;
}

// Gives " N0 N1" and so on up to " N16", one name above the limit of sixteen.
std::string seventeen_names() {
    std::string tail;
    for (int i = 0; i < 17; ++i) tail += " N" + std::to_string(i);
    return tail;
}

INSTANTIATE_TEST_SUITE_P(
    Tails, BadCommandLines,
    ::testing::Values(BadCommandLine{"unknown_option", " -x"},
                      BadCommandLine{"folder_option_without_folder", " README.DOC -d"},
                      BadCommandLine{"overwrite_option_with_more", " -ox"},
                      BadCommandLine{"more_than_sixteen_names", seventeen_names()}),
    testing_support::CaseName());

class Setup : public ExtractFixture {
  protected:
    Outcome run(const std::string& tail) {
        files.tail = tail;
        return unpack::run_setup(files, *data);
    }
    // Tests compare this with the whole output, so an added question or warning would fail them
    // too.
    std::string expected_listing() {
        std::string text =
            "Installing THE QUORLIX into QUORLIX ...\r\n"
            "THE QUORLIX is installed in QUORLIX:\r\n";
        for (const char* name : package_names) text += "  " + std::string(name) + "\r\n";
        return text;
    }
};

TEST_F(Setup, InstallsThePackageIntoItsFolderAndListsIt) {
    put_archive(package_archive());
    // The tail the setup program accepts is one blank and then the single byte 0xFF.
    EXPECT_EQ(run(" \xff"), Outcome::ok);
    EXPECT_EQ(files.output, expected_listing());
    for (const char* name : package_names) {
        EXPECT_EQ(file_text("QUORLIX\\" + std::string(name)), std::string(name) + " contents\r\n");
    }
    EXPECT_FALSE(files.has("QUORLIX\\QRXSETUP.EXE"));
}

TEST_F(Setup, ASecondRunReplacesWithoutAsking) {
    put_archive(package_archive());
    files.add_folder("QUORLIX");
    files.add_file("QUORLIX\\QRX.EXE", bytes_of("older version"));
    EXPECT_EQ(run(" \xff"), Outcome::ok);
    EXPECT_EQ(files.output, expected_listing());
    EXPECT_EQ(file_text("QUORLIX\\QRX.EXE"), "QRX.EXE contents\r\n");
}

struct NotTheMarker {
    const char* name;
    std::string tail;
};

class NotTheMarkers : public Setup, public ::testing::WithParamInterface<NotTheMarker> {};

TEST_P(NotTheMarkers, SayThatTheInstallerStartsItAndChangeNothing) {
    put_archive(package_archive());
    EXPECT_EQ(run(GetParam().tail), Outcome::usage);
    EXPECT_NE(files.output.find("INSTALL starts it"), std::string::npos);
    EXPECT_FALSE(files.has("QUORLIX"));
}

// A hex escape takes in every hex digit that follows it, so in the last tail the blank also ends
// the escape.
INSTANTIATE_TEST_SUITE_P(Tails, NotTheMarkers,
                         ::testing::Values(NotTheMarker{"empty", ""}, NotTheMarker{"blank", " "},
                                           NotTheMarker{"other_word", " x"},
                                           NotTheMarker{"marker_twice", " \xff\xff"},
                                           NotTheMarker{"marker_and_more", " \xff x"}),
                         testing_support::CaseName());

TEST_F(Setup, WithoutTheArchiveNothingIsInstalled) {
    EXPECT_EQ(run(" \xff"), Outcome::archive_failed);
    // The folder must not be made before the archive has been found.
    EXPECT_FALSE(files.has("QUORLIX"));
    EXPECT_NE(files.output.find("VORTALIN.EXE not found"), std::string::npos);
}

TEST_F(Setup, AFileNamedLikeItsFolderStopsIt) {
    put_archive(package_archive());
    files.add_file("QUORLIX", bytes_of("a file"));
    EXPECT_EQ(run(" \xff"), Outcome::write_failed);
    EXPECT_EQ(file_text("QUORLIX"), "a file");
    EXPECT_NE(files.output.find("not a folder"), std::string::npos);
}

TEST_F(Setup, ACorruptMemberIsReportedAsAnIncompleteInstallation) {
    // Both members are added with false, which keeps their text readable in the archive for the
    // search below.
    Bytes archive = ZipBuilder(program_part())
                        .add({"QRX.EXE", bytes_of("main program"), false})
                        .add({"PLN.EXE", bytes_of("planner"), false})
                        .build();
    // Flips one bit, turning the "m" of "main" (0x6D) into "M" (0x4D), so the length stays right
    // and only the content is wrong. The text must not occur earlier in the archive, as the first
    // match is changed.
    archive[text_of(archive).find("main program")] ^= 0x20;
    put_archive(archive);
    EXPECT_EQ(run(" \xff"), Outcome::member_failed);
    EXPECT_FALSE(files.has("QUORLIX\\QRX.EXE"));
    // The damaged member comes first, so this shows that the run goes on to later members and
    // still reports the failure at the end.
    EXPECT_TRUE(files.has("QUORLIX\\PLN.EXE"));
    EXPECT_NE(files.output.find("the installation is incomplete"), std::string::npos);
}

}  // namespace
}  // namespace unpack_tests
