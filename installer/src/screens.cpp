// SPDX-License-Identifier: GPL-2.0-or-later
// The screen texts with their indents, packed at compile time.
#include "installer/screens.hpp"

#include "text/strings.hpp"

namespace installer {
namespace {

using text::text_length;

// Not constexpr: reaching it during constant evaluation stops the build.
void text_does_not_fit() {}

// One line of a screen as written in the source: a code of packed:: and,
// for a line of text, the text.
struct Line {
    // For a line of text this is `packed::text_line` plus the indent, so an indent of 2 is stored
    // as 6.
    uint8_t code;
    // Null for a border or a blank line; `packed_size` and `pack` both go by the null, not by the
    // code, to decide whether text and a NUL follow.
    const char* text;
};

constexpr Line top_border() {
    return {packed::top_border, nullptr};
}
constexpr Line bottom_border() {
    return {packed::bottom_border, nullptr};
}
constexpr Line blank_line() {
    return {packed::blank_line, nullptr};
}

// Indent and text together may fill at most the 77 inner columns. A longer line reaches the call
// of `text_does_not_fit`, which a constant expression may not make, so the build stops instead of
// the text running over the right border. The highest code is 4 + 77 = 81, well within a byte.
constexpr Line body(int indent, const char* text) {
    if (indent + text_length(text) > inner_width) text_does_not_fit();
    return {static_cast<uint8_t>(packed::text_line + indent), text};
}

// Splits the spare columns evenly; an odd one goes to the left.
constexpr Line centred(const char* text) {
    // "WELCOME" has 7 letters: (77 - 7 + 1) / 2 = 35 blanks on each side. "TO" leaves 75 columns,
    // so 38 go to the left and 37 to the right.
    return body((inner_width - text_length(text) + 1) / 2, text);
}

// Must count exactly the bytes that `pack` writes, because the result becomes the size of its
// array.
template <int rows>
constexpr int packed_size(const Line (&lines)[rows]) {
    int size = 1;  // the end of the screen
    // A text costs its code byte, its characters and its NUL: "TO" takes 4 bytes, a border 1.
    for (const Line& line : lines) size += line.text == nullptr ? 1 : 2 + text_length(line.text);
    return size;
}

// Wraps the array because a function cannot return a bare one.
template <int size>
struct Packed {
    char bytes[size];
};

// `size` has to be named by the caller, while `rows` is deduced from the array. A size that is too
// small makes the constant evaluation fail on a write past the end.
template <int size, int rows>
constexpr Packed<size> pack(const Line (&lines)[rows]) {
    Packed<size> packed{};
    int position = 0;
    for (const Line& line : lines) {
        packed.bytes[position++] = static_cast<char>(line.code);
        // No NUL is written here, since `unpack_line` skips one only after codes from `text_line`
        // upwards.
        if (line.text == nullptr) continue;
        for (const char* c = line.text; *c != 0; ++c) packed.bytes[position++] = *c;
        packed.bytes[position++] = '\0';
    }
    packed.bytes[position] = static_cast<char>(packed::end_of_screen);
    return packed;
}

// The length is tested first, so the two border positions are looked at only in a line of the full
// width.
constexpr bool is_frame(const char* line, char left, char right) {
    return text_length(line) == line_width && line[0] == left && line[line_width - 1] == right;
}

// Whether `screen` expands to `rows` lines of a box: borders at the top and
// the bottom, each line 79 bytes between its two border characters.
constexpr bool is_box(const char* screen, int rows) {
    char line[line_width + 1] = {};
    for (int row = 0; row < rows; ++row) {
        // The screen ended before `rows` lines were expanded.
        if (!unpack_line(screen, line)) return false;
        const bool top = row == 0;
        const bool bottom = row == rows - 1;
        const char left = top ? top_left : bottom ? bottom_left : vertical;
        const char right = top ? top_right : bottom ? bottom_right : vertical;
        if (!is_frame(line, left, right)) return false;
    }
    // One more call has to report the end; otherwise the screen holds more lines than its row
    // constant says.
    return !unpack_line(screen, line);
}

// A line too many does not compile. A line too few leaves a zeroed `Line`, whose code 0 reads as
// `end_of_screen`, and `is_box` then rejects the screen.
constexpr Line welcome_lines[welcome_rows] = {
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

// Text that carries on a sentence from the line above is indented by 5 instead of 2.
constexpr Line contents_lines[contents_rows] = {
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

constexpr Line prompt_lines[prompt_rows] = {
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

// The array is named twice: once to work out the size at compile time, once to be packed.
constexpr auto welcome_packed = pack<packed_size(welcome_lines)>(welcome_lines);
constexpr auto contents_packed = pack<packed_size(contents_lines)>(contents_lines);
constexpr auto prompt_packed = pack<packed_size(prompt_lines)>(prompt_lines);

static_assert(is_box(welcome_packed.bytes, welcome_rows));
static_assert(is_box(contents_packed.bytes, contents_rows));
static_assert(is_box(prompt_packed.bytes, prompt_rows));

}  // namespace

// A const at namespace scope is normally local to its file; the extern declaration in the header
// makes these three visible elsewhere. The packed arrays have static storage, so the pointers stay
// valid for the whole run.
const char* const welcome_screen = welcome_packed.bytes;
const char* const contents_screen = contents_packed.bytes;
const char* const prompt_screen = prompt_packed.bytes;

}  // namespace installer
