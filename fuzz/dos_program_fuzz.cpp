// SPDX-License-Identifier: GPL-2.0-or-later
// Random COM images on the emulated PC's CPU, each as a child of a built-in
// parent on a real host folder mounted as C:, beside which lies a folder
// that no program may see or change. Every run ends (by itself, by a fault
// or by the CPU time limit) and never takes the host program down.
// Input: the COM image.
#include "child_program.hpp"
#include "platform/emulated/kernel/dos_image.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    static fuzz::ProgramFolders folders("file");
    if (size > platform::emulated::max_com_size) return 0;
    folders.fill_inside(input, size);
    fuzz::run_child_program(folders, "yn\r");
    return 0;
}
