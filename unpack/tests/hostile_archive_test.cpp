// SPDX-License-Identifier: GPL-2.0-or-later
// Extraction of archives made to do harm or made wrong: a member that fails
// over a file being replaced, names with control bytes and device names,
// overlapping members, a directory that its end record misdescribes, and
// refusals that must name what they refuse.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "base/testing/case_names.hpp"
#include "extract_fixture.hpp"

namespace unpack_tests {
namespace {

using archive_testing::set16;
using unpack::Outcome;
namespace field = archive_testing::field;

// Makes archives that are damaged or that lie about themselves, extracts them onto the drive in
// memory, and checks what was written and said. Most start as a good archive from ZipBuilder;
// find_bytes and records_of then locate the place where a test flips a bit or sets a field.
// overlapping_archive builds its bytes by hand instead. find_bytes throws when the text is absent,
// so a test cannot go on with a wrong offset. Hostile::names lists the whole drive, which exposes
// stray and temporary files, and said searches all output so far.
size_t find_bytes(const Bytes& bytes, const std::string& text, size_t from = 0) {
    const std::string all = text_of(bytes);
    const size_t at = all.find(text, from);
    if (at == std::string::npos) throw std::runtime_error("not in the archive: " + text);
    return at;
}

// The local header and the central entry of the member named `name`.
struct Records {
    // Both offsets count from the start of the whole file, program part included, so they index
    // the archive's bytes directly.
    size_t local;
    size_t central;
};

Records records_of(const Bytes& archive, const std::string& name) {
    // Local headers and data come before the directory, so the first central signature marks its
    // start. This holds as long as no member's data contains those four bytes.
    const size_t directory = find_bytes(archive, "PK\x01\x02");
    // The name follows 30 fixed bytes in a local header and 46 in a central entry. For a first
    // member behind the 50-byte program part, the name is found at 80 and its header at 50. The
    // name must not occur earlier, in data or inside another name.
    return {find_bytes(archive, name) - 30, find_bytes(archive, name, directory) - 46};
}

class Hostile : public ExtractFixture {
  protected:
    // Gives folders and the archive itself as well as files, in the order of the map, so the
    // expected lists have to be in that order too.
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& [name, node] : files.nodes) found.push_back(name);
        return found;
    }
    // The output grows over a test and is not cleared between extractions, so a check that
    // something was not said depends on where it stands.
    bool said(const std::string& text) const {
        return files.output.find(text) != std::string::npos;
    }
};

// --- a member that fails over a file it was to replace ----------------------

TEST_F(Hostile, AFailingMemberLeavesTheFileItWasToReplace) {
    Bytes archive = ZipBuilder(program_part())
                        .add({"QRX.EXE", bytes_of("new program"), false})
                        .add({"README.DOC", bytes_of("new text"), false})
                        .build();
    // The data is stored, so one changed bit leaves its length right. The mismatch can show only
    // once all the data has been read, when the new file is already written out.
    archive[find_bytes(archive, "new program")] ^= 0x01;
    put_archive(archive);
    files.add_file("QRX.EXE", bytes_of("installed program"));
    files.add_file("README.DOC", bytes_of("old text"));
    unpack::Request request = request_for();
    request.overwrite = true;
    EXPECT_EQ(extract(request), Outcome::member_failed);
    EXPECT_EQ(file_text("QRX.EXE"), "installed program");
    EXPECT_EQ(file_text("README.DOC"), "new text");
    // The complete list also shows that the failed member's temporary file is gone.
    EXPECT_EQ(names(), (std::vector<std::string>{"QRX.EXE", "README.DOC", "VORTALIN.EXE"}));
    EXPECT_TRUE(said("QRX.EXE: CRC mismatch")) << files.output;
}

// The member is written beside its place under a name nobody uses, and put
// in place whole, with its date.
TEST_F(Hostile, AMemberIsPutInPlaceOnlyWhole) {
    put_archive(ZipBuilder(program_part()).add({"SUB/A.TXT", bytes_of("text"), true}).build());
    files.add_folder("SUB");
    files.add_file("SUB\\A.TXT", bytes_of("old"));
    // Takes the first temporary name, so the member has to move on to ~QRX0001.TMP.
    files.add_file("SUB\\~QRX0000.TMP", bytes_of("somebody's"));
    files.input = "y";
    EXPECT_EQ(extract(request_for()), Outcome::ok);
    EXPECT_EQ(file_text("SUB\\A.TXT"), "text");
    // The builder's default date has to be on the file after the rename as well.
    EXPECT_EQ(files.node("SUB\\A.TXT").date, 0x16C1);
    EXPECT_EQ(file_text("SUB\\~QRX0000.TMP"), "somebody's");
    // An ASSERT, because the lines below read element 0 and must not run on an empty list.
    ASSERT_EQ(files.renames.size(), 1u);
    // The temporary file lies in the member's own folder, so putting it in place is a rename
    // within one folder.
    EXPECT_EQ(files.renames[0].first, "SUB\\~QRX0001.TMP");
    EXPECT_EQ(files.renames[0].second, "SUB\\A.TXT");
}

// Leftovers of runs ended from outside are never deleted or reused: with
// all 256 temporary names of a folder taken its members fail, and members
// of other folders are still extracted.
TEST_F(Hostile, TakenTemporaryNamesAreKeptAndTheirFolderFails) {
    put_archive(ZipBuilder(program_part())
                    .add({"SUB/A.TXT", bytes_of("text"), true})
                    .add({"B.TXT", bytes_of("bee"), true})
                    .build());
    files.add_folder("SUB");
    const char* digits = "0123456789ABCDEF";
    // The two hex digits run from 00 to FF. For i = 175, i >> 4 is 10 (A) and i & 15 is 15 (F),
    // which gives ~QRX00AF.TMP.
    for (int i = 0; i < 256; ++i) {
        const std::string name =
            std::string("SUB\\~QRX00") + digits[i >> 4] + digits[i & 15] + ".TMP";
        files.add_file(name, bytes_of("left"));
    }
    EXPECT_EQ(extract(request_for()), Outcome::member_failed);
    EXPECT_TRUE(said("error: cannot create a file beside SUB\\A.TXT")) << files.output;
    // B.TXT goes to the root, where the temporary names are still free.
    EXPECT_EQ(file_text("B.TXT"), "bee");
    EXPECT_EQ(file_text("SUB\\~QRX0000.TMP"), "left");
    EXPECT_EQ(file_text("SUB\\~QRX00FF.TMP"), "left");
}

TEST_F(Hostile, AFullDiskDuringAReplacementKeepsTheOldFile) {
    put_archive(ZipBuilder(program_part()).add({"BIG.DAT", Bytes(50000, 'b'), true}).build());
    files.add_file("BIG.DAT", bytes_of("old data"));
    // The 50000 equal bytes take little room in the archive but need 50000 on the disk, so the
    // write runs out after the user has already agreed to the replacement.
    files.free_bytes = 1000;
    files.input = "Y";
    EXPECT_EQ(extract(request_for()), Outcome::write_failed);
    EXPECT_EQ(file_text("BIG.DAT"), "old data");
    EXPECT_EQ(names(), (std::vector<std::string>{"BIG.DAT", "VORTALIN.EXE"}));
}

// --- names shown and names DOS knows ---------------------------------------

TEST_F(Hostile, ControlBytesOfANameAreShownEscaped) {
    // ESC [2J clears an ANSI screen and ESC [H moves the cursor home, so shown raw this name would
    // replace the error message with a report of success.
    const std::string name = "\x1b[2J\x1b[HAll 8 files extracted OK.\x07\x7f\r\nX";
    put_archive(ZipBuilder(program_part())
                    .add({name, bytes_of("evil"), false})
                    .add({"GOOD.TXT", bytes_of("good"), false})
                    .build());
    EXPECT_EQ(extract(request_for()), Outcome::member_failed);
    // A control byte is shown as ^ and the character 40h away: 1Bh gives [, 07h gives G, 0Dh gives
    // M and 0Ah gives J. 7Fh gives ? (3Fh).
    EXPECT_TRUE(said("error: ^[[2J^[[HAll 8 files extracted OK.^G^?^M^JX: unsafe")) << files.output;
    for (char c : files.output) {
        const bool line_end = c == '\r' || c == '\n';
        // CR and LF are let through because they end the program's own lines. The cast matters
        // where char is signed: a byte from 80h up would be negative and count as below 20h.
        EXPECT_TRUE(line_end || (static_cast<uint8_t>(c) >= 0x20 && c != 0x7F))
            << "byte " << static_cast<int>(c) << " reached the console";
    }
}

struct DeviceName {
    const char* name;
    const char* member;
};

class DeviceNames : public Hostile, public ::testing::WithParamInterface<DeviceName> {};

// Drivers add devices that no fixed list knows; DOS is asked, and the
// member alone is refused.
TEST_P(DeviceNames, AreRefusedAloneAndTheRestExtracted) {
    // Registers two devices with the double, as loaded drivers would add them.
    files.devices.insert("CONFIG$");
    files.devices.insert("XMSXXXX0");
    put_archive(ZipBuilder(program_part())
                    .add({GetParam().member, bytes_of("to a device"), false})
                    .add({"GOOD.TXT", bytes_of("good"), false})
                    .build());
    EXPECT_EQ(extract(request_for()), Outcome::member_failed);
    // No node may appear under the device's name, and the member after it is still written.
    EXPECT_EQ(names(), (std::vector<std::string>{"GOOD.TXT", "VORTALIN.EXE"}));
    EXPECT_TRUE(said("is a device name; skipped.")) << files.output;
}

// config$.sys has to match the device CONFIG$: DOS ignores case and any extension when it looks
// for a device.
INSTANTIATE_TEST_SUITE_P(Drivers, DeviceNames,
                         ::testing::Values(DeviceName{"expanded_memory", "EMMXXXX0"},
                                           DeviceName{"extended_memory", "XMSXXXX0"},
                                           DeviceName{"with_an_extension", "config$.sys"}),
                         testing_support::CaseName());

// --- overlapping members -----------------------------------------------------

// `count` stored members, each one's data holding the local headers of
// those after it and a common tail: extracting them all would write about
// count times the tail.
Bytes overlapping_archive(int count, size_t tail_size) {
    Bytes tail(tail_size, 'z');
    std::vector<Bytes> headers(count);
    std::vector<uint32_t> crcs(count), sizes(count);
    // Runs from the last member to the first, because a member's CRC and size cover the headers
    // behind it, which must exist by then.
    for (int k = count - 1; k >= 0; --k) {
        crcs[k] = static_cast<uint32_t>(crc32(0, tail.data(), static_cast<uInt>(tail.size())));
        sizes[k] = static_cast<uint32_t>(tail.size());
        // Starting at 100 keeps the names at 8 bytes, so each header is 38 bytes long, and gives
        // M100.TXT to M119.TXT for a count of 20.
        const std::string name = "M" + std::to_string(100 + k) + ".TXT";
        // The first 14 bytes of a local header: signature, version, flags, method 0 (stored), time
        // and date, with the low byte of each number first.
        Bytes header = {'P', 'K', 3, 4, 20, 0, 0, 0, 0, 0, 0, 0x60, 0xC1, 0x16};
        // The size goes in twice, as compressed and as full size, which are equal for stored data.
        // These 12 bytes bring the header to 26.
        for (uint32_t value : {crcs[k], sizes[k], sizes[k]}) {
            for (int i = 0; i < 4; ++i) header.push_back(static_cast<uint8_t>(value >> (8 * i)));
        }
        // Name length and an empty extra field complete the 30 fixed bytes.
        header.insert(header.end(), {static_cast<uint8_t>(name.size()), 0, 0, 0});
        header.insert(header.end(), name.begin(), name.end());
        headers[k] = header;
        // Puts this header in front, which makes it part of the data of the member handled next, k
        // - 1.
        tail.insert(tail.begin(), header.begin(), header.end());
    }
    Bytes archive = tail;
    Bytes directory;
    uint32_t offset = 0;
    for (int k = 0; k < count; ++k) {
        const Bytes& local = headers[k];
        Bytes entry = {'P', 'K', 1, 2, 20, 0};
        // Bytes 4 to 29 of the local header, from the version to the extra field's length, stand
        // in the same order in a central entry. They bring it from 6 to 32 bytes, and the 14 zeros
        // below to 46.
        entry.insert(entry.end(), local.begin() + 4, local.begin() + 30);
        entry.insert(entry.end(), 14, 0);  // comment, disk, attributes, offset
        for (int i = 0; i < 4; ++i) entry[42 + i] = static_cast<uint8_t>(offset >> (8 * i));
        entry.insert(entry.end(), local.begin() + 30, local.end());
        directory.insert(directory.end(), entry.begin(), entry.end());
        // Moves on by the header alone and not by the data, so the next member begins where this
        // one's data begins: offsets 0, 38, 76 and so on.
        offset += static_cast<uint32_t>(local.size());
    }
    // Has to be taken before the directory is appended. Offsets count from the first header, as no
    // program part stands in front here.
    const auto directory_offset = static_cast<uint32_t>(archive.size());
    archive.insert(archive.end(), directory.begin(), directory.end());
    // The entry counts are written as one byte and a zero, so count may be at most 255.
    Bytes end = {
        'P', 'K', 5, 6, 0, 0, 0, 0, static_cast<uint8_t>(count), 0, static_cast<uint8_t>(count), 0};
    for (uint32_t value : {static_cast<uint32_t>(directory.size()), directory_offset}) {
        for (int i = 0; i < 4; ++i) end.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
    // A comment length of 0 completes the 22 bytes of the end record.
    end.insert(end.end(), {0, 0});
    archive.insert(archive.end(), end.begin(), end.end());
    return archive;
}

TEST_F(Hostile, OverlappingMembersAreRefusedAndWriteNothing) {
    // Each of the 20 members claims at least 100000 bytes, about 2 million together, from an
    // archive of roughly 102000.
    put_archive(overlapping_archive(20, 100000));
    EXPECT_EQ(extract(request_for()), Outcome::member_failed);
    EXPECT_EQ(names(), (std::vector<std::string>{"VORTALIN.EXE"}));
    // The first member is refused as well as the last, so comparing a member just with those
    // already extracted would not be enough.
    EXPECT_TRUE(said("M100.TXT: overlaps another member's data")) << files.output;
    EXPECT_TRUE(said("M119.TXT: overlaps another member's data")) << files.output;
}

// --- the directory against its end record ---------------------------------

TEST_F(Hostile, AnEndRecordCountingNoEntriesOverADirectoryOfTwo) {
    Bytes archive = ZipBuilder(program_part())
                        .add({"A.TXT", bytes_of("a"), false})
                        .add({"B.TXT", bytes_of("b"), false})
                        .build();
    const size_t end = find_bytes(archive, "PK\x05\x06");
    // Both counts are set to 0 so that they agree with each other; what contradicts them is the
    // directory of two entries that is still there.
    set16(archive, end + field::end_entries_on_disk, 0);
    set16(archive, end + field::end_entries, 0);
    put_archive(archive);
    EXPECT_EQ(extract(request_for()), Outcome::archive_failed);
    EXPECT_TRUE(said("the directory does not match its end record")) << files.output;
    EXPECT_EQ(names(), (std::vector<std::string>{"VORTALIN.EXE"}));
}

// Here the directory really is empty and matches its end record, so the message differs from that
// of the test above.
TEST_F(Hostile, AnArchiveWithoutMembersIsAnError) {
    put_archive(ZipBuilder(program_part()).build());
    EXPECT_EQ(extract(request_for()), Outcome::archive_failed);
    EXPECT_TRUE(said("the archive holds no members")) << files.output;
}

TEST_F(Hostile, ASetupWithNothingToInstallSaysSo) {
    for (const bool only_itself : {false, true}) {
        // Starts the second round with an empty drive and no output, or the first round's messages
        // would satisfy or spoil its checks.
        files = testing_support::MemoryFiles{};
        ZipBuilder builder(program_part());
        if (only_itself) builder.add({"QRXSETUP.EXE", bytes_of("setup"), false});
        put_archive(builder.build());
        // The blank that DOS puts before an argument, then the single byte FFh with which the
        // installer starts the setup program.
        files.tail = " \xff";
        EXPECT_EQ(unpack::run_setup(files, *data), Outcome::archive_failed) << only_itself;
        EXPECT_FALSE(said("is installed")) << files.output;
        EXPECT_TRUE(said(only_itself ? "nothing to install" : "holds no members")) << files.output;
    }
}

// --- what is judged, and what a refusal says ---------------------------------

TEST_F(Hostile, OnlyTheSelectedMembersAreJudged) {
    put_archive(ZipBuilder(program_part())
                    .add({"../EVIL.TXT", bytes_of("evil"), false})
                    .add({"GOOD.TXT", bytes_of("good"), false})
                    .add({"C:BAD.TXT", bytes_of("bad"), false})
                    .build());
    unpack::Request request = request_for();
    request.selected[0] = "GOOD.TXT";
    request.selected_count = 1;
    // Two other members have bad names, but they were not asked for, so they neither fail the run
    // nor get a message.
    EXPECT_EQ(extract(request), Outcome::ok);
    EXPECT_EQ(file_text("GOOD.TXT"), "good");
    EXPECT_FALSE(said("error")) << files.output;

    // The second run adds to the same output, which is why the check for no error at all stands
    // before it. The request's c: matches the archive's C:, so even a name that will be refused
    // can be selected.
    request.selected[0] = "c:bad.txt";
    EXPECT_EQ(extract(request), Outcome::member_failed);
    EXPECT_TRUE(said("error: C:BAD.TXT: unsafe or invalid name; skipped.")) << files.output;
    // The member was found and then refused; calling it missing as well would mislead the user.
    EXPECT_FALSE(said("is not in the archive")) << files.output;
    EXPECT_FALSE(said("EVIL")) << files.output;
}

// The archive contradicts itself: SUB is first written as a file and then needed as a folder. The
// file already extracted stays, and the member below it fails.
TEST_F(Hostile, AFileInThePlaceOfAFolderFailsOneMemberOnly) {
    put_archive(ZipBuilder(program_part())
                    .add({"SUB", bytes_of("a file"), false})
                    .add({"SUB/X.TXT", bytes_of("x"), false})
                    .add({"Z.TXT", bytes_of("z"), false})
                    .build());
    EXPECT_EQ(extract(request_for()), Outcome::member_failed);
    EXPECT_EQ(file_text("SUB"), "a file");
    EXPECT_EQ(file_text("Z.TXT"), "z");
    EXPECT_TRUE(said("cannot make the folder of SUB\\X.TXT")) << files.output;
}

struct Refusal {
    const char* name;
    uint16_t flags;
    uint16_t method;
    // The text expected right after the member's name, so a case also checks which reason is
    // given.
    const char* message;
};

class Refusals : public Hostile, public ::testing::WithParamInterface<Refusal> {};

TEST_P(Refusals, NameWhatIsNotSupported) {
    Bytes archive = ZipBuilder(program_part())
                        .add({"ODD.DAT", bytes_of("odd data"), false})
                        .add({"GOOD.TXT", bytes_of("good"), false})
                        .build();
    const Records odd = records_of(archive, "ODD.DAT");
    // Flags and method are set alike in both records, so that the refusal is due to their values
    // and not to a disagreement between the records.
    set16(archive, odd.local + field::local_flags, GetParam().flags);
    set16(archive, odd.central + field::central_flags, GetParam().flags);
    set16(archive, odd.local + field::local_method, GetParam().method);
    set16(archive, odd.central + field::central_method, GetParam().method);
    put_archive(archive);
    EXPECT_EQ(extract(request_for()), Outcome::member_failed);
    EXPECT_TRUE(said(std::string("error: ODD.DAT: ") + GetParam().message)) << files.output;
    EXPECT_EQ(names(), (std::vector<std::string>{"GOOD.TXT", "VORTALIN.EXE"}));
}

// Bit 0 of the flags marks a member as encrypted. The data itself stays plain and stored in all
// three cases, so the refusal rests on the header fields alone, and the method's number appears in
// the message.
INSTANTIATE_TEST_SUITE_P(
    Members, Refusals,
    ::testing::Values(Refusal{"encrypted", 0x0001, 0, "encrypted, not supported"},
                      Refusal{"bzip2", 0, 12, "compression method 12, not supported."},
                      Refusal{"lzma", 0, 14, "compression method 14, not supported."}),
    testing_support::CaseName());

}  // namespace
}  // namespace unpack_tests
