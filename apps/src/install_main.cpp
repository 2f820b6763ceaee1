// quorlix-install: the installer on the emulated PC, in a Linux terminal.
#include <iostream>
#include <memory>

#include "installer/installer.hpp"
#include "platform/host/session.hpp"

namespace {

using platform::emulated::Machine;

// Code and data of the installer as the loader places it; its stack begins
// at the paragraph after.
constexpr uint16_t installer_image_paragraphs = 0x100;

void installer_entry(platform::Dos& dos) {
    auto& machine = static_cast<Machine&>(dos);
    installer::installer_main(*static_cast<installer::InstallerData*>(machine.program_data()));
}

}  // namespace

int main(int argc, char** argv) {
    const platform::host::ProgramInfo info{
        "quorlix-install", "The QUORLIX installer, run on an emulated PC with its own DOS"};
    platform::host::Options options;
    if (const auto status = platform::host::parse_command_line(argc, argv, info, options)) {
        return *status;
    }
    std::string error;
    const auto session = platform::host::Session::create(options, error);
    if (!session) {
        std::cerr << info.name << ": " << error << '\n';
        return platform::host::exit_status::bad_command_line;
    }
    Machine& machine = session->machine();
    // Value-initialised: the installer's data starts out as a loaded
    // program's static data does, all zero.
    auto data = std::make_unique<installer::InstallerData>();
    installer::bind(*data, machine);
    machine.attach_program_data(installer_entry, data.get());
    const platform::emulated::BuiltinProgram program{"INSTALL.COM", installer_entry,
                                                     installer_image_paragraphs};
    machine.loader().add_builtin(program);
    return session->run(program);
}
