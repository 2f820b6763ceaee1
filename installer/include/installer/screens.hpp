// The three boxed screens of the dialogue: each line is 79 bytes of code page
// 437 text, borders included, written with one call of print_text.
#pragma once

namespace installer {

// Clears the screen; the console writer carries the sequence out.
inline constexpr char clear_screen_text[] = "\x1b[2J";

inline constexpr int line_width = 79;
inline constexpr int inner_width = line_width - 2;

struct ScreenLine {
    char text[line_width + 1];
};

inline constexpr int welcome_rows = 17;
inline constexpr int contents_rows = 20;
inline constexpr int prompt_rows = 11;

extern const ScreenLine welcome_screen[welcome_rows];
extern const ScreenLine contents_screen[contents_rows];
extern const ScreenLine prompt_screen[prompt_rows];

}  // namespace installer
