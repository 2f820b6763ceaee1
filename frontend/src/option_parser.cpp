// SPDX-License-Identifier: GPL-2.0-or-later
#include "option_parser.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace frontend::option_parser {

namespace {

// A character that may follow "-" or "--" in an option's name.
bool starts_name(char c) {
    return c != '-' && c != '!' && c != ' ' && c != '\n';
}

// "--" alone is too short to be one, and "---x" fails at its third character; take() then tries
// such words in its later branches.
bool is_long(const std::string& word) {
    return word.size() > 2 && word[0] == '-' && word[1] == '-' && starts_name(word[2]);
}

// "-x...", but "-5" (a number) is an argument.
bool is_short(const std::string& word) {
    return word.size() > 1 && word[0] == '-' && starts_name(word[1]) &&
           !(word[1] >= '0' && word[1] <= '9');
}

// The names in the table begin with "--", which + 2 steps over. Only the full name matches; -1
// means that no option has it.
int find_option(std::span<const OptionSpec> options, const std::string& name) {
    for (size_t i = 0; i < options.size(); ++i) {
        if (name == options[i].name + 2) return static_cast<int>(i);
    }
    return -1;
}

std::string value_missing(const OptionSpec& option) {
    return std::string(option.name) + ": 1 required " + option.value_name + " missing";
}

// Goes through argv once, from left to right, and files each word in the Scan. take() chooses by
// the word's form; take_long() may also use up the word after it, and take_short() may leave a
// remainder in pending_ to be read before argv goes on.
class Scanner {
  public:
    Scanner(int argc, const char* const* argv, std::span<const OptionSpec> options, Scan& result)
        : argc_(argc), argv_(argv), options_(options), result_(result) {
        // One empty list for each option, so that an option's index in the table is also its index
        // in `values`.
        result_.values.assign(options.size(), {});
    }

    std::optional<std::string> run() {
        while (!pending_.empty() || next_ < argc_) {
            std::string word = pending_.empty() ? argv_[next_++] : std::move(pending_);
            // A string that was moved from has no certain content, and the loop's condition reads
            // pending_ again.
            pending_.clear();
            if (const std::optional<std::string> failure = take(word)) return failure;
        }
        return std::nullopt;
    }

  private:
    std::optional<std::string> take(const std::string& word) {
        // Tested first: after "--" even a second "--" is an argument.
        if (arguments_only_) {
            result_.arguments.push_back(word);
        } else if (word == "--") {
            arguments_only_ = true;
        } else if (is_long(word)) {
            return take_long(word);
        } else if (is_short(word)) {
            take_short(word);
        } else {
            result_.arguments.push_back(word);
        }
        return std::nullopt;
    }

    std::optional<std::string> take_long(const std::string& word) {
        const size_t equals = word.find('=');
        // Without "=" the count is npos - 2, which substr cuts to the end of the word; "--drive=C"
        // gives "drive".
        const int index = find_option(options_, word.substr(2, equals - 2));
        if (index < 0) {
            // Not an error yet: the scan goes on, and the caller finds the word in `unexpected`.
            result_.unexpected.push_back(word);
            return std::nullopt;
        }
        const OptionSpec& option = options_[static_cast<size_t>(index)];
        std::vector<std::string>& values = result_.values[static_cast<size_t>(index)];
        std::string value = equals == std::string::npos ? "" : word.substr(equals + 1);
        if (option.value_name == nullptr) {
            // A flag never takes the next word; "--flag" and "--flag=" both store "true".
            values.push_back(value.empty() || value == "{}" ? "true" : value);
        } else if (!value.empty()) {
            // An empty value counts as none, so "--name=" takes the next word just as "--name"
            // does.
            values.push_back(value);
        } else if (next_ < argc_) {
            // Taken without a look at its form, so even "--" or another option can become the
            // value.
            values.push_back(argv_[next_++]);
        } else {
            return value_missing(option);
        }
        return std::nullopt;
    }

    // Only -h is known; what follows it is read as the next word, behind a "-".
    void take_short(const std::string& word) {
        if (word[1] != 'h') {
            result_.unexpected.push_back(word);
            return;
        }
        // Index 0 is --help by the rule that it comes first in the table, which therefore cannot
        // be empty.
        result_.values[0].push_back("true");
        if (word.size() > 2) {
            // "-hx" leaves "-x", which is reported as unexpected; "-h5" leaves "-5", which is an
            // argument.
            pending_.assign(1, '-');
            pending_.append(word, 2);
        }
    }

    int argc_;
    const char* const* argv_;
    std::span<const OptionSpec> options_;
    Scan& result_;
    // Starts behind the program's name.
    int next_ = 1;
    std::string pending_;
    bool arguments_only_ = false;
};

// Changes A to Z only, whatever the locale.
std::string lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// Expects a letter already in lower case. Digits are settled here as well: "0" is false, "1" to
// "9" are true.
std::optional<bool> letter_truth(char c) {
    if (c >= '1' && c <= '9') return true;
    if (c == '0' || c == 'f' || c == 'n' || c == '-') return false;
    if (c == 't' || c == 'y' || c == '+') return true;
    return std::nullopt;
}

// A number's sign, read as strtoll reads it (blanks before it, anything
// after it); one too large for 64 bits counts by its first character.
std::optional<bool> number_truth(const std::string& value) {
    // strtoll leaves errno alone when it succeeds, so an old ERANGE would pass for an overflow.
    errno = 0;
    char* end = nullptr;
    const long long number = std::strtoll(value.c_str(), &end, 10);
    if (end == value.c_str()) return std::nullopt;
    if (errno == ERANGE) return value[0] != '-';
    return number > 0;
}

std::string joined(const std::vector<std::string>& words, const char* between) {
    std::string text;
    for (size_t i = 0; i < words.size(); ++i) {
        if (i > 0) text += between;
        text += words[i];
    }
    return text;
}

// Two columns: the name from the third column, the help from the 31st.
void add_row(std::string& text, const std::string& name, const char* help) {
    std::string row = "  " + name;
    if (row.size() < 30) row.resize(30, ' ');
    text += row + help + '\n';
}

}  // namespace

std::optional<std::string> scan(int argc, const char* const* argv,
                                std::span<const OptionSpec> options, Scan& result) {
    return Scanner(argc, argv, options, result).run();
}

// Words are tried in any case, single characters by letter_truth, and the rest as a number: "ON"
// and "12" are true, "-3" and "00" are false, "maybe" gives nothing.
std::optional<bool> flag_truth(const std::string& value) {
    if (value == "true") return true;
    if (value == "false") return false;
    const std::string word = lower(value);
    if (word.size() == 1) return letter_truth(word[0]);
    if (word == "true" || word == "on" || word == "yes" || word == "enable") return true;
    if (word == "false" || word == "off" || word == "no" || word == "disable") return false;
    return number_truth(value);
}

std::string given_more_than_once(const OptionSpec& option, size_t count) {
    return std::string(option.name) + ": At Most 1 required but received " + std::to_string(count);
}

std::string not_a_truth(const OptionSpec& option, const std::vector<std::string>& values) {
    return std::string("Could not convert: ") + option.name + " = " + joined(values, ",");
}

// Turns the order round: "--a" and then "--b" are listed as "--b --a".
std::string not_expected(const std::vector<std::string>& unexpected) {
    const std::vector<std::string> last_first(unexpected.rbegin(), unexpected.rend());
    return (unexpected.size() > 1 ? "The following arguments were not expected: "
                                  : "The following argument was not expected: ") +
           joined(last_first, " ");
}

// The option names already carry their "--", so only "-h," is put before the first one.
std::string help_text(const char* name, const char* description,
                      std::span<const OptionSpec> options, const char* arguments_help,
                      const std::string& footer) {
    std::string text =
        std::string(description) + "\nUsage: " + name + " [OPTIONS] [ARG...]\n\nPositionals:\n";
    add_row(text, "ARG ...", arguments_help);
    text += "\nOptions:\n";
    for (const OptionSpec& option : options) {
        std::string shown = option.name;
        if (&option == &options.front()) shown = "-h," + shown;
        if (option.value_name != nullptr) shown += std::string(" ") + option.value_name;
        if (option.repeatable) shown += " ...";
        add_row(text, shown, option.help);
    }
    return text + "\n" + footer + "\n";
}

}  // namespace frontend::option_parser
