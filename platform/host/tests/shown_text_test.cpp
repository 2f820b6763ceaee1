// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/host/shown_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace platform::host {
namespace {

// Bytes below 0x20 and 0x7F become \x and two lower-case hex digits, so 0x1B gives \x1b. A
// backslash is not doubled, and bytes from 0x80 up pass even where they are not valid UTF-8.
TEST(ShownText, ControlBytesAndDeleteAsHexTheRestAsItStands) {
    const struct {
        std::string given;
        std::string shown;
    } cases[] = {
        {"/home/user/dist", "/home/user/dist"},
        {"/x\x1B[31m", "/x\\x1b[31m"},
        {std::string("a\0b", 3), "a\\x00b"},
        {"\t\n\r\x1F", "\\x09\\x0a\\x0d\\x1f"},
        {"del\x7F", "del\\x7f"},
        {" ~", " ~"},
        {"C:\\QRX", "C:\\QRX"},
        {"gr\xC3\xBC\xC3\x9F \x80\xFF", "gr\xC3\xBC\xC3\x9F \x80\xFF"},
    };
    for (const auto& c : cases) EXPECT_EQ(shown(c.given), c.shown) << c.shown;
}

}  // namespace
}  // namespace platform::host
