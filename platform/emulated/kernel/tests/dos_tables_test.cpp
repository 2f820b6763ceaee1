// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/emulated/kernel/dos_tables.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace platform::emulated {
namespace {

constexpr uint16_t seg = DosTables::segment;
constexpr uint16_t lol = DosTables::list_of_lists;

// The far pointer at `offset` of DOS's segment, as segment << 16 | offset.
uint32_t far_at(const Memory& memory, uint16_t offset) {
    return uint32_t{memory.word(seg, static_cast<uint16_t>(offset + 2))} << 16 |
           memory.word(seg, offset);
}

std::string text_at(const Memory& memory, uint16_t offset, uint16_t count) {
    std::string text;
    for (uint16_t i = 0; i < count; ++i)
        text += static_cast<char>(memory.byte(seg, static_cast<uint16_t>(offset + i)));
    return text;
}

DriveTable drive(const char* path) {
    DriveTable table;
    table.present = true;
    table.current_path = path;
    table.space = {8, 100, 512, 2000};
    return table;
}

struct Layout {
    uint8_t major;
    uint16_t dpb_next;  // where a parameter block's next pointer is
    uint16_t cds_size;
    uint16_t sft_size;
};

class DosTablesLayout : public testing::TestWithParam<Layout> {};

// What a program follows from the list, in the layout of DOS 3.x and of
// DOS 4 and later; the first arena header's word stays as the arena left it.
TEST_P(DosTablesLayout, TheListLeadsToTheDrivesAndFilesOfItsVersion) {
    const Layout layout = GetParam();
    Memory memory;
    const uint16_t first_block = memory.word(seg, lol - 2);
    DosTables tables(memory, layout.major);
    tables.install();
    tables.set_drive(2, drive("C:\\SUB"));
    tables.set_drive(25, drive("Z:\\"));
    tables.link_drives();
    EXPECT_EQ(memory.word(seg, lol - 2), first_block);
    EXPECT_EQ(first_block, Memory::arena_start);
    EXPECT_EQ(memory.byte(seg, lol + 0x20), 2);  // block devices
    EXPECT_EQ(memory.byte(seg, lol + 0x21), 26);
    EXPECT_EQ(text_at(memory, lol + 0x2C, 8), "NUL     ");

    // The parameter blocks: C:, then Z:, then the end.
    const uint32_t first_dpb = far_at(memory, lol);
    ASSERT_EQ(first_dpb >> 16, seg);
    const auto c_dpb = static_cast<uint16_t>(first_dpb);
    EXPECT_EQ(memory.byte(seg, c_dpb), 2);
    EXPECT_EQ(memory.word(seg, c_dpb + 2), 512);
    EXPECT_EQ(memory.byte(seg, c_dpb + 4), 7);  // sectors per cluster less one
    const auto z_dpb = static_cast<uint16_t>(far_at(memory, c_dpb + layout.dpb_next));
    EXPECT_EQ(memory.byte(seg, z_dpb), 25);
    EXPECT_EQ(memory.byte(seg, z_dpb + 1), 1);  // the second unit
    EXPECT_EQ(memory.word(seg, z_dpb + layout.dpb_next), 0xFFFF);

    // C:'s current directory structure, and a drive that is not there.
    const auto cds = static_cast<uint16_t>(far_at(memory, lol + 0x16));
    const auto c_cds = static_cast<uint16_t>(cds + 2 * layout.cds_size);
    EXPECT_EQ(text_at(memory, c_cds, 7), std::string("C:\\SUB\0", 7));
    EXPECT_EQ(memory.word(seg, c_cds + 0x43), 0x4000);
    EXPECT_EQ(far_at(memory, c_cds + 0x45), uint32_t{seg} << 16 | c_dpb);
    EXPECT_EQ(memory.word(seg, c_cds + 0x4F), 2);
    EXPECT_EQ(memory.word(seg, static_cast<uint16_t>(cds + 3 * layout.cds_size + 0x43)), 0);

    // Index 6 is the second entry of the second file table.
    FileTable file;
    file.references = 2;
    file.owner = 0x1234;
    std::memcpy(file.name, "README  TXT", 11);
    tables.set_file(6, &file);
    const auto first_sft = static_cast<uint16_t>(far_at(memory, lol + 4));
    EXPECT_EQ(memory.word(seg, first_sft + 4), DosTables::first_files);
    const auto second_sft = static_cast<uint16_t>(far_at(memory, first_sft));
    EXPECT_EQ(memory.word(seg, second_sft + 4), DosTables::files - DosTables::first_files);
    EXPECT_EQ(memory.word(seg, second_sft), 0xFFFF);
    const auto entry = static_cast<uint16_t>(second_sft + 6 + layout.sft_size);
    EXPECT_EQ(memory.word(seg, entry), 2);
    EXPECT_EQ(text_at(memory, entry + 0x20, 11), "README  TXT");
    EXPECT_EQ(memory.word(seg, entry + 0x31), 0x1234);
    tables.set_file(6, nullptr);
    EXPECT_EQ(memory.word(seg, entry), 0);
    // Past the tables' entries nothing is written.
    tables.set_file(255, &file);
    EXPECT_EQ(memory.word(seg, DosTables::end), 0);
}

INSTANTIATE_TEST_SUITE_P(Versions, DosTablesLayout,
                         testing::Values(Layout{3, 0x18, 0x51, 0x35}, Layout{5, 0x19, 0x58, 0x3B}),
                         [](const testing::TestParamInfo<Layout>& param) {
                             return "dos_" + std::to_string(param.param.major);
                         });

TEST(DosTables, NoDriveLeavesAnEmptyChain) {
    Memory memory;
    DosTables tables(memory, 5);
    tables.install();
    EXPECT_EQ(memory.word(seg, lol), 0xFFFF);
    EXPECT_EQ(memory.byte(seg, lol + 0x20), 0);
}

}  // namespace
}  // namespace platform::emulated
