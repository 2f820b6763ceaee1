// SPDX-License-Identifier: GPL-2.0-or-later
#include <memory>

#include "command/command.hpp"
#include "command/more.hpp"
#include "programs/programs.hpp"

namespace programs {
namespace {

// Code and data as the loader places them; the stack begins at the paragraph
// after.
constexpr uint16_t command_image_paragraphs = 0x200;

// Each start gets a data object of its own, value-initialised as a loaded
// program's static data is. The interpreter's return code ends it, as its
// start-up code would end it on DOS.
uint8_t command_entry(platform::Dos& dos, platform::DosShell& shell) {
    const auto data = std::make_unique<command::CommandData>();
    command::bind(*data, dos, shell);
    return command::command_main(*data);
}

// MORE.COM: a small program, with data of its own for each start.
constexpr uint16_t more_image_paragraphs = 0x40;

uint8_t more_entry(platform::Dos& dos, platform::DosShell& shell) {
    const auto data = std::make_unique<command::MoreData>();
    data->dos = &dos;
    data->shell = &shell;
    return command::more_main(*data);
}

}  // namespace

platform::emulated::BuiltinProgram more() {
    return {"MORE.COM", more_entry, more_image_paragraphs};
}

platform::emulated::BuiltinProgram command_interpreter() {
    return {"COMMAND.COM", command_entry, command_image_paragraphs};
}

std::vector<platform::emulated::BuiltinProgram> standard_programs() {
    return {command_interpreter(), more()};
}

}  // namespace programs
