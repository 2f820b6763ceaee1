// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/emulated/kernel/country.hpp"

#include <gtest/gtest.h>

#include "platform/emulated/kernel/memory.hpp"

namespace platform::emulated::country {
namespace {

// Checks the country support for code page 437: case mapping, collating weights, yes and no
// answers, the country record and the tables installed in emulated memory. The functions are
// called directly, while the record and the tables are read back by offset, with words taken low
// byte first.
TEST(CountryUpper, MapsLettersOfCodePage437) {
    const struct {
        uint8_t from, to;
    } cases[] = {
        {'a', 'A'},   {'z', 'Z'},   {'A', 'A'},   {'{', '{'},   {0x7F, 0x7F},
        {0x81, 0x9A}, {0x82, 0x90}, {0x83, 'A'},  {0x84, 0x8E}, {0x86, 0x8F},
        {0x87, 0x80}, {0x91, 0x92}, {0x94, 0x99}, {0x98, 'Y'},  {0xA0, 'A'},
        {0xA4, 0xA5}, {0xA6, 0xA6}, {0xE1, 0xE1}, {0xFF, 0xFF},
    };
    for (const auto& c : cases) EXPECT_EQ(upper(c.from), c.to) << int{c.from};
}

TEST(CountryCollating, SortsAccentedLettersWithTheirCapitals) {
    // Letters weigh as their plain capital, so 82h sorts as E although its upper case is 90h.
    // Characters that are not letters keep their own value.
    EXPECT_EQ(collating_weight('e'), 'E');
    EXPECT_EQ(collating_weight(0x82), 'E');
    EXPECT_EQ(collating_weight(0xA4), 'N');
    EXPECT_EQ(collating_weight(0x9B), 0x9B);
    EXPECT_EQ(collating_weight(0xB0), 0xB0);
    EXPECT_EQ(collating_weight('1'), '1');
}

TEST(CountryYesNo, AnswersForYAndN) {
    EXPECT_EQ(yes_no('y'), 1);
    EXPECT_EQ(yes_no('Y'), 1);
    EXPECT_EQ(yes_no('n'), 0);
    EXPECT_EQ(yes_no('N'), 0);
    // 2 means neither yes nor no.
    EXPECT_EQ(yes_no('x'), 2);
    EXPECT_EQ(yes_no(0), 2);
}

TEST(CountryInfo, UnitedStatesRecordWithTheCaseMapPointer) {
    uint8_t record[info_size + 1];
    // A guard byte just behind the record: it must still be AAh at the end, or write_info wrote
    // too far.
    record[info_size] = 0xAA;
    write_info(record);
    EXPECT_EQ(record[0] | record[1] << 8, 0);  // month day year
    EXPECT_EQ(record[2], '$');
    EXPECT_EQ(record[7], ',');
    EXPECT_EQ(record[9], '.');
    EXPECT_EQ(record[0x0B], '-');
    EXPECT_EQ(record[0x0D], ':');
    EXPECT_EQ(record[0x10], 2);
    // The far pointer holds the routine's offset first, then its segment.
    EXPECT_EQ(record[case_map_offset] | record[case_map_offset + 1] << 8, place::case_map);
    EXPECT_EQ(record[case_map_offset + 2] | record[case_map_offset + 3] << 8, data_segment);
    EXPECT_EQ(record[0x16], ',');
    EXPECT_EQ(record[info_size], 0xAA);
}

TEST(CountryInstall, TablesLieBelowTheArenaWithTheirSizes) {
    Memory memory;
    install(memory);
    // Compared as linear addresses, segment times 16 plus offset, when the test is compiled.
    static_assert(data_segment * 16u + place::end <= Memory::arena_start * 16u);
    EXPECT_EQ(memory.word(data_segment, table_offset(2)), 0x80);
    // The 2 skips the length word. The table starts at character 80h, so entry 1 is for 81h, which
    // maps to 9Ah.
    EXPECT_EQ(memory.byte(data_segment, table_offset(2) + 2 + 0x01), 0x9A);
    EXPECT_EQ(memory.word(data_segment, table_offset(4)), 0x80);
    EXPECT_EQ(memory.word(data_segment, table_offset(5)), 0x16);
    EXPECT_EQ(memory.byte(data_segment, table_offset(5) + 2 + 8), '.');
    EXPECT_EQ(memory.word(data_segment, table_offset(6)), 0x100);
    // This table covers all 256 characters, so the character itself is the index.
    EXPECT_EQ(memory.byte(data_segment, table_offset(6) + 2 + 'a'), 'A');
    EXPECT_EQ(memory.word(data_segment, table_offset(7)), 0);
    // Numbers without a table give offset 0.
    EXPECT_EQ(table_offset(1), 0);
    EXPECT_EQ(table_offset(3), 0);
    // The routine's XLAT base puts AL = 80h on the first entry of the table.
    const uint16_t base = memory.word(data_segment, place::case_map + 6);
    // The base lies 80h below the first entry, and the sum is cut to 16 bits as offsets wrap.
    EXPECT_EQ(static_cast<uint16_t>(base + 0x80), place::upper_table + 2);
    EXPECT_EQ(memory.byte(data_segment, place::case_map + 11), 0xCB);  // RETF
    EXPECT_EQ(memory.byte(data_segment, place::in_dos_flag), 0);
}

}  // namespace
}  // namespace platform::emulated::country
