// SPDX-License-Identifier: GPL-2.0-or-later
// The outcome of a host call that can fail: its value, or what went wrong,
// in words for the user's message.
//
//     HostResult<Thing> r = open_thing(name);
//     if (!r) return host_failure(name + ": " + r.error());   // pass it on
//     use(*r);
#pragma once

#include <string>
#include <tl/expected.hpp>
#include <utility>

namespace platform::host {

template <class T = void>
using HostResult = tl::expected<T, std::string>;

inline tl::unexpected<std::string> host_failure(std::string message) {
    return tl::unexpected<std::string>(std::move(message));
}

}  // namespace platform::host
