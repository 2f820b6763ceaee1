// SPDX-License-Identifier: GPL-2.0-or-later
// INT 21h, file control blocks: none is served yet, so each of their
// functions answers as an unknown one.
#include "service.hpp"

namespace platform::emulated {

Services dos_fcb_services() {
    return {};
}

}  // namespace platform::emulated
