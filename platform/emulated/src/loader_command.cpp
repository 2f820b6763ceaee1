// Z:\COMMAND.COM: the command interpreter as a built-in program.
#include <memory>

#include "command/command.hpp"
#include "platform/emulated/drives.hpp"
#include "platform/emulated/loader.hpp"

namespace platform::emulated {

namespace {

// Code and data as the loader places them; the stack begins at the paragraph
// after.
constexpr uint16_t command_image_paragraphs = 0x200;

// Each start gets a data object of its own, value-initialised as a loaded
// program's static data is.
void command_entry(Dos& dos) {
    const auto data = std::make_unique<command::CommandData>();
    command::bind(*data, dos);
    command::command_main(*data);
}

}  // namespace

void Loader::add_standard_programs(Drives& drives) {
    const BuiltinProgram program{"COMMAND.COM", command_entry, command_image_paragraphs};
    add_builtin(program);
    drives.add_builtin_file(program.name);
}

}  // namespace platform::emulated
