// SPDX-License-Identifier: GPL-2.0-or-later
// IF and FOR, at the prompt as in batch files.
#include "commands.hpp"
#include "output.hpp"

namespace command {
namespace {

// Items of a FOR set end at these characters. next_item passes over whole runs of them, so (A,,B)
// holds two items and no empty one.
bool is_item_delimiter(char c) {
    return is_blank(c) || c == ',' || c == ';' || c == '=';
}

// The word at `c` is `word` (case aside) and a blank or the end follows.
bool takes_word(const char*& c, const char* word) {
    // The word must be given in upper case, since only the text read is raised. c moves only on
    // success, so after a false the caller can try another word at the same place.
    const char* position = c;
    for (; *word != 0; ++word, ++position) {
        if (upper(*position) != *word) return false;
    }
    // Without this test "NOTE==X" would be taken as NOT with "E==X" behind it.
    if (*position != 0 && !is_blank(*position)) return false;
    c = position;
    while (is_blank(*c)) ++c;
    return true;
}

Outcome syntax_error(CommandData& data) {
    write_line(data, "Syntax error");
    return Outcome::failed;
}

// Carries out `command` (copied first: it may lie in `data.line`).
Outcome carry_out(CommandData& data, const char* command) {
    // The detour through second_argument keeps the command whole while data.line is rewritten. A
    // command too long for a line is cut at line_size - 1 characters.
    uint16_t length = 0;
    for (; command[length] != 0 && length + 1 < line_size; ++length)
        data.second_argument[length] = command[length];
    data.second_argument[length] = 0;
    // The "<=" carries the ending 0 across as well.
    for (uint16_t i = 0; i <= length; ++i) data.line[i] = data.second_argument[i];
    return execute_command(data) ? Outcome::kept : Outcome::exit;
}

// A file that `path` names: a pattern matching one, or a directory's "NUL".
bool exists(CommandData& data, const char* path) {
    // DOS file searches with attribute 0 pass over directories, so "DIR\NUL" has a branch of its
    // own that tests the directory part; other paths go to the search below.
    const uint16_t name = text::name_start(path);
    if (names_equal(path + name, "NUL")) {
        if (name == 0) return true;
        for (uint16_t i = 0; i < name; ++i) data.source[i] = path[i];
        data.source[name] = 0;
        // The backslash goes from "C:\DOS\" to leave "C:\DOS" for is_directory, but stays in "C:\"
        // and "\", where it is the root itself.
        if (name > 1 && data.source[name - 1] == '\\' && data.source[name - 2] != ':')
            data.source[name - 1] = 0;
        const uint16_t length = text_length(data.source);
        // What is left is a root or a bare drive such as "C:", which is taken as there without
        // asking DOS.
        if (length == 0 || data.source[length - 1] == '\\' || data.source[length - 1] == ':')
            return true;
        return is_directory(data, data.source);
    }
    // DOS writes a match into the current transfer area, so the address has to be set before the
    // search. This overwrites any search state there, which is why a FOR loop keeps its own copy.
    data.area.dos->set_transfer_address(platform::far_from_near(data.area.transfer_area));
    return data.area.dos->find_first(path, 0);
}

// Copies the set's next item at `loop.cursor` into `item`; false at its end.
bool next_item(ForLoop& loop, char* item) {
    // For "%f IN (A B) DO TYPE %f" the cursor starts at 7 and set_end is 10: the first call gives
    // A and leaves the cursor at 8, the second gives B and leaves it at 10, the third returns
    // false.
    uint16_t c = loop.cursor;
    while (c < loop.set_end && is_item_delimiter(loop.text[c])) ++c;
    if (c >= loop.set_end) return false;
    // item_start and cursor together mark the item in loop.text; next_match reads its directory
    // part from there on later runs, when item no longer holds it.
    loop.item_start = c;
    uint16_t length = 0;
    while (c < loop.set_end && !is_item_delimiter(loop.text[c])) item[length++] = loop.text[c++];
    item[length] = 0;
    loop.cursor = c;
    return true;
}

// The command with each "%V" for the item, into `data.line`.
void substitute(CommandData& data, const ForLoop& loop, const char* item) {
    uint16_t length = 0;
    for (const char* c = loop.text + loop.command; *c != 0 && length + 1 < line_size; ++c) {
        // The letter is compared with its case, so %f and %F differ. At the end of the text c[1]
        // is the ending 0, so nothing past it is read.
        if (c[0] == '%' && c[1] == loop.variable) {
            for (const char* i = item; *i != 0 && length + 1 < line_size; ++i)
                data.line[length++] = *i;
            // Passes over the letter; the loop's own step passes over the "%".
            ++c;
        } else {
            data.line[length++] = *c;
        }
    }
    data.line[length] = 0;
}

// The search's next match, behind the item's directory part.
bool next_match(CommandData& data, ForLoop& loop, bool first, char* item) {
    platform::Dos& dos = *data.area.dos;
    dos.set_transfer_address(platform::far_from_near(data.area.transfer_area));
    bool found = false;
    if (first) {
        found = dos.find_first(item, 0);
    } else {
        // The command run since the last match may have searched with the same transfer area, so
        // the saved state goes back before DOS is asked for the next match.
        for (uint16_t i = 0; i < sizeof loop.find_state; ++i)
            data.area.transfer_area[i] = loop.find_state[i];
        found = dos.find_next();
    }
    if (!found) return false;
    // Each match moves DOS's state on, so it is saved again every time and not only after the
    // first search.
    for (uint16_t i = 0; i < sizeof loop.find_state; ++i)
        loop.find_state[i] = data.area.transfer_area[i];
    uint16_t length = 0;
    for (uint16_t i = loop.item_start; i < loop.cursor && !is_item_delimiter(loop.text[i]); ++i)
        item[length++] = loop.text[i];
    item[length] = 0;
    // DOS gives back a bare name. The pattern is cut after its directory part and the name goes
    // there: "C:\T\*.TXT" with A.TXT found becomes "C:\T\A.TXT".
    length = text::name_start(item);
    const char* name =
        reinterpret_cast<const char*>(data.area.transfer_area + platform::FindRecord::name_offset);
    for (; *name != 0 && length + 1 < line_size; ++name) item[length++] = *name;
    item[length] = 0;
    return true;
}

}  // namespace

// An open search is used up before the set's next item is taken. With X.TXT and Y.TXT on the disk,
// (A *.TXT B) gives A, X.TXT, Y.TXT, B. A plain item is used whether or not such a file exists; a
// pattern without a match is passed over.
bool next_for_command(CommandData& data, ForLoop& loop) {
    char item[line_size];
    for (;;) {
        if (loop.searching) {
            if (next_match(data, loop, false, item)) break;
            loop.searching = false;
        }
        if (!next_item(loop, item)) {
            // Frees the slot, so that for_command accepts a new FOR.
            loop.active = false;
            return false;
        }
        if (!has_wildcard(item)) break;
        if (next_match(data, loop, true, item)) {
            loop.searching = true;
            break;
        }
    }
    substitute(data, loop, item);
    return true;
}

namespace handlers {

Outcome if_command(CommandData& data, const char* arguments) {
    const char* c = arguments;
    while (is_blank(*c)) ++c;
    const bool negated = takes_word(c, "NOT");
    bool condition = false;
    if (takes_word(c, "ERRORLEVEL")) {
        uint16_t level = 0;
        if (*c < '0' || *c > '9') return syntax_error(data);
        for (; *c >= '0' && *c <= '9'; ++c) level = static_cast<uint16_t>(level * 10 + (*c - '0'));
        if (!is_blank(*c)) return syntax_error(data);
        // True for the level or anything above it: with a return code of 2, both ERRORLEVEL 1 and
        // ERRORLEVEL 2 hold.
        condition = data.errorlevel >= level;
    } else if (takes_word(c, "EXIST")) {
        uint16_t length = 0;
        for (; *c != 0 && !is_blank(*c) && length + 1 < line_size; ++c)
            data.argument[length++] = *c;
        data.argument[length] = 0;
        if (length == 0) return syntax_error(data);
        condition = exists(data, data.argument);
    } else {
        // STRING1==STRING2, blanks allowed around the "==".
        const char* first = c;
        while (*c != 0 && !is_blank(*c) && !(c[0] == '=' && c[1] == '=')) ++c;
        const uint16_t first_length = static_cast<uint16_t>(c - first);
        while (is_blank(*c)) ++c;
        if (c[0] != '=' || c[1] != '=') return syntax_error(data);
        c += 2;
        while (is_blank(*c)) ++c;
        const char* second = c;
        while (*c != 0 && !is_blank(*c)) ++c;
        const uint16_t second_length = static_cast<uint16_t>(c - second);
        // Equal lengths are required first, which keeps the loop inside both strings. The
        // comparison minds case, so A==a is false.
        condition = first_length == second_length;
        for (uint16_t i = 0; condition && i < first_length; ++i) condition = first[i] == second[i];
    }
    while (is_blank(*c)) ++c;
    // A missing command is an error even when the condition is false. "A== DIR" ends here too: DIR
    // is taken as the second string and nothing follows it.
    if (*c == 0) return syntax_error(data);
    // The command runs only when condition and negated differ, which covers IF and IF NOT in one
    // test.
    if (condition == negated) return Outcome::done;
    return carry_out(data, c);
}

// FOR %V IN (SET) DO COMMAND.
Outcome for_command(CommandData& data, const char* arguments) {
    const bool in_batch = data.batch_depth > 0;
    ForLoop& loop = in_batch ? data.batch.loop : data.prompt_loop;
    // Tested before loop.text is written, since a FOR inside a FOR's command would otherwise
    // overwrite the loop that is running it.
    if (loop.active) {
        write_line(data, "FOR cannot be nested");
        return Outcome::failed;
    }
    uint16_t length = 0;
    while (is_blank(*arguments)) ++arguments;
    // The loop needs its own copy of the text: each run writes data.line anew. The positions found
    // below are offsets into this copy.
    for (; arguments[length] != 0 && length + 1 < line_size; ++length)
        loop.text[length] = arguments[length];
    loop.text[length] = 0;
    const char* c = loop.text;
    if (c[0] != '%' || c[1] == 0 || c[1] == '%' || !is_blank(c[2])) return syntax_error(data);
    loop.variable = c[1];
    c += 2;
    while (is_blank(*c)) ++c;
    if (!takes_word(c, "IN") || *c != '(') return syntax_error(data);
    loop.cursor = static_cast<uint16_t>(c + 1 - loop.text);
    while (*c != 0 && *c != ')') ++c;
    if (*c != ')') return syntax_error(data);
    loop.set_end = static_cast<uint16_t>(c - loop.text);
    ++c;
    while (is_blank(*c)) ++c;
    if (!takes_word(c, "DO") || *c == 0) return syntax_error(data);
    loop.command = static_cast<uint16_t>(c - loop.text);
    loop.searching = false;
    // Set only after the whole syntax has passed, so an error above leaves the slot free.
    loop.active = true;
    // In a batch file, the batch's loop carries out each run as a line.
    if (in_batch) return Outcome::done;
    while (next_for_command(data, loop)) {
        if (!execute_line(data)) {
            loop.active = false;
            return Outcome::exit;
        }
    }
    return Outcome::kept;
}

}  // namespace handlers
}  // namespace command
