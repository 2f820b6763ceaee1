// SPDX-License-Identifier: GPL-2.0-or-later
// The prompt's line editing: overtype and insert, Backspace and Del, the
// cursor keys, Esc, F1 to F5 with the last line as the template, and Up
// and Down through the earlier lines. The line is redrawn through the BIOS cursor, so that it
// may wrap over several screen rows. A Ctrl-Z typed is kept in the line and
// shown as "^Z" in two cells; the line given ends before it.
#include "commands.hpp"
#include "output.hpp"
#include "text/scan_codes.hpp"

namespace command {
namespace {

constexpr int16_t screen_columns = 80;

namespace scan = text::scan;

void copy_text(char* destination, const char* source) {
    uint16_t i = 0;
    for (; source[i] != 0 && i < max_line_length; ++i) destination[i] = source[i];
    destination[i] = 0;
}

bool same_text(const char* first, const char* second) {
    for (; *first == *second; ++first, ++second) {
        if (*first == 0) return true;
    }
    return false;
}

// The screen cells that the line's first `count` characters take.
uint16_t cells(const LineEditor& editor, uint16_t count) {
    uint16_t taken = count;
    for (uint16_t i = 0; i < count; ++i)
        taken = static_cast<uint16_t>(taken + (editor.text[i] == end_of_file));
    return taken;
}

void place_cursor(CommandData& data, uint16_t offset) {
    const int16_t cell = static_cast<int16_t>(data.editor.start + cells(data.editor, offset));
    const int16_t safe = cell < 0 ? 0 : cell;
    data.area.dos->set_cursor_position(0, static_cast<uint8_t>(safe / screen_columns),
                                       static_cast<uint8_t>(safe % screen_columns));
}

// Writes the line from `from` to its end and `erase` blank cells behind it,
// then puts the cursor back where it stands in the line.
void redraw(CommandData& data, uint16_t from, uint16_t erase) {
    LineEditor& editor = data.editor;
    place_cursor(data, from);
    for (uint16_t i = from; i < editor.length; ++i) {
        if (editor.text[i] == end_of_file) {
            write_text(data, "^Z");
        } else {
            write_char(data, editor.text[i]);
        }
    }
    for (uint16_t i = 0; i < erase; ++i) write_char(data, ' ');
    // Where the writing ended tells where the line begins now, should the
    // screen have scrolled under it.
    uint8_t row = 0;
    uint8_t column = 0;
    data.shell->get_cursor_position(row, column);
    editor.start = static_cast<int16_t>(row * screen_columns + column -
                                        (cells(editor, editor.length) + erase));
    place_cursor(data, editor.cursor);
}

void type_char(CommandData& data, char c) {
    LineEditor& editor = data.editor;
    if (editor.insert || editor.cursor == editor.length) {
        if (editor.length >= max_line_length) {
            write_char(data, bell);
            return;
        }
        for (uint16_t i = editor.length; i > editor.cursor; --i)
            editor.text[i] = editor.text[i - 1];
        ++editor.length;
    }
    editor.text[editor.cursor] = c;
    const uint16_t from = editor.cursor++;
    redraw(data, from, 0);
}

void remove_at(CommandData& data, uint16_t position) {
    LineEditor& editor = data.editor;
    const uint16_t erase = editor.text[position] == end_of_file ? 2 : 1;
    for (uint16_t i = position; i + 1 < editor.length; ++i) editor.text[i] = editor.text[i + 1];
    --editor.length;
    redraw(data, position, erase);
}

void replace_line(CommandData& data, const char* text) {
    LineEditor& editor = data.editor;
    const uint16_t old_cells = cells(editor, editor.length);
    copy_text(editor.text, text);
    editor.length = text_length(editor.text);
    editor.cursor = editor.length;
    const uint16_t new_cells = cells(editor, editor.length);
    redraw(data, 0, old_cells > new_cells ? old_cells - new_cells : 0);
}

// Where the template stands: under the cursor, or further on after F4.
uint16_t template_position(const LineEditor& editor) {
    const uint16_t at = static_cast<uint16_t>(editor.cursor + editor.template_skip);
    const uint16_t length = text_length(editor.last_line);
    return at < length ? at : length;
}

// F1 (one character), F2 (up to a character) and F3 (all): the template's
// characters from where it stands on, over what stands at the cursor.
void copy_from_template(CommandData& data, uint16_t count) {
    LineEditor& editor = data.editor;
    const uint16_t last_length = text_length(editor.last_line);
    const uint16_t from = editor.cursor;
    uint16_t at = template_position(editor);
    for (; count > 0 && at < last_length && editor.cursor < max_line_length; --count) {
        editor.text[editor.cursor] = editor.last_line[at++];
        if (editor.cursor == editor.length) ++editor.length;
        ++editor.cursor;
    }
    if (editor.cursor != from) redraw(data, from, 0);
}

// F2 and F4 take the next key typed as the character to look for; the
// template is searched from the character after where it stands, so that
// the character standing there is passed over. 0: not found.
uint16_t characters_before_typed(CommandData& data) {
    const InputKey key = read_input_key(data);
    if (key.character == 0) return 0;
    const LineEditor& editor = data.editor;
    const uint16_t at = template_position(editor);
    const uint16_t length = text_length(editor.last_line);
    for (uint16_t i = static_cast<uint16_t>(at + 1); i < length; ++i) {
        if (editor.last_line[i] == key.character) return static_cast<uint16_t>(i - at);
    }
    return 0;
}

// F5: the line typed becomes the template; "@" marks it, and the line is
// typed again on the next row, from the column where it began.
void line_to_template(CommandData& data) {
    LineEditor& editor = data.editor;
    editor.text[editor.length] = 0;
    copy_text(editor.last_line, editor.text);
    place_cursor(data, editor.length);
    write_char(data, '@');
    const int16_t column = static_cast<int16_t>(editor.start % screen_columns);
    new_line(data);
    for (int16_t i = 0; i < column; ++i) write_char(data, ' ');
    editor.length = 0;
    editor.cursor = 0;
    editor.template_skip = 0;
    editor.text[0] = 0;
    uint8_t row = 0;
    uint8_t cursor_column = 0;
    data.shell->get_cursor_position(row, cursor_column);
    editor.start = static_cast<int16_t>(row * screen_columns + cursor_column);
}

void recall(CommandData& data, int direction) {
    LineEditor& editor = data.editor;
    if (direction < 0 && editor.recalled > 0) {
        --editor.recalled;
    } else if (direction > 0 && editor.recalled < editor.history_count) {
        ++editor.recalled;
    } else {
        return;
    }
    replace_line(data,
                 editor.recalled == editor.history_count ? "" : editor.history[editor.recalled]);
}

void move_cursor(CommandData& data, uint16_t to) {
    data.editor.cursor = to;
    place_cursor(data, to);
}

// The template keys keep F4's skip; every other key puts the template back
// under the cursor.
void extended_key(CommandData& data, uint8_t scan_code) {
    LineEditor& editor = data.editor;
    switch (scan_code) {
        case scan::f1:
            copy_from_template(data, 1);
            return;
        case scan::f2:
            copy_from_template(data, characters_before_typed(data));
            return;
        case scan::f3:
            copy_from_template(data, max_line_length);
            return;
        case scan::f4:
            editor.template_skip =
                static_cast<uint16_t>(editor.template_skip + characters_before_typed(data));
            return;
        case scan::f5:
            line_to_template(data);
            return;
        case scan::f6:
            // DOS's end-of-file mark, as Ctrl-Z types it.
            type_char(data, end_of_file);
            break;
        case scan::left:
            if (editor.cursor > 0) move_cursor(data, static_cast<uint16_t>(editor.cursor - 1));
            break;
        case scan::right:
            if (editor.cursor < editor.length)
                move_cursor(data, static_cast<uint16_t>(editor.cursor + 1));
            break;
        case scan::home:
            move_cursor(data, 0);
            break;
        case scan::end:
            move_cursor(data, editor.length);
            break;
        case scan::del:
            if (editor.cursor < editor.length) remove_at(data, editor.cursor);
            break;
        case scan::up:
            recall(data, -1);
            break;
        case scan::down:
            recall(data, 1);
            break;
        case scan::insert:
            editor.insert = !editor.insert;
            break;
        default:
            break;
    }
    editor.template_skip = 0;
}

// Keeps a finished line for F1, F3 and recall; an empty line or a repeat
// of the newest one is not recalled twice.
void remember_line(CommandData& data) {
    LineEditor& editor = data.editor;
    copy_text(editor.last_line, editor.text);
    if (editor.length == 0) return;
    if (editor.history_count > 0 &&
        same_text(editor.history[editor.history_count - 1], editor.text))
        return;
    if (editor.history_count == history_lines) {
        for (uint16_t i = 0; i + 1 < history_lines; ++i)
            copy_text(editor.history[i], editor.history[i + 1]);
        --editor.history_count;
    }
    copy_text(editor.history[editor.history_count++], editor.text);
}

void begin_line(CommandData& data) {
    LineEditor& editor = data.editor;
    editor.length = 0;
    editor.cursor = 0;
    editor.text[0] = 0;
    editor.recalled = editor.history_count;
    editor.template_skip = 0;
    // Every line begins in overtype, as DOS's line input does.
    editor.insert = false;
    uint8_t row = 0;
    uint8_t column = 0;
    data.shell->get_cursor_position(row, column);
    editor.start = static_cast<int16_t>(row * screen_columns + column);
}

}  // namespace

InputKey read_input_key(CommandData& data) {
    platform::DosShell& shell = *data.shell;
    LineEditor& editor = data.editor;
    if (editor.input_ended) return {end_of_file, 0};
    for (;;) {
        const char c = static_cast<char>(shell.read_key_direct());
        if (c == end_of_file && shell.input_ended()) editor.input_ended = true;
        const bool after_carriage_return = editor.after_carriage_return;
        editor.after_carriage_return = c == carriage_return;
        if (c == 0) return {0, shell.read_key_direct()};
        if (c == line_feed && after_carriage_return) continue;
        return {c == line_feed ? static_cast<char>(carriage_return) : c, 0};
    }
}

void read_line(CommandData& data) {
    LineEditor& editor = data.editor;
    begin_line(data);
    bool cancelled = false;
    for (;;) {
        const InputKey key = read_input_key(data);
        // The end of the input ends the line too: a last line without a
        // line end is carried out.
        if (key.character == carriage_return ||
            (key.character == end_of_file && editor.input_ended))
            break;
        if (key.character == ctrl_c) {
            cancelled = true;
            break;
        }
        if (key.character == 0) {
            extended_key(data, key.scan_code);
            continue;
        }
        // Only a character overtyped keeps the template where F4 left it,
        // one ahead for each character, as the cursor is.
        if (editor.insert || key.character == backspace || key.character == escape)
            editor.template_skip = 0;
        if (key.character == backspace) {
            if (editor.cursor > 0) {
                --editor.cursor;
                remove_at(data, editor.cursor);
            }
        } else if (key.character == escape) {
            replace_line(data, "");
            editor.recalled = editor.history_count;
        } else if (static_cast<uint8_t>(key.character) >= 0x20 || key.character == end_of_file) {
            type_char(data, key.character);
        }
    }
    place_cursor(data, editor.length);
    editor.text[editor.length] = 0;
    if (cancelled) {
        write_text(data, "^C");
        editor.length = 0;
        editor.text[0] = 0;
    } else {
        remember_line(data);
    }
    copy_text(data.line, editor.text);
    editor.cancelled = cancelled;
    // The line ends at a Ctrl-Z typed.
    editor.ended_by_ctrl_z = false;
    for (char* c = data.line; *c != 0; ++c) {
        if (*c == end_of_file) {
            *c = 0;
            editor.ended_by_ctrl_z = true;
            break;
        }
    }
    new_line(data);
}

}  // namespace command
