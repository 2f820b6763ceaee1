// SPDX-License-Identifier: GPL-2.0-or-later
#include "option_reading.hpp"

#include <getopt.h>

#include <algorithm>
#include <string_view>

namespace frontend {

namespace {

// getopt_long gives 'h' for -h and --help, and first_code + the index for
// the other options, which have no short form.
constexpr int first_code = 256;

constexpr std::array<::option, option::count + 1> getopt_table() {
    std::array<::option, option::count + 1> table{};
    for (size_t i = 0; i < option::count; ++i) {
        const OptionRow& row = option_rows[i];
        table[i] = {row.name, row.value_name == nullptr ? no_argument : required_argument, nullptr,
                    i == option::help ? 'h' : first_code + static_cast<int>(i)};
    }
    return table;
}
constexpr std::array<::option, option::count + 1> long_options = getopt_table();

std::string dashed(size_t index) {
    return std::string("--") + option_rows[index].name;
}

// The options whose names start with `name`: the one named in full alone
// when there is one, as getopt_long takes it.
std::vector<size_t> options_named(std::string_view name) {
    std::vector<size_t> found;
    for (size_t i = 0; i < option::count; ++i) {
        const std::string_view full = option_rows[i].name;
        if (full == name) return {i};
        if (full.starts_with(name)) found.push_back(i);
    }
    return found;
}

// What is wrong with the option `word` that getopt_long answered with
// `code` and `optopt`, in our words rather than its own (which would also
// follow the locale).
std::string fault_of(int code, int fault_option, std::string_view word) {
    if (fault_option > 0 && fault_option < first_code && fault_option != 'h')
        return std::string("there is no option -") + static_cast<char>(fault_option);
    const size_t index =
        fault_option == 'h' ? option::help : static_cast<size_t>(fault_option - first_code);
    if (code == ':') {
        return dashed(index) + " needs a value (" + option_rows[index].value_name + ")";
    }
    if (fault_option != 0) return dashed(index) + " takes no value";
    if (word.starts_with("--")) word.remove_prefix(2);
    word = word.substr(0, word.find('='));
    const std::vector<size_t> named = options_named(word);
    if (word.empty() || named.empty()) return "there is no option --" + std::string(word);
    std::string text = "--" + std::string(word) + " could be";
    for (size_t i = 0; i < named.size(); ++i) {
        text += (i == 0 ? " " : i + 1 == named.size() ? " or " : ", ") + dashed(named[i]);
    }
    return text + "; write more of it";
}

}  // namespace

Reading read_options(int argc, const char* const* argv, const char* name, Scan& scan,
                     std::string& fault) {
    // getopt_long takes the words as char* const*: with "+" it neither
    // reorders them nor writes them; with ":" it writes no message and
    // tells a missing value apart.
    std::vector<char*> words{const_cast<char*>(name)};
    for (int i = 1; i < argc; ++i) words.push_back(const_cast<char*>(argv[i]));
    words.push_back(nullptr);
    const int count = static_cast<int>(words.size()) - 1;
    optind = 0;  // glibc starts again at words[1] and reads the option string anew
    opterr = 0;
    for (;;) {
        const int code = getopt_long(count, words.data(), "+:h", long_options.data(), nullptr);
        if (code == -1) break;
        if (code == 'h') return Reading::help;
        if (code < first_code) {
            // A long option's fault has passed its word; a short one's
            // is in optopt.
            fault = fault_of(code, optopt, words[static_cast<size_t>(std::max(optind - 1, 1))]);
            return Reading::fault;
        }
        const size_t index = static_cast<size_t>(code - first_code);
        if (index == option::version) return Reading::version;
        scan.values[index].emplace_back(optarg != nullptr ? optarg : "");
    }
    for (int i = optind; i < count; ++i) scan.arguments.emplace_back(words[static_cast<size_t>(i)]);
    return Reading::done;
}

}  // namespace frontend
