// SPDX-License-Identifier: GPL-2.0-or-later
// DOS file names: the 11-byte name-and-extension form that DOS compares,
// the check of 8.3 names, and the DOS name a host file appears under.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace platform::emulated {

// Eight name bytes and three extension bytes, blank-padded, upper case;
// '?' matches any byte, a blank among them.
using FcbName = std::array<char, 11>;

// Parses one path component. With `wildcards`, '?' and '*' are taken ('*'
// fills the rest of its field with '?') and the name part may be empty.
// "." and ".." give the forms of a directory's own entries. False for
// anything that is no 8.3 name: an invalid character, a name longer than 8
// or an extension longer than 3 characters, a second dot, or a blank that is
// not trailing padding of its field.
bool parse_fcb_name(std::string_view text, bool wildcards, FcbName& name);

// "NAME.EXT", or "NAME" for a blank extension.
std::string fcb_to_text(const FcbName& name);

bool fcb_matches(const FcbName& pattern, const FcbName& name);

// The canonical upper-case form of a DOS file name; false when `text` is no
// valid name without wildcards.
bool canonical_dos_name(std::string_view text, std::string& name);

// The DOS name a host entry appears under: its upper-case form, when that is
// a canonical 8.3 name as it stands. Other host names have no DOS name.
bool dos_name_for_host(std::string_view host_name, std::string& name);

char dos_upper(char c);
std::string dos_upper(std::string_view text);

}  // namespace platform::emulated
