// SPDX-License-Identifier: GPL-2.0-or-later
#include "installer/screens.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace installer {
namespace {

// Calls unpack_line until it returns false. Each call advances its pointer argument, which here is
// this function's own copy, so the caller's screen constant still points at its first byte.
std::vector<std::string> lines_of(const char* screen) {
    std::vector<std::string> lines;
    char line[line_width + 1];
    while (unpack_line(screen, line)) lines.emplace_back(line);
    return lines;
}

// Needs inner to fit in inner_width: size() is unsigned, so a longer text would wrap the pad count
// to a huge value and the string constructor would throw.
std::string framed(char left, const std::string& inner, char right) {
    return left + inner + std::string(inner_width - inner.size(), ' ') + right;
}

// The packed screens expand to the 79-byte lines the dialogue has always
// shown: borders, a centred line (odd spare column on the left), indents.
TEST(PackedScreens, ExpandToTheBoxedLines) {
    const std::string border(inner_width, horizontal);
    const std::vector<std::string> welcome = lines_of(welcome_screen);
    // Ends the test on a wrong row count, before the fixed indexes below could read past the
    // vector.
    ASSERT_EQ(welcome.size(), static_cast<size_t>(welcome_rows));
    EXPECT_EQ(welcome[0], top_left + border + top_right);
    EXPECT_EQ(welcome[1], framed(vertical, "", vertical));
    EXPECT_EQ(welcome[2], framed(vertical, std::string(35, ' ') + "WELCOME", vertical));
    EXPECT_EQ(welcome.back(), bottom_left + border + bottom_right);

    const std::vector<std::string> contents = lines_of(contents_screen);
    ASSERT_EQ(contents.size(), static_cast<size_t>(contents_rows));
    EXPECT_EQ(contents[5],
              framed(vertical, "     capacity floppy or two 360k floppies.", vertical));

    const std::vector<std::string> prompt = lines_of(prompt_screen);
    ASSERT_EQ(prompt.size(), static_cast<size_t>(prompt_rows));
    EXPECT_EQ(prompt[9],
              framed(vertical, "  Do you want to continue with the installation?  Y/N", vertical));
}

// The end of a screen writes nothing and stays where it is.
TEST(PackedScreens, EndOfScreenLeavesTheBufferAlone) {
    const char screen[] = {static_cast<char>(packed::blank_line),
                           static_cast<char>(packed::end_of_screen)};
    const char* position = screen;
    char line[line_width + 2];
    // Guard byte just past the terminator: it shows whether unpack_line writes more than
    // line_width + 1 bytes.
    line[line_width + 1] = '#';
    ASSERT_TRUE(unpack_line(position, line));
    EXPECT_EQ(line[line_width], '\0');
    EXPECT_EQ(line[line_width + 1], '#');
    // Marks the buffer so that a write by either call at the end mark would show.
    line[0] = '#';
    EXPECT_FALSE(unpack_line(position, line));
    EXPECT_FALSE(unpack_line(position, line));
    EXPECT_EQ(line[0], '#');
    // The first call moved past the blank-line code at offset 0; offset 1 is the end mark itself.
    EXPECT_EQ(position, screen + 1);
}

}  // namespace
}  // namespace installer
