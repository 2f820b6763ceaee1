// SPDX-License-Identifier: GPL-2.0-or-later
// The service tables: each one in order of its numbers, with no number
// twice (the dispatcher finds a row by halving), every row named and
// served, and each INT 21h function in one family only.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "services/service.hpp"

namespace platform::emulated {
namespace {

void expect_well_formed(Services table, const std::string& where) {
    for (size_t i = 0; i < table.size(); ++i) {
        const Service& row = table[i];
        const std::string at = where + "." + std::to_string(row.number);
        EXPECT_NE(row.handler, nullptr) << at;
        EXPECT_NE(std::string(row.name), "") << at;
        if (i > 0) {
            EXPECT_LT(table[i - 1].number, row.number) << at << ": out of order or twice";
        }
        if (!row.sub.empty()) expect_well_formed(row.sub, at);
    }
}

TEST(ServiceTables, AreInOrderWithEveryRowNamedAndServed) {
    expect_well_formed(interrupt_services(), "INT");
}

TEST(ServiceTables, EachDosFunctionIsInOneFamily) {
    std::set<uint8_t> seen;
    for (const Services family :
         {dos_console_services(), dos_file_services(), dos_directory_services(),
          dos_process_services(), dos_system_services(), dos_country_services(),
          dos_fcb_services()}) {
        for (const Service& row : family)
            EXPECT_TRUE(seen.insert(row.number).second) << "21h function " << int{row.number};
    }
    const Service* dos = find_service(interrupt_services(), 0x21);
    ASSERT_NE(dos, nullptr);
    EXPECT_EQ(dos->sub.size(), seen.size());
}

TEST(ServiceTables, FindGivesTheRowOfANumberAndNothingForAGap) {
    const Service* dos = find_service(interrupt_services(), 0x21);
    ASSERT_NE(dos, nullptr);
    const Service* open = find_service(dos->sub, 0x3D);
    ASSERT_NE(open, nullptr);
    EXPECT_STREQ(open->name, "open_file");
    EXPECT_EQ(find_service(dos->sub, 0xEE), nullptr);
    EXPECT_EQ(find_service(interrupt_services(), 0x2E), nullptr);
    EXPECT_EQ(find_service({}, 0), nullptr);
}

}  // namespace
}  // namespace platform::emulated
