// SPDX-License-Identifier: GPL-2.0-or-later
// The far pointers of the bottom room (base/far.hpp), under the names by which
// the DOS interface and its users know them.
#pragma once

#include "base/far.hpp"

namespace platform {

using base::far_add;
using base::far_from_near;
using base::far_get;
using base::far_get_dword;
using base::far_get_word;
using base::far_set;
using base::far_set_dword;
using base::far_set_word;
using base::FarPtr;
#if defined(QUORLIX_REAL_MODE)
using base::data_segment;
#endif

}  // namespace platform
