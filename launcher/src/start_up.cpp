// SPDX-License-Identifier: GPL-2.0-or-later
#include "launcher/environment.hpp"
#include "launcher/launcher.hpp"
#include "text/strings.hpp"

namespace launcher {

void take_own_memory_and_environment(Launcher& launcher) {
    platform::Dos& dos = *launcher.area->dos;
    const platform::ProgramLayout layout = dos.program_layout();
    // The block keeps the code, the data, the stack and 512 bytes above it.
    dos.resize_memory(layout.psp_segment,
                      static_cast<uint16_t>(layout.stack_segment - layout.psp_segment +
                                            platform::paragraphs_kept_from_stack));
    const uint16_t env_segment =
        platform::ProgramPrefix(dos.far_address(layout.psp_segment, 0)).env_segment();
    launcher.exec_block.env_segment = env_segment;
    launcher.path_value = find_env_var(dos, env_segment, "PATH");
}

}  // namespace launcher
