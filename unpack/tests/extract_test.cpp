// SPDX-License-Identifier: GPL-2.0-or-later
// Extraction through the file services' double: what lands on the drive,
// and what never does.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/testing/case_names.hpp"
#include "extract_fixture.hpp"

namespace unpack_tests {
namespace {

using unpack::Outcome;

// Runs extract() against a drive held in memory and checks the outcome, the nodes on the drive and
// the text written. A test usually puts an archive at VORTALIN.EXE, adjusts the double (files
// already there, input, free bytes) or the request, extracts, and then reads files.nodes and
// files.output. The archive built here serves most of them: a stored file, a folder and a deflated
// file whose 70000 bytes exceed the 16-bit count of a single sink write. Parameterized suites hold
// spellings, unsafe names and answers as tables.
Bytes sample_archive() {
    return ZipBuilder(program_part())
        .add({"README.DOC", bytes_of("read me\r\n"), false})
        .add({"DOCS/", {}, false})
        .add({"docs/manual.doc", Bytes(70000, 'm'), true, 0x7BDE, 0x1A2B})
        .build();
}

// Adds nothing to the fixture; it gives the tests their suite name and is the base of
// SelectedSpellings below.
class Extract : public ExtractFixture {};

TEST_F(Extract, WritesEveryMemberWithItsDateAndTime) {
    put_archive(sample_archive());
    EXPECT_EQ(extract(request_for()), Outcome::ok);
    EXPECT_EQ(file_text("README.DOC"), "read me\r\n");
    EXPECT_TRUE(files.node("DOCS").is_directory);
    // The archive spells this member docs/manual.doc, so finding it here shows that case and
    // separators were changed to the DOS form.
    EXPECT_EQ(files.node("DOCS\\MANUAL.DOC").data, Bytes(70000, 'm'));
    EXPECT_EQ(files.node("DOCS\\MANUAL.DOC").time, 0x7BDE);
    EXPECT_EQ(files.node("DOCS\\MANUAL.DOC").date, 0x1A2B);
    // README.DOC was added without a time or date, so this is the builder's default date carried
    // through to the file.
    EXPECT_EQ(files.node("README.DOC").date, 0x16C1);
    // request_for sets verbose, which gives one line for each member. The verb follows the kind of
    // member: stored, folder, deflated.
    EXPECT_EQ(files.output,
              " extracting: README.DOC\r\n"
              "   creating: DOCS\\\r\n"
              "  inflating: DOCS\\MANUAL.DOC\r\n");
}

// The double notes the state of its break flag at writes, which lets the test look at the flag
// during extraction and not just afterwards.
TEST_F(Extract, WritesWithBreakOffAndGivesItBack) {
    put_archive(sample_archive());
    files.break_on = true;
    EXPECT_EQ(extract(request_for()), Outcome::ok);
    // Without this check the count below would also be 0 when no write had been noted at all.
    EXPECT_FALSE(files.break_on_at_writes.empty());
    EXPECT_EQ(std::count(files.break_on_at_writes.begin(), files.break_on_at_writes.end(), true),
              0);
    EXPECT_TRUE(files.break_on);
}

// The counterpart of the test above: the earlier state has to come back, so switching the flag on
// at the end regardless would fail here.
TEST_F(Extract, LeavesBreakOffWhenItWasOff) {
    put_archive(sample_archive());
    EXPECT_EQ(extract(request_for()), Outcome::ok);
    EXPECT_FALSE(files.break_on);
}

// Neither OUT nor OUT\SUB exists beforehand, so the outer folder has to be made before the inner
// one.
TEST_F(Extract, IntoAFolderMadeWithItsParents) {
    put_archive(sample_archive());
    EXPECT_EQ(extract(request_for("OUT\\SUB")), Outcome::ok);
    EXPECT_TRUE(files.node("OUT").is_directory);
    EXPECT_EQ(file_text("OUT\\SUB\\README.DOC"), "read me\r\n");
    // The member's own folder, DOCS, has to be made below the target and not at the root.
    EXPECT_EQ(files.node("OUT\\SUB\\DOCS\\MANUAL.DOC").data.size(), 70000u);
}

// Spellings of one target folder: with a drive, from the root, with a
// trailing backslash. Neither the drive nor the root is made as a folder.
struct TargetSpelling {
    // Label of the case. GoogleTest takes letters, digits and underscores here and needs the
    // labels of a suite to differ.
    const char* name;
    const char* target;
};

class TargetSpellings : public ExtractFixture,
                        public ::testing::WithParamInterface<TargetSpelling> {};

TEST_P(TargetSpellings, AllLandInTheSameFolder) {
    put_archive(sample_archive());
    EXPECT_EQ(extract(request_for(GetParam().target)), Outcome::ok) << files.output;
    EXPECT_EQ(file_text("OUT\\README.DOC"), "read me\r\n");
    EXPECT_TRUE(files.node("OUT\\DOCS").is_directory);
    // The five are VORTALIN.EXE, OUT, OUT\README.DOC, OUT\DOCS and OUT\DOCS\MANUAL.DOC. A folder
    // made for the drive or the root would be a sixth.
    EXPECT_EQ(files.nodes.size(), 5u);
}

INSTANTIATE_TEST_SUITE_P(Targets, TargetSpellings,
                         ::testing::Values(TargetSpelling{"relative", "OUT"},
                                           TargetSpelling{"drive_and_root", "C:\\OUT"},
                                           TargetSpelling{"root", "\\OUT"},
                                           TargetSpelling{"trailing_backslash", "OUT\\"},
                                           TargetSpelling{"lower_case", "out"}),
                         testing_support::CaseName());

// A member is named by its DOS path in any case, with '\' or '/' between
// its parts.
struct SelectedSpelling {
    const char* name;
    const char* selected;
};

class SelectedSpellings : public Extract, public testing::WithParamInterface<SelectedSpelling> {};

// Selects one member out of the sample by a spelling that differs from the archive's own or equals
// it; the others must stay unwritten.
TEST_P(SelectedSpellings, NameTheMemberToExtract) {
    put_archive(sample_archive());
    unpack::Request request = request_for();
    request.selected[0] = GetParam().selected;
    // The count decides how many slots are looked at. Left at 0, it would mean that every member
    // is wanted.
    request.selected_count = 1;
    EXPECT_EQ(extract(request), Outcome::ok);
    EXPECT_TRUE(files.has("DOCS\\MANUAL.DOC"));
    EXPECT_FALSE(files.has("README.DOC"));
    // A name that matched must be marked as found, or it would be reported as missing although its
    // file was written.
    EXPECT_EQ(files.output.find("is not in the archive"), std::string::npos) << files.output;
}

// The same spellings with the meaning turned round: the match must now hold the member back and
// let README.DOC through.
TEST_P(SelectedSpellings, NameTheMemberToLeaveOut) {
    put_archive(sample_archive());
    unpack::Request request = request_for();
    request.selected[0] = GetParam().selected;
    request.selected_count = 1;
    request.exclude_selected = true;
    EXPECT_EQ(extract(request), Outcome::ok);
    EXPECT_FALSE(files.has("DOCS\\MANUAL.DOC"));
    EXPECT_TRUE(files.has("README.DOC"));
}

// The archive's spelling is docs/manual.doc. The first case differs from it in case and separator,
// the second in case alone, and the third is identical.
INSTANTIATE_TEST_SUITE_P(Names, SelectedSpellings,
                         testing::Values(SelectedSpelling{"backslash", "docs\\Manual.Doc"},
                                         SelectedSpelling{"slash", "DOCS/MANUAL.DOC"},
                                         SelectedSpelling{"slash_lower_case", "docs/manual.doc"}),
                         testing_support::CaseName());

// One name matches and one does not. The file that was found is still written, but the outcome
// tells the caller that something asked for is absent.
TEST_F(Extract, ANamedMemberThatIsMissingIsReported) {
    put_archive(sample_archive());
    unpack::Request request = request_for();
    request.selected[0] = "README.DOC";
    request.selected[1] = "qrxsetup.exe";
    request.selected_count = 2;
    EXPECT_EQ(extract(request), Outcome::member_failed);
    EXPECT_TRUE(files.has("README.DOC"));
    // The message repeats the name as the request spelled it, here in lower case.
    EXPECT_NE(files.output.find("qrxsetup.exe is not in the archive"), std::string::npos);
}

TEST_F(Extract, EveryMemberButTheExcludedOnes) {
    put_archive(sample_archive());
    unpack::Request request = request_for();
    request.selected[0] = "README.DOC";
    request.selected_count = 1;
    request.exclude_selected = true;
    EXPECT_EQ(extract(request), Outcome::ok);
    EXPECT_FALSE(files.has("README.DOC"));
    EXPECT_TRUE(files.has("DOCS\\MANUAL.DOC"));
}

// Each name must be refused and nothing but the good member written.
struct UnsafeName {
    const char* name;
    const char* member;
};

class UnsafeNames : public ExtractFixture, public ::testing::WithParamInterface<UnsafeName> {};

// The good member comes second, so its presence proves that the refusal did not end the run.
TEST_P(UnsafeNames, AreRefusedAndTheOthersStillExtracted) {
    put_archive(ZipBuilder(program_part())
                    .add({GetParam().member, bytes_of("evil"), false})
                    .add({"GOOD.TXT", bytes_of("good"), false})
                    .build());
    // The target is a subfolder so that an escape would show: ../EVIL.TXT followed literally from
    // PKG would land as EVIL.TXT at the root.
    files.add_folder("PKG");
    EXPECT_EQ(extract(request_for("PKG")), Outcome::member_failed);
    std::vector<std::string> names;
    for (const auto& [name, node] : files.nodes) names.push_back(name);
    // Comparing the whole drive catches a stray file in any folder, a folder made for the refused
    // member, and a temporary file left behind.
    EXPECT_EQ(names, (std::vector<std::string>{"PKG", "PKG\\GOOD.TXT", "VORTALIN.EXE"}));
    EXPECT_NE(files.output.find("unsafe or invalid name"), std::string::npos) << files.output;
}

// SUB/../../EVIL.TXT goes down one level and up two, so it ends one above the target. EVILNAME9
// has 9 characters where DOS allows 8, and TEXT has 4 where an extension may have 3.
INSTANTIATE_TEST_SUITE_P(Members, UnsafeNames,
                         ::testing::Values(UnsafeName{"parent", "../EVIL.TXT"},
                                           UnsafeName{"parent_inside", "SUB/../../EVIL.TXT"},
                                           UnsafeName{"backslash_parent", "..\\EVIL.TXT"},
                                           UnsafeName{"drive", "C:EVIL.TXT"},
                                           UnsafeName{"drive_and_root", "C:\\EVIL.TXT"},
                                           UnsafeName{"leading_slash", "/EVIL.TXT"},
                                           UnsafeName{"leading_backslash", "\\EVIL.TXT"},
                                           UnsafeName{"too_long_for_8_3", "EVILNAME9.TXT"},
                                           UnsafeName{"extension_too_long", "EVIL.TEXT"},
                                           UnsafeName{"blank_inside", "EV IL.TXT"},
                                           UnsafeName{"device", "CON"},
                                           UnsafeName{"dot", "./EVIL.TXT"}),
                         testing_support::CaseName());

TEST_F(Extract, ACrcMismatchLeavesNoFileAndTheRestGoesOn) {
    Bytes archive = ZipBuilder(program_part())
                        .add({"BAD.TXT", bytes_of("original text"), false})
                        .add({"GOOD.TXT", bytes_of("good"), false})
                        .build();
    const std::string text = text_of(archive);
    // The member is stored, so its text can be found as it stands. Flipping the lowest bit turns
    // 'o' (6Fh) into 'n' (6Eh); lengths and headers stay right and just the CRC disagrees.
    archive[text.find("original text")] ^= 0x01;
    put_archive(archive);
    EXPECT_EQ(extract(request_for()), Outcome::member_failed);
    EXPECT_FALSE(files.has("BAD.TXT"));
    EXPECT_EQ(file_text("GOOD.TXT"), "good");
    EXPECT_NE(files.output.find("BAD.TXT: CRC mismatch"), std::string::npos) << files.output;
}

TEST_F(Extract, ACorruptDeflatedMemberLeavesNoFile) {
    // The name BIG.DAT has 7 bytes, which is the 7 in the offset below.
    Bytes archive = ZipBuilder(program_part()).add({"BIG.DAT", Bytes(5000, 'x'), true}).build();
    // The first byte of the deflate stream, behind the 30-byte header and name.
    archive[program_part().size() + 30 + 7] ^= 0xFF;
    put_archive(archive);
    // The test leaves open how the damage is noticed, as bad deflate data or by a later check; it
    // asks for a failure and no file.
    EXPECT_NE(extract(request_for()), Outcome::ok);
    EXPECT_FALSE(files.has("BIG.DAT"));
}

TEST_F(Extract, ATruncatedArchiveIsReportedAndWritesNothing) {
    Bytes archive = sample_archive();
    // A ZIP end record without a comment takes 22 bytes, so cutting 30 removes it together with
    // the last 8 bytes of the directory.
    archive.resize(archive.size() - 30);
    put_archive(archive);
    EXPECT_EQ(extract(request_for()), Outcome::archive_failed);
    // The one node is the archive itself: the failure comes before any folder or file is made.
    EXPECT_EQ(files.nodes.size(), 1u);
    EXPECT_NE(files.output.find("error: VORTALIN.EXE"), std::string::npos) << files.output;
}

TEST_F(Extract, AFileThatIsNoArchive) {
    put_archive(bytes_of("just a program, nothing appended"));
    EXPECT_EQ(extract(request_for()), Outcome::archive_failed);
    EXPECT_NE(files.output.find("not a ZIP archive"), std::string::npos) << files.output;
}

// No archive is put on the drive. The whole output is compared, so this one line is all that may
// be written.
TEST_F(Extract, AMissingArchive) {
    EXPECT_EQ(extract(request_for()), Outcome::archive_failed);
    EXPECT_EQ(files.output, "error: cannot open the archive VORTALIN.EXE\r\n");
}

TEST_F(Extract, AFullDiskStopsAndLeavesNoPartialFile) {
    put_archive(ZipBuilder(program_part())
                    .add({"FIRST.DAT", Bytes(3000, 'a'), false})
                    .add({"SECOND.DAT", Bytes(3000, 'b'), true})
                    .add({"THIRD.DAT", Bytes(10, 'c'), false})
                    .build());
    // FIRST.DAT takes 3000 and leaves 1000, too little for the 3000 bytes SECOND.DAT unpacks to.
    // The 10 bytes of THIRD.DAT would still fit, so its absence shows that the run stopped.
    files.free_bytes = 4000;
    EXPECT_EQ(extract(request_for()), Outcome::write_failed);
    EXPECT_TRUE(files.has("FIRST.DAT"));
    EXPECT_FALSE(files.has("SECOND.DAT"));
    EXPECT_FALSE(files.has("THIRD.DAT")) << "extraction went on after the disk was full";
    EXPECT_NE(files.output.find("SECOND.DAT: the disk is full"), std::string::npos) << files.output;
}

TEST_F(Extract, TheArchiveItselfIsNeverOverwritten) {
    const Bytes archive =
        ZipBuilder(program_part()).add({"vortalin.exe", bytes_of("replacement"), false}).build();
    put_archive(archive);
    unpack::Request request = request_for();
    // With overwrite set, no question can save the archive; the refusal has to come from
    // recognizing its own file, here under a lower-case name.
    request.overwrite = true;
    EXPECT_EQ(extract(request), Outcome::member_failed);
    EXPECT_EQ(files.node("VORTALIN.EXE").data, archive);
}

// The folder bears the name of a file member. That member fails alone, and the deflated one after
// it is still written.
TEST_F(Extract, AFolderInTheWayIsNotReplaced) {
    put_archive(sample_archive());
    files.add_folder("README.DOC");
    EXPECT_EQ(extract(request_for()), Outcome::member_failed);
    EXPECT_TRUE(files.node("README.DOC").is_directory);
    EXPECT_TRUE(files.has("DOCS\\MANUAL.DOC"));
}

TEST_F(Extract, APathTooLongForDosIsRefused) {
    put_archive(sample_archive());
    // 48 bytes: README.DOC fits within DOS's 63, DOCS\MANUAL.DOC does not.
    const std::string target = "FOLDER01\\FOLDER02\\FOLDER03\\FOLDER04\\FOLDER05\\ABC";
    // 48 + 1 + 10 is 59 for README.DOC. 48 + 1 + 15 is 64 for DOCS\MANUAL.DOC, one more than 63,
    // and with its NUL 65 bytes against a path_capacity of 64.
    EXPECT_EQ(extract(request_for(target)), Outcome::member_failed);
    EXPECT_TRUE(files.has(target + "\\README.DOC"));
    EXPECT_FALSE(files.has(target + "\\DOCS\\MANUAL.DOC"));
    EXPECT_NE(files.output.find("too long"), std::string::npos);
}

// The answer to "Replace X (Y/N)?" as read from standard input.
struct ReplaceAnswer {
    const char* name;
    // The bytes waiting on standard input; an empty string means that the input ends at once.
    std::string input;
    bool replaced;
};

class ReplaceAnswers : public ExtractFixture,
                       public ::testing::WithParamInterface<ReplaceAnswer> {};

TEST_P(ReplaceAnswers, DecideWhetherAnExistingFileIsReplaced) {
    put_archive(sample_archive());
    files.add_file("README.DOC", bytes_of("old"));
    files.input = GetParam().input;
    // Declining is a valid answer and no failure, so the outcome is ok for N as well.
    EXPECT_EQ(extract(request_for()), Outcome::ok);
    EXPECT_EQ(file_text("README.DOC"), GetParam().replaced ? "read me\r\n" : "old");
    // The program shows the answer it settled on and not the byte it read: y appears as Y, and the
    // end of input or Esc as N.
    const std::string answer = GetParam().replaced ? "Y" : "N";
    EXPECT_NE(files.output.find("Replace README.DOC (Y/N)? " + answer + "\r\n"), std::string::npos)
        << files.output;
}

// In ctrl_c a y follows the 03h, so skipping Ctrl-C like any other key would wrongly replace the
// file. In other_keys_then_y four bytes, x, CR, LF and a blank, are passed over before the y
// counts.
INSTANTIATE_TEST_SUITE_P(
    Input, ReplaceAnswers,
    ::testing::Values(ReplaceAnswer{"upper_y", "Y", true}, ReplaceAnswer{"lower_y", "y", true},
                      ReplaceAnswer{"lower_n", "n", false}, ReplaceAnswer{"upper_n", "N", false},
                      ReplaceAnswer{"other_keys_then_y", "x\r\n y", true},
                      ReplaceAnswer{"end_of_input", "", false},
                      ReplaceAnswer{"ctrl_c", "\x03y", false},
                      ReplaceAnswer{"escape", "\x1b", false},
                      ReplaceAnswer{"only_other_keys", std::string(200, 'q'), false}),
    testing_support::CaseName());

// At the console no end of input exists: the keys are read one by one until
// Y or N; a 1Ah there or in a file is a key that means N.
TEST_F(Extract, TheConsoleIsAskedUntilItAnswers) {
    put_archive(sample_archive());
    files.add_file("README.DOC", bytes_of("old"));
    files.input_is_console = true;
    // The q and the CR are no answers; both have to be read and dropped before the y is reached.
    files.input = "q\ry";
    EXPECT_EQ(extract(request_for()), Outcome::ok);
    EXPECT_EQ(file_text("README.DOC"), "read me\r\n");
}

TEST_F(Extract, AnEndOfTextByteInTheInputCountsAsN) {
    put_archive(sample_archive());
    files.add_file("README.DOC", bytes_of("old"));
    // The y behind the 1Ah must not be taken as the answer, so the old text has to survive.
    files.input = "\x1Ay";
    EXPECT_EQ(extract(request_for()), Outcome::ok);
    EXPECT_EQ(file_text("README.DOC"), "old");
}

TEST_F(Extract, OverwriteReplacesWithoutAsking) {
    put_archive(sample_archive());
    files.add_file("README.DOC", bytes_of("old"));
    unpack::Request request = request_for();
    // The input is left empty: had a question been asked, it would have counted as N and the old
    // text would remain.
    request.overwrite = true;
    EXPECT_EQ(extract(request), Outcome::ok);
    EXPECT_EQ(file_text("README.DOC"), "read me\r\n");
    EXPECT_EQ(files.output.find("Replace"), std::string::npos);
}

TEST_F(Extract, AReadOnlyFileInTheWayIsReported) {
    put_archive(sample_archive());
    files.add_file("README.DOC", bytes_of("old"));
    files.nodes["README.DOC"].read_only = true;
    // A y is ready, so the file is not kept because of a refusal by the user. The read-only state
    // is noticed first and no question appears.
    files.input = "y";
    EXPECT_EQ(extract(request_for()), Outcome::member_failed);
    EXPECT_EQ(file_text("README.DOC"), "old");
    EXPECT_NE(files.output.find("README.DOC is read-only; not replaced."), std::string::npos);
    EXPECT_EQ(files.output.find("Replace"), std::string::npos);
}

}  // namespace
}  // namespace unpack_tests
