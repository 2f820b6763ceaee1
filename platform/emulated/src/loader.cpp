// TEMPORARY stand-in until program loading lands: only built-in programs are
// known, and nothing is loaded.
#include "platform/emulated/loader.hpp"

namespace platform::emulated {

const BuiltinProgram* Loader::find_builtin(const std::string& name) const {
    for (const BuiltinProgram& program : builtins_) {
        if (name == program.name) return &program;
    }
    return nullptr;
}

bool Loader::load_and_execute(Machine&, const char*, ExecBlock&, uint16_t& error) {
    error = 2;
    return false;
}

}  // namespace platform::emulated
