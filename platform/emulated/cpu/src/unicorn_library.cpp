// SPDX-License-Identifier: GPL-2.0-or-later
#include "unicorn_library.hpp"

#include <dlfcn.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORLIX_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QUORLIX_ADDRESS_SANITIZER 1
#endif

namespace platform::emulated {

namespace {

// The library binds some 37000 of its own symbols when it is loaded. Looked
// up in its own scope first, each is found at the first object instead of
// after every library of the program: about a quarter less loading work.
// The address sanitizer refuses such a scope (its allocator must be seen
// first), so its builds load the library the ordinary way.
#if defined(QUORLIX_ADDRESS_SANITIZER)
constexpr int load_flags = RTLD_NOW | RTLD_LOCAL;
#else
constexpr int load_flags = RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND;
#endif

template <class Function>
bool take(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

bool load(UnicornLibrary& functions, std::string& error) {
    void* library = dlopen("libunicorn.so.2", load_flags);
    if (library == nullptr) {
        const char* reason = dlerror();
        error = reason != nullptr ? reason : "libunicorn.so.2 cannot be loaded";
        return false;
    }
    const bool all =
        take(library, "uc_open", functions.open) && take(library, "uc_close", functions.close) &&
        take(library, "uc_mem_map_ptr", functions.mem_map_ptr) &&
        take(library, "uc_reg_read", functions.reg_read) &&
        take(library, "uc_reg_write", functions.reg_write) &&
        take(library, "uc_reg_read_batch", functions.reg_read_batch) &&
        take(library, "uc_reg_write_batch", functions.reg_write_batch) &&
        take(library, "uc_hook_add", functions.hook_add) &&
        take(library, "uc_emu_start", functions.emu_start) &&
        take(library, "uc_emu_stop", functions.emu_stop) &&
        take(library, "uc_ctl", functions.ctl) && take(library, "uc_strerror", functions.strerror);
    // Kept loaded for the rest of the run either way: the engines made from
    // it live as long as the machine.
    if (!all) error = "libunicorn.so.2 lacks a function this program calls";
    return all;
}

}  // namespace

const UnicornLibrary* unicorn_library(std::string& error) {
    static UnicornLibrary functions{};
    static std::string load_error;
    static const bool loaded = load(functions, load_error);
    error = load_error;
    return loaded ? &functions : nullptr;
}

}  // namespace platform::emulated
