// SPDX-License-Identifier: GPL-2.0-or-later
// The three boxed screens of the dialogue: each line is 79 bytes of code page
// 437 text, borders included, written with one call of print_text. They are
// stored packed and each line is expanded into a buffer before it is written.
#pragma once

#include <cstdint>

namespace installer {

// Clears the screen; the console writer carries the sequence out.
inline constexpr char clear_screen_text[] = "\x1b[2J";

inline constexpr int line_width = 79;
inline constexpr int inner_width = line_width - 2;

inline constexpr int welcome_rows = 17;
inline constexpr int contents_rows = 20;
inline constexpr int prompt_rows = 11;

inline constexpr char top_left = '\xC9';
inline constexpr char top_right = '\xBB';
inline constexpr char bottom_left = '\xC8';
inline constexpr char bottom_right = '\xBC';
inline constexpr char horizontal = '\xCD';
inline constexpr char vertical = '\xBA';

// The packed form, line after line: a border or a blank line is one code
// byte; a line of text is the code `text_line` plus its indent, then the
// text and a NUL. The code `end_of_screen` ends the screen.
namespace packed {
inline constexpr uint8_t end_of_screen = 0;
inline constexpr uint8_t top_border = 1;
inline constexpr uint8_t bottom_border = 2;
inline constexpr uint8_t blank_line = 3;
inline constexpr uint8_t text_line = 4;
}  // namespace packed

extern const char* const welcome_screen;
extern const char* const contents_screen;
extern const char* const prompt_screen;

// Expands the line at `screen` into `line` (79 bytes and a NUL) and moves
// `screen` to the next one; false, with nothing written, at the end.
constexpr bool unpack_line(const char*& screen, char* line) {
    const auto code = static_cast<uint8_t>(*screen);
    if (code == packed::end_of_screen) return false;
    ++screen;
    char left = vertical;
    char fill = ' ';
    char right = vertical;
    if (code == packed::top_border) {
        left = top_left;
        fill = horizontal;
        right = top_right;
    } else if (code == packed::bottom_border) {
        left = bottom_left;
        fill = horizontal;
        right = bottom_right;
    }
    line[0] = left;
    for (int column = 1; column <= inner_width; ++column) line[column] = fill;
    line[line_width - 1] = right;
    line[line_width] = '\0';
    if (code >= packed::text_line) {
        for (int column = 1 + code - packed::text_line; *screen != '\0'; ++column)
            line[column] = *screen++;
        ++screen;
    }
    return true;
}

}  // namespace installer
