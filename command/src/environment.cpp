// SPDX-License-Identifier: GPL-2.0-or-later
// The interpreter's environment: a block of its own with room to grow, as
// COMMAND.COM keeps one, which SET, PATH and PROMPT change and every
// program run gets a copy of; and SET, PATH and PROMPT themselves.
#include "commands.hpp"
#include "output.hpp"

namespace command {
namespace {

using platform::far_add;
using platform::far_get;
using platform::far_set;
using platform::FarPtr;

// Built anew from the segment for each access, so offsets stay usable when take_environment moves
// the block.
FarPtr environment_at(CommandData& data, uint16_t offset) {
    return data.area.dos->far_address(data.environment, offset);
}

// Reads as zero beyond the block, so a scan for the end of a string stops there.
uint8_t byte_at(CommandData& data, uint16_t offset) {
    return offset < data.environment_size ? far_get(environment_at(data, offset)) : 0;
}

// The offset of the empty entry that ends the strings.
uint16_t strings_end(CommandData& data) {
    // Each string ends in a zero and an empty one ends them all. For "A=1" and "B=2", 4 bytes each
    // with their zeros, the result is 8; for an empty block it is 0.
    uint16_t offset = 0;
    while (offset < data.environment_size && byte_at(data, offset) != 0) {
        while (offset < data.environment_size && byte_at(data, offset) != 0) ++offset;
        ++offset;
    }
    return offset;
}

// The offset of NAME's entry, or strings_end when there is none.
uint16_t find_entry(CommandData& data, const char* name) {
    uint16_t offset = 0;
    while (offset < data.environment_size && byte_at(data, offset) != 0) {
        uint16_t i = 0;
        while (name[i] != 0 &&
               upper(static_cast<char>(byte_at(data, offset + i))) == upper(name[i]))
            ++i;
        // The '=' must follow directly, so looking for PATH does not stop at an entry named PATHX.
        // Case is ignored in the name.
        if (name[i] == 0 && byte_at(data, offset + i) == '=') return offset;
        while (offset < data.environment_size && byte_at(data, offset) != 0) ++offset;
        ++offset;
    }
    return offset;
}

void remove_entry(CommandData& data, uint16_t entry) {
    const uint16_t end = strings_end(data);
    // find_entry gives the end when there is no such entry, so its result can be passed here
    // unchecked.
    if (entry >= end) return;
    uint16_t length = 0;
    while (byte_at(data, entry + length) != 0) ++length;
    ++length;
    // Runs up to and including the empty entry, so the strings stay ended. With "A=1" removed from
    // the two above, bytes 4 to 8 move to 0 to 4. Going upwards is needed, as the ranges may
    // overlap.
    for (uint16_t i = entry; i + length <= end; ++i)
        far_set(environment_at(data, i), byte_at(data, i + length));
}

}  // namespace

void take_environment(CommandData& data) {
    platform::Dos& dos = *data.area.dos;
    platform::ProgramPrefix prefix(dos.far_address(dos.program_layout().psp_segment, 0));
    const uint16_t old_segment = prefix.env_segment();
    data.environment = old_segment;
    // A provisional limit for strings_end to scan the old block with; the real size is set below
    // on both ways out.
    data.environment_size = 0x7FFF;
    const uint16_t used = static_cast<uint16_t>(strings_end(data) + 1);
    uint16_t paragraphs = environment_paragraphs;
    // Keeps more than 240 bytes free behind long strings: 1000 bytes used give 62 + 16 = 78
    // paragraphs, or 1248 bytes.
    if (used / 16 + 16 > paragraphs) paragraphs = static_cast<uint16_t>(used / 16 + 16);
    uint16_t segment = 0;
    if (!data.shell->allocate_memory(paragraphs, segment)) {
        // No room: the block it was given, with no room to grow.
        data.environment_size = used;
        return;
    }
    for (uint16_t i = 0; i < used; ++i)
        far_set(dos.far_address(segment, i), far_get(dos.far_address(old_segment, i)));
    data.environment = segment;
    data.environment_size = static_cast<uint16_t>(paragraphs * 16);
    prefix.set_env_segment(segment);
    // DOS copies a program's environment from the segment in this block, so it has to name the new
    // one for later changes to reach programs.
    data.launcher.exec_block.env_segment = segment;
    // Freed last, since the copy above reads from it.
    data.shell->free_memory(old_segment);
}

bool get_variable(CommandData& data, const char* name, char* value, uint16_t size) {
    const uint16_t entry = find_entry(data, name);
    // The caller gets an empty string when the variable is missing. A value too long for `size` is
    // cut, and the result is still true.
    value[0] = 0;
    if (byte_at(data, entry) == 0) return false;
    uint16_t offset = static_cast<uint16_t>(entry + text_length(name) + 1);
    uint16_t length = 0;
    for (; byte_at(data, offset) != 0 && length + 1 < size; ++offset)
        value[length++] = static_cast<char>(byte_at(data, offset));
    value[length] = 0;
    return true;
}

bool set_variable(CommandData& data, const char* name, const char* value) {
    // The old entry goes first, so a name never appears twice and its space is free for the new
    // one, which is added at the end.
    remove_entry(data, find_entry(data, name));
    // An empty value means removal, which is how "SET NAME=", "PATH ;" and a plain PROMPT clear
    // theirs.
    if (value[0] == 0) return true;
    uint16_t end = strings_end(data);
    // Name, '=', value and the closing zero: PATH with "C:\" needs 4 + 1 + 3 + 1 = 9 bytes, and
    // the test below adds one for the empty entry.
    const uint16_t needed = static_cast<uint16_t>(text_length(name) + 1 + text_length(value) + 1);
    // The new entry and the empty one behind it.
    if (end + needed + 1 > data.environment_size) return false;
    for (const char* c = name; *c != 0; ++c)
        far_set(environment_at(data, end++), static_cast<uint8_t>(upper(*c)));
    far_set(environment_at(data, end++), '=');
    for (const char* c = value; *c != 0; ++c)
        far_set(environment_at(data, end++), static_cast<uint8_t>(*c));
    far_set(environment_at(data, end++), 0);
    // `end` is not moved on here: this zero is the empty entry, and the next variable is written
    // over it.
    far_set(environment_at(data, end), 0);
    return true;
}

namespace handlers {

Outcome set(CommandData& data, const char* arguments) {
    while (is_blank(*arguments)) ++arguments;
    if (*arguments == 0) {
        uint16_t offset = 0;
        while (offset < data.environment_size && byte_at(data, offset) != 0) {
            for (; offset < data.environment_size && byte_at(data, offset) != 0; ++offset)
                write_char(data, static_cast<char>(byte_at(data, offset)));
            new_line(data);
            ++offset;
        }
        return Outcome::done;
    }
    uint16_t length = 0;
    // Everything before the '=' is the name, blanks included, so "SET A =1" sets "A ".
    while (arguments[length] != 0 && arguments[length] != '=' && length + 1 < line_size) {
        data.argument[length] = arguments[length];
        ++length;
    }
    data.argument[length] = 0;
    // A name too long for the buffer stops short of its '=' and ends up here too.
    if (arguments[length] != '=' || length == 0) {
        write_line(data, "Syntax error");
        return Outcome::failed;
    }
    if (!set_variable(data, data.argument, arguments + length + 1)) {
        write_line(data, "Out of environment space");
        return Outcome::failed;
    }
    return Outcome::done;
}

Outcome path(CommandData& data, const char* arguments) {
    while (is_blank(*arguments)) ++arguments;
    if (*arguments == 0) {
        // The value is read into data.argument, the buffer that a new path is built in further
        // down.
        if (!get_variable(data, "PATH", data.argument, line_size) || data.argument[0] == 0) {
            write_line(data, "No Path");
        } else {
            write_text(data, "PATH=");
            write_line(data, data.argument);
        }
        return Outcome::done;
    }
    // "PATH ;" clears it; any other value is kept in upper case, the
    // blanks behind it cut off.
    uint16_t length = 0;
    for (; arguments[length] != 0 && length + 1 < line_size; ++length)
        data.argument[length] = upper(arguments[length]);
    while (length > 0 && is_blank(data.argument[length - 1])) --length;
    data.argument[length] = 0;
    // Emptied so that set_variable removes the entry and a later PATH shows "No Path".
    if (data.argument[0] == ';' && data.argument[1] == 0) data.argument[0] = 0;
    if (!set_variable(data, "PATH", data.argument)) {
        write_line(data, "Out of environment space");
        return Outcome::failed;
    }
    return Outcome::done;
}

Outcome prompt(CommandData& data, const char* arguments) {
    while (is_blank(*arguments)) ++arguments;
    // The text is stored as typed, case and closing blanks included, since a prompt may need them.
    if (!set_variable(data, "PROMPT", arguments)) {
        write_line(data, "Out of environment space");
        return Outcome::failed;
    }
    return Outcome::done;
}

}  // namespace handlers
}  // namespace command
