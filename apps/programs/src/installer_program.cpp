// SPDX-License-Identifier: GPL-2.0-or-later
#include <memory>

#include "installer/installer.hpp"
#include "programs/programs.hpp"

namespace programs {
namespace {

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

platform::emulated::BuiltinProgram installer() {
    return {"INSTALL.COM", installer_entry, installer_image_paragraphs};
}

}  // namespace programs
