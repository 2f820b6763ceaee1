// SPDX-License-Identifier: GPL-2.0-or-later
// Batch files: each line read afresh from the file at its place, as DOS
// reads it, so that a file may be changed between two lines; its %0 to %9,
// %NAME% and %% put in; echoed behind the prompt while ECHO is on; Ctrl-C
// between two lines asks whether to end. CALL keeps the caller's frame in a
// memory block and comes back to it; a batch file named without CALL takes
// the place of the one that names it.
#include "commands.hpp"
#include "output.hpp"

namespace command {
namespace {

using platform::far_get;
using platform::far_set;

// A line's characters past what DOS keeps of it are passed over.
constexpr uint16_t longest_batch_line = line_size - 1;
constexpr uint32_t end_of_batch = 0xFFFFFFFF;

bool is_delimiter(char c) {
    return is_blank(c) || c == ',' || c == ';' || c == '=';
}

void save_frame(CommandData& data, uint16_t segment) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(&data.batch);
    for (uint16_t i = 0; i < sizeof data.batch; ++i)
        far_set(data.area.dos->far_address(segment, i), bytes[i]);
}

void load_frame(CommandData& data, uint16_t segment) {
    auto* bytes = reinterpret_cast<uint8_t*>(&data.batch);
    for (uint16_t i = 0; i < sizeof data.batch; ++i)
        bytes[i] = far_get(data.area.dos->far_address(segment, i));
}

// Ends the batch file being carried out and goes back to its caller.
void end_frame(CommandData& data) {
    if (data.batch_depth == 0) return;
    const uint16_t outer = data.batch.outer_segment;
    --data.batch_depth;
    if (outer != 0) {
        load_frame(data, outer);
        data.shell->free_memory(outer);
    }
    if (data.batch_depth == 0) data.echo_off = data.echo_before_batch;
}

// Reads the line at the frame's place into `line`, up to its line feed, a
// CR dropped; false at the end of the file (or at a Ctrl-Z in it). Gives
// the place of the line after it through the frame.
bool read_batch_line(CommandData& data, char* line) {
    BatchFrame& frame = data.batch;
    if (frame.position == end_of_batch) return false;
    platform::DosFiles& files = *data.handles;
    uint16_t handle = 0;
    if (!files.open_file(frame.path, platform::open_mode::read, handle)) {
        write_line(data, "Batch file missing");
        return false;
    }
    uint32_t position = 0;
    uint16_t length = 0;
    bool any = false;
    bool ended = false;
    if (files.seek_file(handle, platform::seek_origin::start, static_cast<int32_t>(frame.position),
                        position)) {
        uint8_t chunk[64];
        uint16_t done = 0;
        while (!ended && files.read_file(handle, chunk, sizeof chunk, done) && done > 0) {
            for (uint16_t i = 0; i < done; ++i) {
                const char c = static_cast<char>(chunk[i]);
                if (c == end_of_file) {
                    frame.position = end_of_batch;
                    ended = true;
                    break;
                }
                any = true;
                ++frame.position;
                if (c == line_feed) {
                    ended = true;
                    break;
                }
                if (c != carriage_return && length < longest_batch_line) line[length++] = c;
            }
        }
    }
    files.close_file(handle);
    line[length] = 0;
    return any;
}

// Word `index` of the frame's arguments (after the SHIFTs) into `out`.
void append_argument(CommandData& data, uint16_t index, char* out, uint16_t& length) {
    const char* c = data.batch.arguments;
    uint16_t word = 0;
    const uint16_t wanted = static_cast<uint16_t>(index + data.batch.shift);
    for (;;) {
        while (is_delimiter(*c)) ++c;
        if (*c == 0) return;
        if (word == wanted) break;
        while (*c != 0 && !is_delimiter(*c)) ++c;
        ++word;
    }
    for (; *c != 0 && !is_delimiter(*c) && length < longest_batch_line; ++c) out[length++] = *c;
}

// The raw line with %0 to %9, %NAME% and %% put in, into `data.line`.
void expand(CommandData& data, const char* raw) {
    char* out = data.line;
    uint16_t length = 0;
    char name[line_size];
    for (const char* c = raw; *c != 0 && length < longest_batch_line; ++c) {
        if (*c != '%') {
            out[length++] = *c;
            continue;
        }
        if (c[1] == '%') {
            out[length++] = '%';
            ++c;
        } else if (c[1] >= '0' && c[1] <= '9') {
            append_argument(data, static_cast<uint16_t>(c[1] - '0'), out, length);
            ++c;
        } else {
            // %NAME%; a % with no other behind it is dropped.
            uint16_t name_length = 0;
            const char* end = c + 1;
            while (*end != 0 && *end != '%' && name_length + 1 < line_size)
                name[name_length++] = *end++;
            if (*end != '%') continue;
            name[name_length] = 0;
            if (get_variable(data, name, data.argument, line_size)) {
                for (const char* v = data.argument; *v != 0 && length < longest_batch_line; ++v)
                    out[length++] = *v;
            }
            c = end;
        }
    }
    out[length] = 0;
}

void echo_command(CommandData& data, const char* line) {
    write_prompt(data);
    write_line(data, line);
}

// The next command of the batch file into `data.line`: the FOR loop's next
// run, else its next line that is no label; false at the file's end.
bool next_batch_command(CommandData& data) {
    char raw[line_size];
    for (;;) {
        if (data.batch.loop.active) {
            if (next_for_command(data, data.batch.loop)) {
                if (data.blank_line_pending) new_line(data);
                data.blank_line_pending = false;
                if (!data.echo_off) echo_command(data, data.line);
                return true;
            }
            continue;
        }
        if (!read_batch_line(data, raw)) return false;
        const char* start = raw;
        while (is_blank(*start)) ++start;
        if (*start == ':' || *start == 0) continue;
        if (data.blank_line_pending) new_line(data);
        data.blank_line_pending = false;
        expand(data, raw);
        const char* command = data.line;
        while (is_blank(*command)) ++command;
        if (*command != '@' && !data.echo_off) echo_command(data, data.line);
        return true;
    }
}

}  // namespace

void start_batch(CommandData& data, const char* arguments, bool call) {
    if (!data.handles->full_path(data.program_path, data.full_name) ||
        text_length(data.full_name) >= path_size) {
        write_line(data, "Bad command or file name");
        data.return_code = return_code::not_found;
        return;
    }
    if (data.batch_depth == 0) {
        data.echo_before_batch = data.echo_off;
        data.batch.outer_segment = 0;
    } else if (call) {
        uint16_t segment = 0;
        constexpr uint16_t paragraphs = (sizeof(BatchFrame) + 15) / 16;
        if (!data.shell->allocate_memory(paragraphs, segment)) {
            write_line(data, "Insufficient memory");
            data.return_code = return_code::failed;
            return;
        }
        save_frame(data, segment);
        data.batch.outer_segment = segment;
    }
    if (data.batch_depth == 0 || call) ++data.batch_depth;
    BatchFrame& frame = data.batch;
    for (uint16_t i = 0; i < path_size; ++i) frame.path[i] = data.full_name[i];
    uint16_t length = 0;
    for (const char* c = data.program_name; *c != 0 && length < longest_batch_line; ++c)
        frame.arguments[length++] = *c;
    for (const char* c = arguments; *c != 0 && length < longest_batch_line; ++c)
        frame.arguments[length++] = *c;
    frame.arguments[length] = 0;
    frame.position = 0;
    frame.shift = 0;
    frame.loop.active = false;
}

void end_all_batches(CommandData& data) {
    while (data.batch_depth > 0) end_frame(data);
}

void ask_terminate_batch(CommandData& data) {
    if (data.batch_depth == 0) return;
    for (;;) {
        write_text(data, "Terminate batch job (Y/N)? ");
        const InputKey key = read_input_key(data);
        const char answer = upper(key.character);
        if (answer == 'Y' || answer == 'N') {
            write_char(data, key.character);
            new_line(data);
            if (answer == 'Y') end_all_batches(data);
            return;
        }
        if (key.character == end_of_file && data.editor.input_ended) {
            new_line(data);
            end_all_batches(data);
            return;
        }
        new_line(data);
    }
}

bool run_batch(CommandData& data) {
    while (data.batch_depth > 0) {
        if (data.shell->take_break()) {
            write_line(data, "^C");
            ask_terminate_batch(data);
            continue;
        }
        if (!next_batch_command(data)) {
            end_frame(data);
            continue;
        }
        if (!execute_line(data)) {
            end_all_batches(data);
            return false;
        }
        data.blank_line_pending = !data.echo_off;
    }
    return true;
}

namespace handlers {

Outcome rem(CommandData&, const char*) {
    return Outcome::done;
}

Outcome pause(CommandData& data, const char*) {
    write_text(data, "Press any key to continue . . .");
    const InputKey key = read_input_key(data);
    if (key.character == ctrl_c) {
        write_line(data, "^C");
        ask_terminate_batch(data);
        return Outcome::done;
    }
    new_line(data);
    return Outcome::done;
}

Outcome shift(CommandData& data, const char*) {
    if (data.batch_depth > 0 && data.batch.shift < 255) ++data.batch.shift;
    return Outcome::done;
}

// GOTO :LABEL: the line after the first label whose first eight characters
// are the same, case aside; none ends the batch file.
Outcome goto_label(CommandData& data, const char* arguments) {
    if (data.batch_depth == 0) return Outcome::done;
    while (is_blank(*arguments) || *arguments == ':') ++arguments;
    char wanted[9];
    uint16_t length = 0;
    for (; arguments[length] != 0 && !is_delimiter(arguments[length]) && length < 8; ++length)
        wanted[length] = upper(arguments[length]);
    wanted[length] = 0;
    data.batch.loop.active = false;
    data.batch.position = 0;
    char raw[line_size];
    while (read_batch_line(data, raw)) {
        const char* c = raw;
        while (is_blank(*c)) ++c;
        if (*c != ':') continue;
        ++c;
        uint16_t i = 0;
        while (i < 8 && c[i] != 0 && !is_delimiter(c[i]) && upper(c[i]) == wanted[i]) ++i;
        if (i == length && (i == 8 || c[i] == 0 || is_delimiter(c[i]))) return Outcome::done;
    }
    write_line(data, "Label not found");
    end_frame(data);
    return Outcome::failed;
}

Outcome call(CommandData& data, const char* arguments) {
    const char* c = arguments;
    while (is_blank(*c)) ++c;
    uint16_t length = 0;
    while (c[length] != 0 && length + 1 < line_size) {
        data.second_argument[length] = c[length];
        ++length;
    }
    data.second_argument[length] = 0;
    for (uint16_t i = 0; i <= length; ++i) data.line[i] = data.second_argument[i];
    data.calling = true;
    const bool going_on = execute_command(data);
    data.calling = false;
    return going_on ? Outcome::kept : Outcome::exit;
}

}  // namespace handlers
}  // namespace command
