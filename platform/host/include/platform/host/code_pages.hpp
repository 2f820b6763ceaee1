// SPDX-License-Identifier: GPL-2.0-or-later
// The PC's code pages, their glyphs taken from the C library's conversion
// tables (iconv).
#pragma once

#include <cstdint>

#include "platform/emulated/devices/code_page.hpp"
#include "platform/host/host_result.hpp"

namespace platform::host {

// The code pages that can be chosen, in order.
inline constexpr uint16_t code_page_numbers[] = {437, 850, 852, 857, 860, 861, 863, 865, 866, 869};

// Code page `number` with the glyph of every byte; a message when it is
// none of code_page_numbers or the C library cannot convert it. A byte the
// library gives no character for shows as a blank. 437 is the PC's own
// table, which the machine always has.
HostResult<emulated::CodePage> load_code_page(uint16_t number);

}  // namespace platform::host
