// SPDX-License-Identifier: GPL-2.0-or-later
// The FCB file services on a host folder mounted as C:, with FCBs and
// transfer areas in the machine's memory as a program lays them out.
#include "platform/emulated/kernel/fcb_files.hpp"

#include <gtest/gtest.h>

#include <string>

#include "host_folder_fixture.hpp"
#include "platform/emulated/kernel/fcb.hpp"
#include "platform/emulated/kernel/memory.hpp"

namespace platform::host {
namespace {

using namespace testing;
using emulated::FcbFiles;
using emulated::GuestAddress;
namespace fcb = emulated::fcb;
namespace field = emulated::fcb::field;

// Drives the FCB services directly, one fresh fixture per test: the test lays an FCB out byte by
// byte in emulated memory, calls a service on it and checks the returned code, the FCB fields, the
// transfer area and the files in the host folder. The FCB itself carries the state from one call
// to the next, so the steps inside a test depend on their order. An open or create comes before
// the transfers, and a record size other than 80h is set after it, since an open leaves 80h in the
// field.
constexpr uint16_t segment = 0x2000;
constexpr GuestAddress block_at{segment, 0x0100};
// 300h bytes above the FCB, so the short transfers made here never run into the block that
// controls them.
constexpr GuestAddress area_at{segment, 0x0400};
constexpr uint16_t psp = 0x1000;

struct FcbFixture : DriveFixture {
    emulated::Memory memory;
    // Built from the memory above and the base class's drives, so memory has to stay declared
    // before it.
    FcbFiles files{memory, drives};

    // An ordinary FCB at `at` naming `name` (11 bytes) on `drive`.
    void lay_out(const char* name, uint8_t drive = 0, GuestAddress at = block_at) {
        // Clearing the whole block also drops what an earlier open left in it, so laying out again
        // gives an unopened FCB but closes nothing.
        for (uint16_t i = 0; i < fcb::block_size; ++i)
            memory.set_byte(at.segment, static_cast<uint16_t>(at.offset + i), 0);
        memory.set_byte(at.segment, at.offset, drive);
        // The name goes in as eight plus three characters, blank padded and without a dot, right
        // behind the drive byte.
        for (uint16_t i = 0; i < 11; ++i)
            memory.set_byte(at.segment, static_cast<uint16_t>(at.offset + 1 + i),
                            static_cast<uint8_t>(name[i]));
    }
    // The same behind an extended header with `attributes`.
    void lay_out_extended(const char* name, uint8_t attributes) {
        // The ordinary FCB starts behind the header, while the services still get block_at, the
        // address of the flag byte. The field helpers below count from block_at by default, so
        // they do not fit an FCB laid out this way.
        memory.set_byte(segment, block_at.offset, fcb::extended_flag);
        for (uint16_t i = 1; i < fcb::extended_header; ++i)
            memory.set_byte(segment, static_cast<uint16_t>(block_at.offset + i), 0);
        memory.set_byte(segment, block_at.offset + fcb::extended_attributes, attributes);
        lay_out(name, 0, {segment, static_cast<uint16_t>(block_at.offset + fcb::extended_header)});
    }
    uint16_t word(uint16_t field_offset, uint16_t base = block_at.offset) {
        return memory.word(segment, static_cast<uint16_t>(base + field_offset));
    }
    uint32_t dword(uint16_t field_offset) {
        // The low word comes first in memory. The high word is widened before the shift, which
        // binds tighter than the OR.
        return word(field_offset) | uint32_t{word(static_cast<uint16_t>(field_offset + 2))} << 16;
    }
    void set_word(uint16_t field_offset, uint16_t value) {
        memory.set_word(segment, static_cast<uint16_t>(block_at.offset + field_offset), value);
    }
    // Takes exactly count bytes, zeros included, so an expected text with zeros in it needs an
    // explicit length.
    std::string area_text(uint16_t count, GuestAddress at = area_at) {
        std::string text;
        for (uint16_t i = 0; i < count; ++i)
            text +=
                static_cast<char>(memory.byte(at.segment, static_cast<uint16_t>(at.offset + i)));
        return text;
    }
    // The 16-bit counter needs a text shorter than 64 KiB; with a longer one the loop would not
    // end.
    void fill_area(const std::string& text) {
        for (uint16_t i = 0; i < text.size(); ++i)
            memory.set_byte(segment, static_cast<uint16_t>(area_at.offset + i),
                            static_cast<uint8_t>(text[i]));
    }
};

TEST(FcbFiles, OpenFillsTheFcbAndSequentialReadsEndInAPartialRecord) {
    FcbFixture f;
    write_file(f.folder / "DATA.TXT", std::string(128, 'a') + std::string(44, 'b'));
    f.lay_out("DATA    TXT");
    ASSERT_EQ(f.files.open(block_at, psp), fcb::done);
    EXPECT_EQ(f.memory.byte(segment, block_at.offset), 3);  // the default drive made C:
    EXPECT_EQ(f.word(field::record_size), 0x80);
    // 128 + 44 bytes: one full record of 80h and a second one of 44 bytes.
    EXPECT_EQ(f.dword(field::file_size), 172u);
    EXPECT_NE(f.word(field::date), 0);

    EXPECT_EQ(f.files.read_sequential(block_at, area_at), fcb::done);
    EXPECT_EQ(f.area_text(128), std::string(128, 'a'));
    EXPECT_EQ(f.files.read_sequential(block_at, area_at), fcb::partial_record);
    // The missing 84 bytes of the record are filled with zeros, not left as the first read had
    // them.
    EXPECT_EQ(f.area_text(128), std::string(44, 'b') + std::string(84, '\0'));
    // A partial record still counts as read and moves the position on; the end of file below does
    // not.
    EXPECT_EQ(f.memory.byte(segment, block_at.offset + field::current_record), 2);
    EXPECT_EQ(f.files.read_sequential(block_at, area_at), fcb::end_of_file);
    EXPECT_EQ(f.memory.byte(segment, block_at.offset + field::current_record), 2);
    EXPECT_EQ(f.files.close(block_at), fcb::done);
    EXPECT_EQ(f.files.close(block_at), fcb::failed);
    // With the FCB closed, a read answers end of file, not the FFh that the second close gives.
    EXPECT_EQ(f.files.read_sequential(block_at, area_at), fcb::end_of_file);
}

TEST(FcbFiles, CreateWritesRecordsAndBlockWriteOfNoneSetsTheSize) {
    FcbFixture f;
    write_file(f.folder / "OUT.BIN", "old contents");
    // The lower-case name has to reach the existing OUT.BIN, whose old contents the create cuts to
    // nothing.
    f.lay_out("out     bin");
    ASSERT_EQ(f.files.create(block_at, psp), fcb::done);
    EXPECT_EQ(f.dword(field::file_size), 0u);
    f.set_word(field::record_size, 4);
    f.fill_area("abcdefghijkl");
    EXPECT_EQ(f.files.write_sequential(block_at, area_at), fcb::done);
    // Random record 3: bytes 12-15; then a block of two at 1.
    f.memory.set_word(segment, block_at.offset + field::random_record, 3);
    // Leaves a gap: bytes 0-3 come from the sequential write and 12-15 from this one, and the
    // block write then fills 4-11 with "abcdefgh".
    EXPECT_EQ(f.files.write_random(block_at, area_at), fcb::done);
    f.memory.set_word(segment, block_at.offset + field::random_record, 1);
    const emulated::FcbBlockResult written = f.files.write_block(block_at, area_at, 2);
    EXPECT_EQ(written.al, fcb::done);
    EXPECT_EQ(written.records, 2);
    // Record 1 plus the two written; a block transfer moves the random record on.
    EXPECT_EQ(f.dword(field::random_record), 3u);
    EXPECT_EQ(f.dword(field::file_size), 16u);
    EXPECT_EQ(read_file(f.folder / "OUT.BIN"), "abcdabcdefghabcd");
    // No records at random record 2: the file is cut to 8 bytes.
    f.memory.set_word(segment, block_at.offset + field::random_record, 2);
    // The size becomes random record times record size, 2 * 4 = 8, and the transfer area is not
    // used.
    EXPECT_EQ(f.files.write_block(block_at, area_at, 0).al, fcb::done);
    EXPECT_EQ(read_file(f.folder / "OUT.BIN"), "abcdabcd");
    EXPECT_EQ(f.files.close(block_at), fcb::done);
}

TEST(FcbFiles, RandomAndBlockReadsMoveTheRecordNumbers) {
    FcbFixture f;
    write_file(f.folder / "R.DAT", "0123456789");
    f.lay_out("R       DAT");
    ASSERT_EQ(f.files.open(block_at, psp), fcb::done);
    f.set_word(field::record_size, 3);
    f.memory.set_word(segment, block_at.offset + field::random_record, 2);
    EXPECT_EQ(f.files.read_random(block_at, area_at), fcb::done);
    // Record 2 of three bytes starts at byte 6.
    EXPECT_EQ(f.area_text(3), "678");
    EXPECT_EQ(f.dword(field::random_record), 2u);  // a random read keeps it
    // The random read sets the sequential position to the record it read, not to the one after it.
    EXPECT_EQ(f.memory.byte(segment, block_at.offset + field::current_record), 2);
    f.memory.set_word(segment, block_at.offset + field::random_record, 1);
    // Five records are asked for from byte 3, but only seven bytes are left: two full records and
    // one padded, which counts in the result.
    const emulated::FcbBlockResult read = f.files.read_block(block_at, area_at, 5);
    EXPECT_EQ(read.al, fcb::partial_record);
    EXPECT_EQ(read.records, 3);  // 345, 678 and 9 with two zeros
    EXPECT_EQ(f.area_text(9), std::string("3456789\0\0", 9));
    EXPECT_EQ(f.dword(field::random_record), 4u);
    // 24h: the random record from the current block and record.
    f.set_word(field::current_block, 1);
    f.memory.set_byte(segment, block_at.offset + field::current_record, 7);
    f.files.set_random_record(block_at);
    // A block has 128 records, so block 1, record 7 is 1 * 128 + 7.
    EXPECT_EQ(f.dword(field::random_record), 135u);
}

TEST(FcbFiles, FileSizeCountsRecordsRoundedUp) {
    FcbFixture f;
    write_file(f.folder / "S.DAT", std::string(1000, 'x'));
    f.lay_out("S       DAT");
    f.set_word(field::record_size, 100);
    // Works on an FCB that was never opened; the record size has to be set first, as it is the
    // divisor.
    EXPECT_EQ(f.files.file_size(block_at), fcb::done);
    // Only the low three bytes are compared: with records of 64 bytes or more, DOS uses just three
    // bytes of this field.
    EXPECT_EQ(f.dword(field::random_record) & 0xFFFFFF, 10u);
    f.set_word(field::record_size, 7);
    EXPECT_EQ(f.files.file_size(block_at), fcb::done);
    // 1000 / 7 is 142 records and 6 bytes over, so 143. With records this small all four bytes
    // count.
    EXPECT_EQ(f.dword(field::random_record), 143u);
    f.lay_out("NONE    DAT");
    EXPECT_EQ(f.files.file_size(block_at), fcb::failed);
}

// Names that are no file of the drive fail with FFh and touch nothing.
TEST(FcbFiles, NamesOutsideTheRulesFail) {
    FcbFixture f;
    write_file(f.folder / "A.TXT", "a");
    // Lies outside the mounted folder, so the check at the end shows that no name in the list
    // reached it.
    write_file(f.root.path() / "OUT.TXT", "outside");
    const char* names[] = {
        "A B     TXT",  // a blank inside the name
        "..      TXT",  // no directory step in an FCB name
        "A?      TXT",  // a wildcard to open
        "\\OUT    TXT", "A       T T", "        TXT", "A\x82      TXT",
    };
    for (const char* name : names) {
        f.lay_out(name);
        EXPECT_EQ(f.files.open(block_at, psp), fcb::failed) << name;
        EXPECT_EQ(f.files.create(block_at, psp), fcb::failed) << name;
    }
    f.lay_out("A       TXT", 4);  // D: is not there
    EXPECT_EQ(f.files.open(block_at, psp), fcb::failed);
    // FFh in the drive byte marks an extended header, so the real FCB is looked for seven bytes
    // on, where blanks stand for the drive and the start of the name.
    f.lay_out("A       TXT", 0xFF);
    EXPECT_EQ(f.files.open(block_at, psp), fcb::failed);
    // A refused open or create must not leave an entry behind.
    EXPECT_EQ(f.files.open_count(), 0u);
    EXPECT_EQ(read_file(f.root.path() / "OUT.TXT"), "outside");
}

TEST(FcbFiles, HiddenFilesAreThereOnlyForAnExtendedFcbAskingForThem) {
    FcbFixture f;
    write_file(f.folder / "SECRET.DAT", "s");
    // The hidden bit is kept in an extended attribute of the host file, which not every host file
    // system can store.
    if (!set_dos_attributes(f.folder / "SECRET.DAT", "0x02")) GTEST_SKIP() << "no user xattrs";
    write_file(f.folder / "PLAIN.DAT", "p");
    f.lay_out("SECRET  DAT");
    EXPECT_EQ(f.files.open(block_at, psp), fcb::failed);
    f.lay_out("????????DAT");
    ASSERT_EQ(f.files.find_first(block_at, area_at), fcb::done);
    // An ordinary search puts the drive byte first and the directory entry behind it, so the name
    // starts at byte 1.
    EXPECT_EQ(f.area_text(12), std::string("\x03PLAIN   DAT", 12));
    EXPECT_EQ(f.files.find_next(block_at, area_at), fcb::failed);

    f.lay_out_extended("SECRET  DAT", 0x02);
    EXPECT_EQ(f.files.open(block_at, psp), fcb::done);
    f.lay_out_extended("????????DAT", 0x02);
    // The hidden attribute widens the search and does not filter it: the plain file still comes
    // first, then the hidden one.
    ASSERT_EQ(f.files.find_first(block_at, area_at), fcb::done);
    // FFh, five reserved bytes, the search's attributes, then the drive
    // and the directory entry.
    EXPECT_EQ(f.area_text(8), std::string("\xFF\0\0\0\0\0\x02\x03", 8));
    EXPECT_EQ(f.area_text(11, {segment, area_at.offset + 8}), "PLAIN   DAT");
    ASSERT_EQ(f.files.find_next(block_at, area_at), fcb::done);
    EXPECT_EQ(f.area_text(11, {segment, area_at.offset + 8}), "SECRET  DAT");
    // The entry starts at byte 8, after seven header bytes and the drive, and holds its attribute
    // at 0Bh.
    EXPECT_EQ(f.memory.byte(segment, area_at.offset + 8 + 0x0B), 0x02);
    EXPECT_EQ(f.files.find_next(block_at, area_at), fcb::failed);
}

TEST(FcbFiles, AnExtendedFcbMakesAFileWithItsAttributes) {
    FcbFixture f;
    f.lay_out_extended("MADE    DAT", 0x02);
    ASSERT_EQ(f.files.create(block_at, psp), fcb::done);
    const auto attributes = f.drives.get_attributes("MADE.DAT");
    ASSERT_TRUE(attributes.has_value());
    // Zero means the host could not keep the attribute, so there is nothing hidden to test.
    if (*attributes == 0) GTEST_SKIP() << "no user xattrs";
    EXPECT_EQ(*attributes, 0x02);
    // Hidden now: an ordinary FCB no longer finds it.
    f.lay_out("MADE    DAT");
    EXPECT_EQ(f.files.open(block_at, psp), fcb::failed);
}

TEST(FcbFiles, EraseAndRenameTakeWildcards) {
    FcbFixture f;
    for (const char* name : {"ONE.TXT", "TWO.TXT", "KEEP.DOC"}) write_file(f.folder / name, name);
    f.lay_out("????????TXT");
    for (uint16_t i = 0; i < 11; ++i)
        f.memory.set_byte(segment, static_cast<uint16_t>(block_at.offset + field::new_name + i),
                          static_cast<uint8_t>("????????BAK"[i]));
    // A question mark in the new name keeps the old character at that place, so ONE.TXT becomes
    // ONE.BAK. The new name lies inside the FCB and has to be written after lay_out, which clears
    // it.
    EXPECT_EQ(f.files.rename(block_at), fcb::done);
    EXPECT_EQ(host_names(f.folder), (std::vector<std::string>{"KEEP.DOC", "ONE.BAK", "TWO.BAK"}));
    EXPECT_EQ(f.files.rename(block_at), fcb::failed);  // nothing matches now
    f.lay_out("????????BAK");
    EXPECT_EQ(f.files.erase(block_at), fcb::done);
    EXPECT_EQ(host_names(f.folder), std::vector<std::string>{"KEEP.DOC"});
    EXPECT_EQ(f.files.erase(block_at), fcb::failed);
}

TEST(FcbFiles, ATransferAreaThatWouldWrapIsRefusedUntouched) {
    FcbFixture f;
    write_file(f.folder / "W.DAT", std::string(256, 'w'));
    f.lay_out("W       DAT");
    ASSERT_EQ(f.files.open(block_at, psp), fcb::done);
    // Only 40h bytes are left in the segment here, and a record needs 80h.
    const GuestAddress near_end{segment, 0xFFC0};
    EXPECT_EQ(f.files.read_sequential(block_at, near_end), fcb::transfer_wraps);
    EXPECT_EQ(f.area_text(0x40, near_end), std::string(0x40, '\0'));
    EXPECT_EQ(f.memory.byte(segment, block_at.offset + field::current_record), 0);
    // 200h records of 80h bytes make 10000h, more than a segment. The file holds just two records,
    // so the refusal goes by the size asked for, not by the data there is.
    EXPECT_EQ(f.files.read_block(block_at, area_at, 0x200).al, fcb::transfer_wraps);
}

TEST(FcbFiles, AForgedOrForeignFcbReachesNoFile) {
    FcbFixture f;
    write_file(f.folder / "F.DAT", "data");
    f.lay_out("F       DAT");
    ASSERT_EQ(f.files.open(block_at, psp), fcb::done);
    // Overwrites a word of the reserved area that open filled in, after which the FCB no longer
    // leads to its open file.
    f.memory.set_word(segment, block_at.offset + field::reserved, 0xBEEF);
    EXPECT_EQ(f.files.read_sequential(block_at, area_at), fcb::end_of_file);
    EXPECT_EQ(f.files.write_sequential(block_at, area_at), fcb::end_of_file);
    EXPECT_EQ(f.files.close(block_at), fcb::failed);
    EXPECT_EQ(read_file(f.folder / "F.DAT"), "data");
    // The files of a process end with it.
    f.lay_out("F       DAT");
    ASSERT_EQ(f.files.open(block_at, psp), fcb::done);
    // The first open still counts, because the close through the altered FCB failed;
    // close_owned_by finds both by their process and needs no FCB.
    EXPECT_EQ(f.files.open_count(), 2u);
    f.files.close_owned_by(psp);
    EXPECT_EQ(f.files.open_count(), 0u);
    EXPECT_EQ(f.files.read_sequential(block_at, area_at), fcb::end_of_file);
}

// An FCB at the top of memory goes on at its start, as the CPU reads it.
TEST(FcbFiles, AnFcbPastOneMegabyteWrapsToTheStartOfMemory) {
    FcbFixture f;
    write_file(f.folder / "TOP.DAT", "top");
    const GuestAddress top{0xFFFF, 0x0008};  // linear 0FFFF8h: 8 bytes below 1 MiB
    // The drive byte and seven name characters fit below 1 MiB; the eighth character lands at
    // address 0 and the extension at 1.
    f.lay_out("TOP     DAT", 0, top);
    EXPECT_EQ(f.memory.byte(0, 1), 'D');  // the extension wrapped
    ASSERT_EQ(f.files.open(top, psp), fcb::done);
    // Eight bytes of the FCB lie before the wrap, so a field is found at its offset less 8.
    EXPECT_EQ(f.memory.word(0, field::record_size - 8), 0x80);
    EXPECT_EQ(f.files.read_sequential(top, area_at), fcb::partial_record);
    EXPECT_EQ(f.area_text(3), "top");
    EXPECT_EQ(f.files.close(top), fcb::done);
}

}  // namespace
}  // namespace platform::host
