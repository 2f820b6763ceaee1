// SPDX-License-Identifier: GPL-2.0-or-later
// Writes the options of the Linux programs as bash arrays, for the build to
// put into the completion script: the very table the programs read, so that
// the completion offers every option they take and no other.
#include <cstdio>
#include <string_view>

#include "option_reading.hpp"

int main() {
    std::printf("_quorlix_options=(-h");
    for (const frontend::OptionRow& row : frontend::option_rows) std::printf(" --%s", row.name);
    std::printf(")\n# Each value-taking option's value, as --help names it.\n");
    std::printf("declare -gA _quorlix_values=(");
    for (const frontend::OptionRow& row : frontend::option_rows) {
        if (row.value_name == nullptr) continue;
        // The value names go between single quotes.
        if (std::string_view(row.value_name).find('\'') != std::string_view::npos) return 1;
        std::printf(" [--%s]='%s'", row.name, row.value_name);
    }
    std::printf(" )\n");
    return std::ferror(stdout) != 0 || std::fflush(stdout) != 0 ? 1 : 0;
}
