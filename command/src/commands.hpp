// The internal commands and what they share.
#pragma once

#include "command/command.hpp"
#include "installer/strings.hpp"

namespace command {

// Takes the next argument at `position` into `out` (line_size bytes): a
// switch, "/" and what follows up to a blank or the next slash, or else a word
// up to a blank or a slash. False when only blanks are left.
bool next_argument(const char*& position, char* out);
bool is_blank(char c);

void dir_command(CommandData& data, const char* arguments);
void del_command(CommandData& data, const char* arguments);
void ren_command(CommandData& data, const char* arguments);
void cd_command(CommandData& data, const char* arguments);

// Whether `path` (no wildcards) names a directory.
bool is_directory(CommandData& data, const char* path);
using installer::has_wildcard;

}  // namespace command
