// SPDX-License-Identifier: GPL-2.0-or-later
// The prompt and the commands that show or set the PC's state: DATE, TIME,
// VOL, BREAK, VERIFY and TRUENAME.
#include "commands.hpp"
#include "output.hpp"

namespace command {
namespace {

constexpr const char* weekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// ON or OFF alone, as BREAK and VERIFY take them; 0 for nothing, 1 for
// OFF, 2 for ON, 3 for anything else.
int on_or_off(CommandData& data, const char* arguments) {
    const char* position = arguments;
    if (!next_argument(position, data.argument)) return 0;
    if (next_argument(position, data.second_argument)) return 3;
    if (names_equal(data.argument, "OFF")) return 1;
    if (names_equal(data.argument, "ON")) return 2;
    return 3;
}

// Reads a line of input for DATE's and TIME's question: true when it was
// empty (the value stays) or cancelled, false for anything typed or the
// input's end. Ctrl-C ends the command, and in a batch file asks whether
// the batch job ends too.
bool empty_answer(CommandData& data) {
    read_line(data);
    if (data.editor.cancelled) {
        ask_terminate_batch(data);
        return true;
    }
    return data.line[0] == 0 && !data.editor.input_ended;
}

}  // namespace

void write_date(CommandData& data) {
    platform::DosDate date{};
    data.shell->get_date(date);
    write_text(data, weekdays[date.weekday % 7]);
    write_char(data, ' ');
    write_two_digits(data, date.month);
    write_char(data, '-');
    write_two_digits(data, date.day);
    write_char(data, '-');
    write_two_digits(data, static_cast<uint16_t>(date.year / 100));
    write_two_digits(data, static_cast<uint16_t>(date.year % 100));
}

void write_time(CommandData& data, bool twelve_hours) {
    platform::DosTime time{};
    data.shell->get_time(time);
    uint16_t hour = time.hour;
    if (twelve_hours) {
        hour = hour % 12 == 0 ? 12 : hour % 12;
        write_number(data, hour, 2);
    } else {
        write_number(data, hour, 2);
    }
    write_char(data, ':');
    write_two_digits(data, time.minute);
    write_char(data, ':');
    write_two_digits(data, time.second);
    write_char(data, '.');
    write_two_digits(data, time.hundredths);
    if (twelve_hours) write_char(data, time.hour < 12 ? 'a' : 'p');
}

void write_prompt(CommandData& data) {
    char text[line_size];
    if (!get_variable(data, "PROMPT", text, line_size)) copy_text(text, "$P$G", line_size);
    const uint8_t drive = static_cast<uint8_t>('A' + data.shell->current_drive());
    for (const char* c = text; *c != 0; ++c) {
        if (*c != '$') {
            write_char(data, *c);
            continue;
        }
        switch (upper(*++c)) {
            case 0:
                return;
            case 'P':
                write_current_directory(data, drive);
                break;
            case 'N':
                write_char(data, static_cast<char>(drive));
                break;
            case 'G':
                write_char(data, '>');
                break;
            case 'L':
                write_char(data, '<');
                break;
            case 'B':
                write_char(data, '|');
                break;
            case 'Q':
                write_char(data, '=');
                break;
            case '$':
                write_char(data, '$');
                break;
            case 'T':
                write_time(data, false);
                break;
            case 'D':
                write_date(data);
                break;
            case 'V':
                write_version(data);
                break;
            case 'H':
                write_text(data, "\b \b");
                break;
            case 'E':
                write_char(data, escape);
                break;
            case '_':
                new_line(data);
                break;
            default:
                break;
        }
    }
}

namespace handlers {

// The date is the host's: a new one typed is refused as DOS refuses a
// date it cannot set, and asked for again.
Outcome date(CommandData& data, const char* arguments) {
    const char* position = arguments;
    bool given = next_argument(position, data.argument);
    if (!given) {
        write_text(data, "Current date is ");
        write_date(data);
        new_line(data);
    }
    for (;;) {
        if (given) {
            write_line(data, "Invalid date");
            given = false;
        }
        write_text(data, "Enter new date (mm-dd-yy): ");
        if (empty_answer(data) || data.editor.input_ended) return Outcome::done;
        given = true;
    }
}

Outcome time(CommandData& data, const char* arguments) {
    const char* position = arguments;
    bool given = next_argument(position, data.argument);
    if (!given) {
        write_text(data, "Current time is ");
        write_time(data, true);
        new_line(data);
    }
    for (;;) {
        if (given) {
            write_line(data, "Invalid time");
            given = false;
        }
        write_text(data, "Enter new time: ");
        if (empty_answer(data) || data.editor.input_ended) return Outcome::done;
        given = true;
    }
}

Outcome vol(CommandData& data, const char* arguments) {
    const char* position = arguments;
    uint8_t drive = static_cast<uint8_t>('A' + data.shell->current_drive());
    if (next_argument(position, data.argument)) {
        if (data.argument[1] != ':' || data.argument[2] != 0) {
            write_line(data, "Invalid drive specification");
            return Outcome::failed;
        }
        if (!drive_is_valid(data, data.argument)) return Outcome::failed;
        drive = static_cast<uint8_t>(upper(data.argument[0]));
    }
    new_line(data);
    write_text(data, " Volume in drive ");
    write_char(data, static_cast<char>(drive));
    write_line(data, " has no label");
    return Outcome::done;
}

Outcome break_command(CommandData& data, const char* arguments) {
    switch (on_or_off(data, arguments)) {
        case 0:
            write_line(data, data.handles->break_checking() ? "BREAK is on" : "BREAK is off");
            return Outcome::done;
        case 1:
        case 2:
            data.handles->set_break_checking(names_equal(data.argument, "ON"));
            return Outcome::done;
        default:
            write_line(data, "Must specify ON or OFF");
            return Outcome::failed;
    }
}

Outcome verify(CommandData& data, const char* arguments) {
    switch (on_or_off(data, arguments)) {
        case 0:
            write_line(data, data.shell->verify() ? "VERIFY is on" : "VERIFY is off");
            return Outcome::done;
        case 1:
        case 2:
            data.shell->set_verify(names_equal(data.argument, "ON"));
            return Outcome::done;
        default:
            write_line(data, "Must specify ON or OFF");
            return Outcome::failed;
    }
}

Outcome truename(CommandData& data, const char* arguments) {
    const char* position = arguments;
    if (!next_argument(position, data.argument)) copy_text(data.argument, ".", line_size);
    if (!drive_is_valid(data, data.argument)) return Outcome::failed;
    if (!data.handles->full_path(data.argument, data.full_name)) {
        write_line(data, "Path not found");
        return Outcome::failed;
    }
    write_line(data, data.full_name);
    return Outcome::done;
}

}  // namespace handlers
}  // namespace command
