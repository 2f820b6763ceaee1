// SPDX-License-Identifier: GPL-2.0-or-later
// The ZIP reader on archives written field by field: intact ones of every
// layout, and each field damaged in turn, with the result it must give.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "zip_writer.hpp"

namespace {

using archive::Result;
using namespace archive_testing;

// Writes small ZIP archives in memory, damages them at known offsets, reads them back through the
// library and compares the result code. A list of recipes is both what write_zip turns into bytes
// and what the extracted data is held against, while the WrittenZip it returns keeps the positions
// of the headers and records that the damage functions patch. Most tests then pass through
// read_through, which opens, lists and extracts until the first result that is not ok. The tests
// on names, overlaps and read counts drive open_archive, next_entry and extract themselves,
// because they look at the state between the calls. The parameterized suite shares one table of
// damages, indexed alike by the range, the test body and the test names.
std::string package_text() {
    std::string text;
    for (int i = 0; i < 400; ++i) text += "line " + std::to_string(i * 31 % 97) + " of README\r\n";
    return text;
}

// A deflated member and a stored one, the stored one with bytes of every value.
std::vector<MemberRecipe> two_members() {
    // Since 7 and 256 have no common factor, the first 256 steps give each byte value once and the
    // last 44 repeat the start. The length of 300 is built into several damages below (299, 310,
    // the descriptor's position), so they must change with it.
    std::string stored;
    for (int i = 0; i < 300; ++i) stored += static_cast<char>(i * 7);
    return {{"README.TXT", package_text(), 8}, {"STORED.DAT", stored, 0}};
}

// Opens the archive, then lists and extracts every entry; the first result
// that is not ok, or ok. Each member's data must be as written when ok.
Result read_through(archive::ArchiveFile& file, const std::vector<MemberRecipe>& members,
                    StringSink* sink_template = nullptr) {
    // The loop is bounded by entries_left, which the reader itself lowers, so the number of rounds
    // follows the archive and not the recipes. A fresh sink for each member keeps its text
    // comparable with one recipe; of sink_template only the capacity is taken over, and its own
    // text stays empty.
    archive::ZipArchive zip{};
    Result result = archive::open_archive(zip, file);
    if (result != Result::ok) return result;
    auto state = std::make_unique<archive::InflateState>();
    for (size_t i = 0; zip.entries_left != 0; ++i) {
        archive::ZipEntry entry{};
        result = archive::next_entry(zip, entry);
        if (result != Result::ok) return result;
        StringSink sink;
        if (sink_template != nullptr) sink.capacity = sink_template->capacity;
        result = archive::extract(zip, entry, *state, sink);
        if (result != Result::ok) return result;
        // An archive may list more entries than there are recipes; the check reports that, and the
        // condition after it keeps members[i] within the vector.
        EXPECT_LT(i, members.size());
        if (i < members.size()) {
            EXPECT_EQ(entry.name, members[i].name);
            EXPECT_TRUE(sink.text == members[i].data) << entry.name;
        }
    }
    return Result::ok;
}

// For callers that need only the result. StringFile notes a read outside its contents even though
// it also refuses it, so a reader that leaves the bounds check to the file fails here although its
// result code may be the expected one.
Result read_through(const std::string& bytes, const std::vector<MemberRecipe>& members) {
    StringFile file(bytes);
    const Result result = read_through(file, members);
    EXPECT_FALSE(file.out_of_range_read);
    return result;
}

// One row of the table: apply edits the bytes of a freshly written archive in place, and expected
// is the first result other than ok that read_through must meet, or ok. The positions in
// WrittenZip are those of the intact archive, so an edit that moved bytes would make them wrong
// for later edits.
struct Damage {
    const char* name;
    std::function<void(WrittenZip&)> apply;
    Result expected;
};

// Sets a 32-bit field of member `index` in its local header and its
// central entry alike.
void set_both32(WrittenZip& zip, size_t index, size_t local_field, size_t central_field,
                uint32_t value) {
    // Changing both copies alike keeps them in agreement. With only one changed, the reader would
    // stop at the mismatch with corrupt, as in local_crc_not_the_central_one, and never reach the
    // check that the case is meant for.
    set32(zip.bytes, zip.local_headers[index] + local_field, value);
    set32(zip.bytes, zip.central_entries[index] + central_field, value);
}

// Reads a little-endian value from its highest byte down: 2B 01 00 00 gives 0x12B, which is 299.
// The cast to uint8_t is needed because a plain char of 0x80 or more may be negative and would set
// all the higher bits.
uint32_t get32_at(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
    return value;
}

// The table is built on first use and then shared, so an index means the same case to the range,
// the test and its name. A new row is picked up without a change elsewhere.
const std::vector<Damage>& damages() {
    using namespace field;
    static const std::vector<Damage> cases = {
        {"intact", [](WrittenZip&) {}, Result::ok},
        {"no_end_record", [](WrittenZip& z) { z.bytes.resize(z.end_record); },
         Result::not_an_archive},
        {"end_record_cut_short", [](WrittenZip& z) { z.bytes.pop_back(); }, Result::not_an_archive},
        {"file_of_three_bytes", [](WrittenZip& z) { z.bytes = "PK\x05"; }, Result::not_an_archive},
        {"comment_length_beyond_the_file",
         [](WrittenZip& z) { set16(z.bytes, z.end_record + end_comment, 5); },
         Result::not_an_archive},
        {"second_disk", [](WrittenZip& z) { set16(z.bytes, z.end_record + end_disk, 1); },
         Result::unsupported},
        {"entries_on_another_disk",
         [](WrittenZip& z) { set16(z.bytes, z.end_record + end_entries_on_disk, 1); },
         Result::unsupported},
        {"zip64_entry_count",
         [](WrittenZip& z) {
             // 0xFFFF is the ZIP format's mark for a count held in a ZIP64 record. Both counts are
             // set, since unequal ones would give unsupported as in the case before; what remains
             // is a count that the two-entry directory cannot meet.
             set16(z.bytes, z.end_record + end_entries_on_disk, 0xFFFF);
             set16(z.bytes, z.end_record + end_entries, 0xFFFF);
         },
         Result::bad_directory},
        {"directory_larger_than_the_file_before_it",
         [](WrittenZip& z) { set32(z.bytes, z.end_record + end_directory_size, 0x10000); },
         Result::corrupt},
        {"directory_offset_past_the_directory",
         [](WrittenZip& z) { set32(z.bytes, z.end_record + end_directory_offset, 0x100000); },
         Result::corrupt},
        {"more_entries_than_the_directory_holds",
         [](WrittenZip& z) {
             // The counts agree with each other, so the fault shows only when a third entry is
             // looked for behind the two that exist.
             set16(z.bytes, z.end_record + end_entries_on_disk, 3);
             set16(z.bytes, z.end_record + end_entries, 3);
         },
         Result::bad_directory},
        {"central_signature_damaged", [](WrittenZip& z) { z.bytes[z.central_entries[1]] = 'X'; },
         Result::corrupt},
        {"name_running_past_the_directory",
         [](WrittenZip& z) { set16(z.bytes, z.central_entries[1] + central_name_length, 900); },
         Result::bad_directory},
        {"local_header_offset_past_the_file",
         [](WrittenZip& z) {
             set32(z.bytes, z.central_entries[1] + central_local_offset, 0x7FFFFFF0);
         },
         Result::corrupt},
        {"local_header_cut_by_the_end_of_the_file",
         [](WrittenZip& z) {
             // The header begins inside the file but has 10 bytes left of the 30 it needs, hence
             // truncated, where an offset wholly past the file gives corrupt.
             set32(z.bytes, z.central_entries[1] + central_local_offset,
                   static_cast<uint32_t>(z.bytes.size() - 10));
         },
         Result::truncated},
        {"local_signature_damaged", [](WrittenZip& z) { z.bytes[z.local_headers[0] + 1] = 'Q'; },
         Result::corrupt},
        {"local_method_not_the_central_one",
         [](WrittenZip& z) { set16(z.bytes, z.local_headers[0] + local_method, 0); },
         Result::corrupt},
        {"local_name_not_the_central_one",
         [](WrittenZip& z) { z.bytes[z.local_headers[1] + 30] = 'X'; }, Result::corrupt},
        {"local_crc_not_the_central_one",
         [](WrittenZip& z) { set32(z.bytes, z.local_headers[1] + local_crc, 1); }, Result::corrupt},
        {"method_bzip2",
         [](WrittenZip& z) {
             // Both headers name the same method, or the result would be corrupt for the
             // disagreement before the method itself was judged.
             set16(z.bytes, z.local_headers[0] + local_method, 12);
             set16(z.bytes, z.central_entries[0] + central_method, 12);
         },
         Result::unsupported_method},
        {"encrypted",
         [](WrittenZip& z) {
             // Bit 0 of the flags marks an encrypted member; it is set in both headers so that
             // they still agree.
             set16(z.bytes, z.local_headers[1] + local_flags, 1);
             set16(z.bytes, z.central_entries[1] + central_flags, 1);
         },
         Result::encrypted},
        {"crc_not_the_data's",
         [](WrittenZip& z) {
             // Flipping one bit of the right value is sure to give a wrong one. As both headers
             // carry it, only the CRC computed over the extracted data can reveal it.
             set_both32(z, 0, local_crc, central_crc,
                        get32_at(z.bytes, z.central_entries[0] + central_crc) ^ 0x100);
         },
         Result::crc_mismatch},
        {"stored_byte_changed",
         [](WrittenZip& z) { z.bytes[z.local_headers[1] + 30 + 10 + 77] ^= 0x20; },
         Result::crc_mismatch},
        {"stored_sizes_unequal",
         [](WrittenZip& z) { set_both32(z, 1, local_compressed, central_compressed, 299); },
         Result::size_mismatch},
        {"compressed_size_past_the_file",
         [](WrittenZip& z) { set_both32(z, 0, local_compressed, central_compressed, 0x100000); },
         Result::truncated},
        {"compressed_size_shorter_than_the_stream",
         [](WrittenZip& z) {
             // The stream's last 3 bytes are still in the file, but the entry no longer counts
             // them as its own. That is corrupt, while truncated is the result for a size that
             // runs past the end of the file.
             const size_t at = z.central_entries[0] + central_compressed;
             set_both32(z, 0, local_compressed, central_compressed, get32_at(z.bytes, at) - 3);
         },
         Result::corrupt},
        {"uncompressed_size_one_more",
         [](WrittenZip& z) {
             // README.TXT has 7559 bytes, so the headers now promise 7560 while the stream ends
             // properly one byte earlier.
             const size_t at = z.central_entries[0] + central_size;
             set_both32(z, 0, local_size, central_size, get32_at(z.bytes, at) + 1);
         },
         Result::size_mismatch},
        {"uncompressed_size_one_less",
         [](WrittenZip& z) {
             // The opposite side of the same limit: with 7558 promised, the stream still has a
             // byte to give when the size is reached.
             const size_t at = z.central_entries[0] + central_size;
             set_both32(z, 0, local_size, central_size, get32_at(z.bytes, at) - 1);
         },
         Result::size_mismatch},
        {"end_record_counting_no_entries",
         [](WrittenZip& z) {
             // The directory's size is left as it was, so its bytes contradict the count of none.
             // Were this accepted, the loop in read_through would not run at all and the result
             // would be ok.
             set16(z.bytes, z.end_record + end_entries_on_disk, 0);
             set16(z.bytes, z.end_record + end_entries, 0);
         },
         Result::bad_directory},
        {"end_record_counting_fewer_entries",
         [](WrittenZip& z) {
             // Both counts say 1, so they pass the comparison that catches entries on another
             // disk; the entry left over in the directory must give the error.
             set16(z.bytes, z.end_record + end_entries_on_disk, 1);
             set16(z.bytes, z.end_record + end_entries, 1);
         },
         Result::bad_directory},
        // Overlapping members: the first one's bytes hold another's header.
        {"two_entries_with_one_local_header",
         [](WrittenZip& z) {
             // The header now shared bears the name README.TXT, not STORED.DAT. Overlapping is
             // expected all the same, so the overlap has to be found before that mismatch of
             // names, which would give corrupt.
             set32(z.bytes, z.central_entries[1] + central_local_offset,
                   static_cast<uint32_t>(z.local_headers[0]));
         },
         Result::overlapping},
        {"data_reaching_into_the_next_member",
         [](WrittenZip& z) {
             // The 31 added bytes cover the 30 fixed bytes of the next local header and the first
             // letter of its name, as the members lie back to back.
             const size_t at = z.central_entries[0] + central_compressed;
             set_both32(z, 0, local_compressed, central_compressed, get32_at(z.bytes, at) + 31);
         },
         Result::overlapping},
        {"second_member_inside_the_first_ones_data",
         [](WrittenZip& z) {
             // Copies the second header, 30 fixed bytes and the 10 of its name, to 5 bytes before
             // its place, over the end of the first member's stream. The replacement is as long as
             // what it replaces, so all other positions hold. The first stream is now broken too,
             // so the overlap must be reported before its data is judged.
             const uint32_t inside = static_cast<uint32_t>(z.local_headers[1] - 5);
             z.bytes.replace(inside, 40, z.bytes, z.local_headers[1], 40);
             set32(z.bytes, z.central_entries[1] + central_local_offset, inside);
         },
         Result::overlapping},
        {"data_reaching_into_the_directory",
         [](WrittenZip& z) {
             // The last member lies right before the directory, so 10 bytes more than its 300
             // reach into it. Both sizes are raised together because unequal sizes of a stored
             // member give size_mismatch.
             set_both32(z, 1, local_compressed, central_compressed, 310);
             set_both32(z, 1, local_size, central_size, 310);
         },
         Result::overlapping},
        {"uncompressed_size_zero",
         [](WrittenZip& z) { set_both32(z, 0, local_size, central_size, 0); },
         Result::size_mismatch},
    };
    return cases;
}

// The parameter is an index into damages(), not the case itself.
class DamagedZip : public testing::TestWithParam<size_t> {};

TEST_P(DamagedZip, GivesItsResult) {
    const Damage& damage = damages()[GetParam()];
    const std::vector<MemberRecipe> members = two_members();
    // Each case gets an archive of its own, so no damage carries over into the next. The recipes
    // stay untouched and serve as the expected contents.
    WrittenZip zip = write_zip(members);
    damage.apply(zip);
    EXPECT_EQ(read_through(zip.bytes, members), damage.expected);
}

// GoogleTest takes only letters, digits and underscores in the names of parameterized tests, so
// the apostrophe of "crc_not_the_data's" has to go.
std::string damage_name(const testing::TestParamInfo<size_t>& param) {
    std::string name = damages()[param.param].name;
    std::erase(name, '\'');
    return name;
}

INSTANTIATE_TEST_SUITE_P(Fields, DamagedZip, testing::Range<size_t>(0, damages().size()),
                         damage_name);

// --- layouts that are valid ----------------------------------------------

TEST(ZipLayouts, DataDescriptorsWithAndWithoutSignature) {
    std::vector<MemberRecipe> members = two_members();
    members[0].data_descriptor = true;
    members[1].data_descriptor = true;
    // The descriptor's signature is optional in the format. One archive holds both forms, 4 bytes
    // apart in length, so the reader cannot assume a single layout.
    members[1].descriptor_signature = false;
    EXPECT_EQ(read_through(write_zip(members).bytes, members), Result::ok);
}

TEST(ZipLayouts, DataDescriptorNotMatchingTheEntry) {
    std::vector<MemberRecipe> members = two_members();
    members[1].data_descriptor = true;
    WrittenZip zip = write_zip(members);
    // The descriptor's CRC, behind its signature, after the stored data.
    const size_t descriptor = zip.local_headers[1] + 30 + 10 + 300;
    // Skips the 4 bytes of the signature. The stored data and the central entry still agree, so
    // the result is corrupt for the contradicting descriptor and not crc_mismatch.
    set32(zip.bytes, descriptor + 4, 0x12345678);
    EXPECT_EQ(read_through(zip.bytes, members), Result::corrupt);
}

// A long comment, holding the end record's signature itself, puts the end
// record far from the end of the file.
TEST(ZipLayouts, CommentHoldingTheSignature) {
    const std::vector<MemberRecipe> members = two_members();
    // Read as an end record, the false signature and the zeros behind it would claim no entries
    // and an empty comment, yet 16 bytes would still follow it up to the end of the file. The true
    // record's comment length, 538, reaches that end exactly.
    std::string comment = std::string(500, 'c') + "PK\x05\x06" + std::string(30, '\0') + "tail";
    EXPECT_EQ(read_through(write_zip(members, comment).bytes, members), Result::ok);
    // The largest length that the 16-bit field can hold; the 22-byte end record then starts 65557
    // bytes before the end of the file, as far back as it can be.
    comment = std::string(65535, 'k');
    EXPECT_EQ(read_through(write_zip(members, comment).bytes, members), Result::ok);
}

// Bytes before the archive (a program it is appended to), with the offsets
// counted from the start of the file or from the start of the archive.
TEST(ZipLayouts, BytesInFrontOfTheArchive) {
    const std::vector<MemberRecipe> members = two_members();
    // 1002 bytes in front. In the first check the recorded offsets are that much too low as
    // positions in the file, so the reader has to work out the shift itself.
    const std::string prefix = "MZ" + std::string(1000, '\x90');
    WrittenZip zip = write_zip(members);
    EXPECT_EQ(read_through(prefix + zip.bytes, members), Result::ok) << "offsets not adjusted";

    // Raises the offsets by the prefix's length. The prefix is joined on only in the call below,
    // so the positions kept in zip still index zip.bytes correctly here.
    for (size_t entry : zip.central_entries) {
        const size_t at = entry + field::central_local_offset;
        set32(zip.bytes, at, get32_at(zip.bytes, at) + static_cast<uint32_t>(prefix.size()));
    }
    // The directory's own offset must move with those of the members, or the two kinds would count
    // from different starting points.
    const size_t at = zip.end_record + field::end_directory_offset;
    set32(zip.bytes, at, get32_at(zip.bytes, at) + static_cast<uint32_t>(prefix.size()));
    EXPECT_EQ(read_through(prefix + zip.bytes, members), Result::ok) << "offsets adjusted";
}

TEST(ZipLayouts, NoMembers) {
    // With no entries the loop in read_through is skipped; opening alone must accept an archive
    // without members.
    EXPECT_EQ(read_through(write_zip({}).bytes, {}), Result::ok);
}

TEST(ZipLayouts, EmptyMembersStoredAndDeflated) {
    // The two differ in their compressed data: stored, an empty member has no bytes, but a deflate
    // stream needs a final block even for no data, so its compressed size is not 0.
    const std::vector<MemberRecipe> members = {{"EMPTY.A", "", 0}, {"EMPTY.B", "", 8}};
    EXPECT_EQ(read_through(write_zip(members).bytes, members), Result::ok);
}

// --- names ----------------------------------------------------------------

TEST(ZipNames, BadNameIsReportedAndTheWalkGoesOn) {
    const std::vector<MemberRecipe> members = {
        {"../EVIL.EXE", "x", 0}, {std::string(100, 'L'), "y", 0}, {"SUB/GOOD.TXT", "good", 0}};
    StringFile file(write_zip(members).bytes);
    archive::ZipArchive zip{};
    ASSERT_EQ(archive::open_archive(zip, file), Result::ok);
    archive::ZipEntry entry{};
    EXPECT_EQ(archive::next_entry(zip, entry), Result::bad_name);
    // The name is kept as written so that it can be shown, while the empty dos_path leaves the
    // caller no path to create.
    EXPECT_STREQ(entry.name, "../EVIL.EXE");
    EXPECT_STREQ(entry.dos_path, "");
    EXPECT_EQ(archive::next_entry(zip, entry), Result::bad_name);
    // A name that is too long is cut to fit, with the last place kept for the terminating null.
    EXPECT_EQ(std::string(entry.name), std::string(archive::zip_name_capacity - 1, 'L'));
    EXPECT_EQ(archive::next_entry(zip, entry), Result::ok);
    EXPECT_STREQ(entry.dos_path, "SUB\\GOOD.TXT");
    EXPECT_EQ(zip.entries_left, 0);
    // Rewinding restores the full count, and the next call meets the first entry's bad name again.
    archive::rewind_entries(zip);
    EXPECT_EQ(zip.entries_left, 3);
    EXPECT_EQ(archive::next_entry(zip, entry), Result::bad_name);
}

// A walk that goes on after every error still ends: an entry that cannot
// be read leaves no entries to walk.
// Both members of an overlapping pair are refused, whichever is asked for:
// the one whose data holds the other's header, and the one inside it.
TEST(ZipOverlaps, EachMemberOfAnOverlappingPairIsRefused) {
    const std::vector<MemberRecipe> members = two_members();
    WrittenZip written = write_zip(members);
    const size_t at = written.central_entries[0] + field::central_compressed;
    set_both32(written, 0, field::local_compressed, field::central_compressed,
               get32_at(written.bytes, at) + 31);
    StringFile file(written.bytes);
    archive::ZipArchive zip{};
    ASSERT_EQ(archive::open_archive(zip, file), Result::ok);
    auto state = std::make_unique<archive::InflateState>();
    for (int i = 0; i < 2; ++i) {
        archive::ZipEntry entry{};
        // Opening and listing do not judge overlaps, so both must succeed; the refusal belongs to
        // extract.
        ASSERT_EQ(archive::next_entry(zip, entry), Result::ok);
        StringSink sink;
        EXPECT_EQ(archive::extract(zip, entry, *state, sink), Result::overlapping) << entry.name;
        // The refusal has to come before the first write, so that nothing of a doubtful member is
        // left behind.
        EXPECT_TRUE(sink.text.empty()) << entry.name;
    }
}

// Extracting every member of an archive whose members lie in the directory's
// order reads each header a few times in all, not once per member extracted
// (which made an archive of thousands of members take minutes on DOS); the
// same members listed the other way round are still each judged and extracted.
TEST(ZipOverlaps, MembersInOrderAreJudgedInOnePass) {
    std::vector<MemberRecipe> members;
    for (int i = 0; i < 200; ++i) {
        members.push_back(
            {"F" + std::to_string(1000 + i) + ".TXT", std::string(20, 'a' + i % 26), 0});
    }
    WrittenZip in_order = write_zip(members);
    WrittenZip reversed = in_order;
    // Joins the central entries from last to first. Each ends where the next begins, and the last
    // one ends at the end record.
    std::string directory;
    for (size_t i = members.size(); i-- > 0;) {
        const size_t end =
            i + 1 < members.size() ? in_order.central_entries[i + 1] : in_order.end_record;
        directory +=
            in_order.bytes.substr(in_order.central_entries[i], end - in_order.central_entries[i]);
    }
    // The reordered directory is exactly as long as the old one, so the end record's size and
    // offset stay right, and the local headers do not move.
    reversed.bytes.replace(in_order.central_entries[0], directory.size(), directory);
    for (WrittenZip* zip : {&in_order, &reversed}) {
        StringFile file(zip->bytes);
        archive::ZipArchive archive_state{};
        ASSERT_EQ(archive::open_archive(archive_state, file), Result::ok);
        auto state = std::make_unique<archive::InflateState>();
        // The reads made by opening are left out, so the limit below covers only listing and
        // extracting.
        const size_t opened = file.reads;
        for (size_t i = 0; i < members.size(); ++i) {
            archive::ZipEntry entry{};
            ASSERT_EQ(archive::next_entry(archive_state, entry), Result::ok);
            StringSink sink;
            ASSERT_EQ(archive::extract(archive_state, entry, *state, sink), Result::ok)
                << entry.name;
            // In the reversed directory, entry i is member 199 - i: the first one listed is member
            // 199, filled with 'r' because 199 % 26 is 17.
            EXPECT_EQ(sink.text,
                      std::string(20, 'a' + (zip == &in_order ? i : members.size() - 1 - i) % 26));
        }
        if (zip == &in_order) {
            // At most 3199 reads for 200 members. Going through all the headers again for each
            // member would take at least 200 * 200 = 40000.
            EXPECT_LT(file.reads - opened, 16 * members.size());
        }
    }
}

// Opening walks the whole directory, so a damaged entry is found before any
// member is read; an entry that cannot be read later still ends the walk.
TEST(ZipNames, DamagedEntryEndsTheWalk) {
    const std::vector<MemberRecipe> members = two_members();
    WrittenZip written = write_zip(members);
    StringFile file(written.bytes);
    archive::ZipArchive zip{};
    ASSERT_EQ(archive::open_archive(zip, file), Result::ok);
    archive::ZipEntry entry{};
    EXPECT_EQ(archive::next_entry(zip, entry), Result::ok);
    EXPECT_EQ(zip.entries_left, 1);
    // The failure begins only after a good open and one good entry, so it strikes in the middle of
    // the walk.
    file.fail_reads = true;
    EXPECT_EQ(archive::next_entry(zip, entry), Result::read_failed);
    // The count drops to 0 although one entry was never read; a loop that runs while entries_left
    // is not 0 therefore ends even if it ignores errors.
    EXPECT_EQ(zip.entries_left, 0);
    // The file still fails, so corrupt instead of read_failed shows that the finished walk is
    // refused without regard to the file.
    EXPECT_EQ(archive::next_entry(zip, entry), Result::corrupt);

    // The first StringFile has its own copy of the bytes, so this edit needs a second one. The
    // same zip is opened again, and the failed open must leave no entries in it.
    written.bytes[written.central_entries[1]] = 'X';
    StringFile damaged(written.bytes);
    EXPECT_EQ(archive::open_archive(zip, damaged), Result::corrupt);
    EXPECT_EQ(zip.entries_left, 0);
}

// --- failing files and sinks ------------------------------------------------

TEST(ZipFailures, ReadErrorIsReported) {
    const std::vector<MemberRecipe> members = two_members();
    StringFile file(write_zip(members).bytes);
    // Reading fails from the start, and open_archive must pass that on instead of taking the file
    // for something other than an archive.
    file.fail_reads = true;
    EXPECT_EQ(read_through(file, members), Result::read_failed);
}

TEST(ZipFailures, SinkRefusingIsReported) {
    const std::vector<MemberRecipe> members = two_members();
    // Both limits lie far below the 7559 bytes of README.TXT, so the first member already fails:
    // at 0 no byte is accepted, at 100 the sink refuses the write that would take it past its
    // capacity.
    for (size_t capacity : {size_t{0}, size_t{100}}) {
        StringFile file(write_zip(members).bytes);
        StringSink refusing;
        refusing.capacity = capacity;
        EXPECT_EQ(read_through(file, members, &refusing), Result::write_failed) << capacity;
    }
}

}  // namespace
