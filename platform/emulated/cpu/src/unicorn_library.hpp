// SPDX-License-Identifier: GPL-2.0-or-later
// The CPU library, loaded when the first DOS program runs rather than with
// the program: the native dialogue never pays for it.
#pragma once

#include <unicorn/unicorn.h>

#include <string>

namespace platform::emulated {

struct UnicornLibrary {
    decltype(&uc_open) open;
    decltype(&uc_close) close;
    decltype(&uc_mem_map_ptr) mem_map_ptr;
    decltype(&uc_reg_read) reg_read;
    decltype(&uc_reg_write) reg_write;
    decltype(&uc_reg_read_batch) reg_read_batch;
    decltype(&uc_reg_write_batch) reg_write_batch;
    decltype(&uc_hook_add) hook_add;
    decltype(&uc_emu_start) emu_start;
    decltype(&uc_emu_stop) emu_stop;
    decltype(&uc_ctl) ctl;
    decltype(&uc_strerror) strerror;
};

// The library's functions, loaded once; nullptr with `error` set when it
// cannot be loaded.
const UnicornLibrary* unicorn_library(std::string& error);

}  // namespace platform::emulated
