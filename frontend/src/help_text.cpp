// SPDX-License-Identifier: GPL-2.0-or-later
#include "help_text.hpp"

namespace frontend {

namespace {

// Two columns: the name from the third column, the help from the 31st.
void add_row(std::string& text, const std::string& name, const char* help) {
    // The two blanks count towards the 30 columns. The size is tested because resize would
    // otherwise cut a name of more than 28 characters.
    std::string row = "  " + name;
    if (row.size() < 30) row.resize(30, ' ');
    text += row + help + '\n';
}

}  // namespace

// Builds the whole text in memory, so that the caller can write it at once.
std::string help_text(const char* name, const char* description, std::span<const OptionRow> options,
                      const char* arguments_help, const std::string& footer) {
    std::string text = std::string(description) + "\nUsage: " + name +
                       " [OPTIONS] [--] [ARG...]\n\nPositionals:\n";
    add_row(text, "ARG ...", arguments_help);
    text += "\nOptions:\n";
    for (const OptionRow& option : options) {
        std::string shown = std::string("--") + option.name;
        // Recognises the first row by its address, so the loop has to bind references, not copies,
        // and --help has to come first in `options`.
        if (&option == &options.front()) shown = "-h," + shown;
        // Gives rows such as "--drive LETTER=FOLDER ...", the dots marking an option that may be
        // repeated.
        if (option.value_name != nullptr) shown += std::string(" ") + option.value_name;
        if (option.repeatable) shown += " ...";
        add_row(text, shown, option.help);
    }
    text +=
        "A value follows its option as --name VALUE or --name=VALUE; a long option may be "
        "abbreviated to a start that no other one has (--dr for --drive).\n";
    return text + "\n" + footer + "\n";
}

}  // namespace frontend
