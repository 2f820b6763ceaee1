// SPDX-License-Identifier: GPL-2.0-or-later
#include <cstddef>

#include "installer/installer.hpp"

namespace installer {
namespace {

// The string that every entry of argument_table points to until an argument
// takes its place.
constexpr char empty_argument[] = "";

// Zeroes the object in place; a cleared copy would not fit on the 1,024-byte
// stack of the DOS build.
void clear(InstallerData& data) {
    auto* bytes = reinterpret_cast<uint8_t*>(&data);
    for (std::size_t i = 0; i < sizeof data; ++i) bytes[i] = 0;
}

}  // namespace

void bind(InstallerData& data, platform::Dos& dos) {
    clear(data);
    data.area.dos = &dos;
    data.console.dos = &dos;
    data.console.output_mode = console::dos_mode;
    data.files.area = &data.area;
    data.launcher.area = &data.area;
    for (platform::FarPtr& entry : data.argument_table) {
        entry = platform::far_from_near(empty_argument);
    }
}

}  // namespace installer
