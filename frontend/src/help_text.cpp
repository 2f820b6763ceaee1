// SPDX-License-Identifier: GPL-2.0-or-later
#include "help_text.hpp"

#include <algorithm>

namespace frontend {

namespace {

// The help of an option starts in this column (counted from 0).
constexpr size_t help_column = 30;

// `words` as lines of at most `width` columns: the first behind `first`,
// every further one behind `indent` blanks. A word longer than a line
// stands alone on its line.
std::string fill(const std::string& first, size_t indent, const std::string& words, size_t width) {
    std::string text;
    std::string line = first;
    size_t start = 0;
    bool line_has_word = false;
    while (start < words.size()) {
        const size_t end = std::min(words.find(' ', start), words.size());
        const std::string word = words.substr(start, end - start);
        start = end + 1;
        if (word.empty()) continue;
        if (line_has_word && line.size() + 1 + word.size() > width) {
            text += line + '\n';
            line = std::string(indent, ' ');
            line_has_word = false;
        }
        if (line_has_word) line += ' ';
        line += word;
        line_has_word = true;
    }
    return text + line + '\n';
}

// Two columns: the name from the third column, the help from help_column
// on, on a line of its own when the name reaches that far.
void add_row(std::string& text, const std::string& name, const char* help) {
    std::string row = "  " + name;
    if (row.size() + 2 > help_column) {
        text += row + '\n';
        row.clear();
    }
    row.resize(help_column, ' ');
    text += fill(row, help_column, help, help_width);
}

}  // namespace

std::string wrapped(const std::string& words, size_t indent) {
    return fill(std::string(indent, ' '), indent, words, help_width);
}

std::string help_text(const char* name, const char* description, std::span<const OptionRow> options,
                      const char* arguments_help, const std::string& footer) {
    std::string text = std::string(description) + "\nUsage: " + name +
                       " [OPTIONS] [--] [ARG...]\n\nPositionals:\n";
    add_row(text, "ARG ...", arguments_help);
    text += "\nOptions:\n";
    for (const OptionRow& option : options) {
        std::string shown = std::string("--") + option.name;
        if (&option == &options.front()) shown = "-h, " + shown;
        if (option.value_name != nullptr) shown += std::string(" ") + option.value_name;
        if (option.repeatable) shown += " ...";
        add_row(text, shown, option.help);
    }
    text += wrapped(
        "A value follows its option as --name VALUE or --name=VALUE; a long option may be "
        "abbreviated to a start that no other one has (--dr for --drive).",
        0);
    return text + "\n" + footer + "\n";
}

}  // namespace frontend
