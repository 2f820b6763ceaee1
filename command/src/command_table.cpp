// Looking commands up in the table, and the help it holds.
#include "commands.hpp"
#include "output.hpp"

namespace command {

const CommandSpec* find_command(const char* word) {
    for (const CommandSpec& spec : command_table) {
        if (names_equal(word, spec.name)) return &spec;
        if (spec.alias != nullptr && names_equal(word, spec.alias)) return &spec;
    }
    return nullptr;
}

bool asks_for_help(const char* arguments) {
    for (const char* c = arguments; c[0] != 0; ++c) {
        if (c[0] == '/' && c[1] == '?') return true;
    }
    return false;
}

namespace {

void write_syntax(CommandData& data, const char* name, const char* syntax) {
    write_text(data, name);
    if (syntax[0] != 0) write_char(data, ' ');
    write_line(data, syntax);
}

}  // namespace

void write_command_help(CommandData& data, const CommandSpec& spec) {
    write_line(data, spec.summary);
    new_line(data);
    write_syntax(data, spec.name, spec.syntax);
    if (spec.alias != nullptr) write_syntax(data, spec.alias, spec.syntax);
}

namespace handlers {

Outcome help(CommandData& data, const char* arguments) {
    const char* position = arguments;
    if (next_argument(position, data.argument)) {
        const CommandSpec* spec = find_command(data.argument);
        if (spec == nullptr) {
            write_text(data, "Help not available for this command - ");
            write_line(data, data.argument);
            return Outcome::failed;
        }
        write_command_help(data, *spec);
        return Outcome::done;
    }
    for (const CommandSpec& spec : command_table) {
        uint16_t width = text_length(spec.name);
        write_text(data, spec.name);
        if (spec.alias != nullptr) {
            write_text(data, ", ");
            write_text(data, spec.alias);
            width = static_cast<uint16_t>(width + 2 + text_length(spec.alias));
        }
        for (; width < help_name_width; ++width) write_char(data, ' ');
        write_line(data, spec.summary);
    }
    new_line(data);
    write_line(data, "A drive letter and a colon (D:) makes that drive the current one.");
    write_line(data, "Any other command is run as a program, from the current directory or PATH.");
    write_line(data, "HELP and a command, or the command and /?, shows what it does.");
    return Outcome::done;
}

}  // namespace handlers
}  // namespace command
