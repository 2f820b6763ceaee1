#include "command/command.hpp"
#include "commands.hpp"
#include "installer/strings.hpp"
#include "output.hpp"

namespace command {
namespace {

using platform::far_add;
using platform::far_get;

constexpr char carriage_return = '\r';
constexpr char backspace = '\b';
constexpr char ctrl_c = '\x03';

// Copies the program's command tail into `line`, NUL-terminated.
void take_command_tail(CommandData& data) {
    platform::Dos& dos = *data.area.dos;
    const platform::ProgramPrefix prefix(dos.far_address(dos.program_layout().psp_segment, 0));
    uint8_t count = prefix.tail_count();
    if (count > max_line_length) count = max_line_length;
    uint16_t length = 0;
    for (; length < count; ++length) {
        const char c = static_cast<char>(far_get(far_add(prefix.tail_text(), length)));
        if (c == carriage_return) break;
        data.line[length] = c;
    }
    data.line[length] = 0;
}

void write_prompt(CommandData& data) {
    write_current_directory(data, static_cast<uint8_t>('A' + data.area.dos->current_drive()));
    write_char(data, '>');
}

bool is_drive_change(const char* word, uint16_t length) {
    return length == 2 && word[1] == ':';
}

void change_drive(CommandData& data, char letter) {
    platform::Dos& dos = *data.area.dos;
    const uint8_t drive = static_cast<uint8_t>(upper(letter) - 'A');
    dos.select_drive(drive);
    if (dos.current_drive() != drive) write_line(data, "Invalid drive");
}

void echo_command(CommandData& data, const char* arguments) {
    if (is_blank(*arguments)) ++arguments;
    const char* rest = arguments;
    while (is_blank(*rest)) ++rest;
    if (*rest == 0) {
        write_line(data, "ECHO is on");
        return;
    }
    write_line(data, arguments);
}

void clear_screen(CommandData& data) {
    console::set_bios_output(data.console);
    console::print_text(data.console, "\x1B[2J");
    console::set_dos_output(data.console);
}

// Runs the command word as a program, with the rest of the line as its tail.
void run_external(CommandData& data, const char* arguments) {
    const uint16_t length = text_length(arguments);
    // The tail text, its CR and its NUL behind the transfer area's count byte.
    if (length + 2 > static_cast<uint16_t>(sizeof data.area.transfer_area - 1)) {
        write_line(data, "Bad command or file name");
        return;
    }
    char* tail = reinterpret_cast<char*>(data.area.transfer_area + 1);
    for (uint16_t i = 0; i < length; ++i) tail[i] = arguments[i];
    tail[length] = carriage_return;
    tail[length + 1] = 0;
    if (!launcher::run_program(data.launcher, data.program_name, tail)) {
        write_line(data, "Bad command or file name");
        return;
    }
    data.return_code = static_cast<uint8_t>(data.area.status_word & 0xFF);
}

}  // namespace

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

bool next_argument(const char*& position, char* out) {
    while (is_blank(*position)) ++position;
    if (*position == 0) return false;
    uint16_t length = 0;
    out[length++] = *position++;
    while (*position != 0 && !is_blank(*position) && *position != '/') out[length++] = *position++;
    out[length] = 0;
    return true;
}

void bind(CommandData& data, platform::Dos& dos) {
    data.area.dos = &dos;
    data.console.dos = &dos;
    data.console.output_mode = console::dos_mode;
    data.files.area = &data.area;
    data.launcher.area = &data.area;
    // Keep only the interpreter's own memory, as the installer does at start-up,
    // so that the programs it runs can be loaded; a child may hold all of it.
    launcher::take_own_memory_and_environment(data.launcher);
    data.return_code = 0;
}

void read_line(CommandData& data) {
    platform::Dos& dos = *data.area.dos;
    uint16_t length = 0;
    for (;;) {
        const char key = static_cast<char>(dos.read_key());
        if (key == carriage_return) break;
        if (key == 0) {
            dos.read_key();  // the code of an extended key, not used
        } else if (key == backspace) {
            if (length == 0) continue;
            --length;
            write_text(data, "\b \b");
        } else if (key == ctrl_c) {
            write_text(data, "^C");
            length = 0;
            break;
        } else if (static_cast<uint8_t>(key) >= 0x20 && length < max_line_length) {
            data.line[length++] = key;
            write_char(data, key);
        }
    }
    data.line[length] = 0;
    new_line(data);
}

bool execute_line(CommandData& data) {
    const char* position = data.line;
    while (is_blank(*position)) ++position;
    if (*position == 0) return true;
    // The command word ends at a blank or a slash: "dir/w" is DIR with /W.
    uint16_t length = 0;
    while (position[length] != 0 && !is_blank(position[length]) && position[length] != '/') {
        data.program_name[length] = position[length];
        ++length;
    }
    data.program_name[length] = 0;
    const char* word = data.program_name;
    const char* arguments = position + length;

    if (is_drive_change(word, length)) {
        change_drive(data, word[0]);
    } else if (names_equal(word, "DIR")) {
        dir_command(data, arguments);
    } else if (names_equal(word, "DEL") || names_equal(word, "ERASE")) {
        del_command(data, arguments);
    } else if (names_equal(word, "REN") || names_equal(word, "RENAME")) {
        ren_command(data, arguments);
    } else if (names_equal(word, "CD") || names_equal(word, "CHDIR")) {
        cd_command(data, arguments);
    } else if (names_equal(word, "ECHO")) {
        echo_command(data, arguments);
    } else if (names_equal(word, "CLS")) {
        clear_screen(data);
    } else if (names_equal(word, "VER")) {
        new_line(data);
        write_line(data, "QUORLIX emulated PC, DOS version 5.00");
        new_line(data);
    } else if (names_equal(word, "EXIT")) {
        return false;
    } else {
        run_external(data, arguments);
    }
    return true;
}

void command_main(CommandData& data) {
    take_command_tail(data);
    const char* position = data.line;
    while (is_blank(*position)) ++position;
    if (position[0] == '/' && upper(position[1]) == 'C') {
        // Move the command to the start of the line and carry it out.
        char* destination = data.line;
        for (const char* source = position + 2;; ++source) {
            *destination++ = *source;
            if (*source == 0) break;
        }
        execute_line(data);
        data.area.dos->end_program(data.return_code);
    }
    for (;;) {
        new_line(data);
        write_prompt(data);
        read_line(data);
        if (!execute_line(data)) break;
    }
    data.area.dos->end_program(data.return_code);
    __builtin_unreachable();  // the virtual call hides its noreturn from the compiler
}

}  // namespace command
