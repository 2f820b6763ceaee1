// INSTALL.COM's entry, called by the start-up code: the installer's one data
// area and the DOS services it runs on.
#include "installer/installer.hpp"
#include "platform/realmode/realmode_dos.hpp"

extern "C" [[noreturn]] void quorlix_entry() {
    static constinit platform::realmode::RealModeDos dos;
    static constinit installer::InstallerData data{};
    installer::bind(data, dos);
    installer::installer_main(data);
}
