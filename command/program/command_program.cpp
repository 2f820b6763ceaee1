#include <memory>

#include "command/command.hpp"
#include "command/program.hpp"

namespace command {

namespace {
// Code and data as the loader places them; the stack begins at the paragraph
// after.
constexpr uint16_t image_paragraphs = 0x200;
}  // namespace

void command_entry(platform::Dos& dos) {
    // Value-initialised, as a loaded program's static data is.
    const auto data = std::make_unique<CommandData>();
    bind(*data, dos);
    command_main(*data);
}

const platform::emulated::BuiltinProgram& command_program() {
    static const platform::emulated::BuiltinProgram program{"COMMAND.COM", command_entry,
                                                            image_paragraphs};
    return program;
}

void add_command_program(platform::emulated::Machine& machine) {
    machine.loader().add_builtin(command_program());
}

}  // namespace command
