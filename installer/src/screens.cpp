// The screen lines are built at compile time from their texts and indents.
#include "installer/screens.hpp"

namespace installer {
namespace {

constexpr char top_left = '\xC9';
constexpr char top_right = '\xBB';
constexpr char bottom_left = '\xC8';
constexpr char bottom_right = '\xBC';
constexpr char horizontal = '\xCD';
constexpr char vertical = '\xBA';

constexpr int length(const char* text) {
    int count = 0;
    while (text[count] != 0) ++count;
    return count;
}

// Not constexpr: reaching it during constant evaluation stops the build.
void text_does_not_fit() {}

constexpr ScreenLine frame(char left, char fill, char right) {
    ScreenLine line{};
    line.text[0] = left;
    for (int column = 1; column <= inner_width; ++column) line.text[column] = fill;
    line.text[line_width - 1] = right;
    return line;
}

constexpr ScreenLine top_border() {
    return frame(top_left, horizontal, top_right);
}
constexpr ScreenLine bottom_border() {
    return frame(bottom_left, horizontal, bottom_right);
}
constexpr ScreenLine blank_line() {
    return frame(vertical, ' ', vertical);
}

constexpr ScreenLine body(int indent, const char* text) {
    const int count = length(text);
    if (indent + count > inner_width) text_does_not_fit();
    ScreenLine line = blank_line();
    for (int i = 0; i < count; ++i) line.text[1 + indent + i] = text[i];
    return line;
}

// Splits the spare columns evenly; an odd one goes to the left.
constexpr ScreenLine centred(const char* text) {
    return body((inner_width - length(text) + 1) / 2, text);
}

constexpr bool is_frame(const ScreenLine& line, char left, char right) {
    return length(line.text) == line_width && line.text[0] == left &&
           line.text[line_width - 1] == right;
}

template <int rows>
constexpr bool is_box(const ScreenLine (&screen)[rows]) {
    if (!is_frame(screen[0], top_left, top_right)) return false;
    if (!is_frame(screen[rows - 1], bottom_left, bottom_right)) return false;
    for (int row = 1; row < rows - 1; ++row) {
        if (!is_frame(screen[row], vertical, vertical)) return false;
    }
    return true;
}

}  // namespace

constexpr ScreenLine welcome_screen[welcome_rows] = {
    top_border(),
    blank_line(),
    centred("WELCOME"),
    centred("TO"),
    centred("THE QUORLIX"),
    blank_line(),
    centred("The planning and reference workbench for your personal computer"),
    centred("Route Planner - Schedule Keeper"),
    centred("Reference Tables - Table Browser"),
    centred("Report Writer - Chart Maker"),
    centred("Notebook - Desk Calculator"),
    centred("Index Builder - File Exchange"),
    blank_line(),
    centred("Copyright (c) 1987, 1989 Tamsel Brook Software Guild"),
    centred("4410 Larkspur Hollow Road, Quillfield, OR 97999   Telephone (503) 555-0147"),
    blank_line(),
    bottom_border(),
};

constexpr ScreenLine contents_screen[contents_rows] = {
    top_border(),
    body(2, "THE QUORLIX must be installed before you can use it."),
    blank_line(),
    body(2, "Installation requires approximately 600k of disk space for seven files."),
    body(2, "It runs best from a hard disk, however you may install it on one large"),
    body(5, "capacity floppy or two 360k floppies."),
    body(2, "Ideal system configuration:  256k+ memory, hard disk, color"),
    body(2, "Minimum system configuration: 192k memory, single floppy, monochrome"),
    body(2, "(graphics not required)"),
    blank_line(),
    body(2, "The program consist of four files:"),
    body(12, "QRX.EXE  PLN.EXE  MAINDATA.QRX & REFTABLE.RTX"),
    body(5, "plus supporting utilities and documentation files."),
    body(2, "The files are stored in compressed form within the file VORTALIN.EXE"),
    body(2, "Data compression and self-extraction use PKWARE's ZIP SFX format."),
    body(2, "PK-UNZIP is not required - files are self-extracting."),
    body(2, "To proceed with guided installation, press any key - You will be"),
    body(5, "prompted through all steps.  This installation does not modify your"),
    body(5, "autoexec.bat file or do anything else risky to your environment."),
    bottom_border(),
};

constexpr ScreenLine prompt_screen[prompt_rows] = {
    top_border(),
    body(2, "You should be logged onto the disk or subdirectory which contains"),
    body(5, "The Quorlix distribution files.   If not, you should"),
    body(5, "end the installation & return to DOS, log onto the correct disk"),
    body(5, "or sub-directory and begin again."),
    blank_line(),
    body(2, "If you are ready to install THE QUORLIX press Y"),
    body(2, "If you want to stop auto-installation press N"),
    blank_line(),
    body(2, "Do you want to continue with the installation?  Y/N"),
    bottom_border(),
};

static_assert(is_box(welcome_screen));
static_assert(is_box(contents_screen));
static_assert(is_box(prompt_screen));

}  // namespace installer
