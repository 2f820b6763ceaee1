// SPDX-License-Identifier: GPL-2.0-or-later
// The host folder of a drive as a path: absolute and without detours.
#pragma once

#include <string>

namespace frontend {

// The folder this program runs in; empty when it cannot be named (removed,
// or out of reach).
std::string current_folder();

// `path` behind `base` unless it starts at the root, then in lexically
// normal form: no empty or "." elements, no "name/.." and no ".." at the
// root, a last "/" kept (and left where a "." or "name/.." ended it), "."
// for nothing. The text alone is looked at, as std::filesystem's
// lexically_normal() does.
std::string normal_path(const std::string& base, const std::string& path);

}  // namespace frontend
