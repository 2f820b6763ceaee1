// quorlix-install: the installer on the emulated PC, in a Linux terminal.
#include <memory>

#include "installer/installer.hpp"
#include "platform/host/session.hpp"

namespace {

using platform::emulated::Machine;

// Code and data of the installer as the loader places it; its stack begins
// at the paragraph after.
constexpr uint16_t installer_image_paragraphs = 0x100;

// Each start of the installer gets data of its own, value-initialised as a
// loaded program's static data is (all zero), so that a second copy started
// from the first one cannot touch its buffers.
void installer_entry(platform::Dos& dos) {
    const auto data = std::make_unique<installer::InstallerData>();
    installer::bind(*data, dos);
    installer::installer_main(*data);
}

}  // namespace

int main(int argc, char** argv) {
    const platform::host::ProgramInfo info{
        "quorlix-install", "The QUORLIX installer, run on an emulated PC with its own DOS"};
    int status = 0;
    const auto session = platform::host::start_session(argc, argv, info, status);
    if (!session) return status;
    Machine& machine = session->machine();
    const platform::emulated::BuiltinProgram program{"INSTALL.COM", installer_entry,
                                                     installer_image_paragraphs};
    machine.loader().add_builtin(program);
    return session->run(program);
}
