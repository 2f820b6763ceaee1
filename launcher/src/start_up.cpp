#include "installer/strings.hpp"
#include "launcher/launcher.hpp"

namespace launcher {
namespace {

// The new block ends this many paragraphs past the stack segment's base: the
// 1,024-byte stack and 512 bytes above its top.
constexpr uint16_t paragraphs_above_stack = 0x60;

}  // namespace

void take_own_memory_and_environment(Launcher& launcher) {
    platform::Dos& dos = *launcher.area->dos;
    const platform::ProgramLayout layout = dos.program_layout();
    dos.resize_memory(
        layout.psp_segment,
        static_cast<uint16_t>(layout.stack_segment - layout.psp_segment + paragraphs_above_stack));
    const uint16_t env_segment =
        platform::ProgramPrefix(dos.far_address(layout.psp_segment, 0)).env_segment();
    launcher.exec_block.env_segment = env_segment;
    launcher.path_value = installer::find_env_var(dos, env_segment, "PATH");
}

}  // namespace launcher
