// SPDX-License-Identifier: GPL-2.0-or-later
#include "option_reading.hpp"

#include <getopt.h>

#include <cstdio>
#include <cstdlib>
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

// getopt_long writes its message for a bad option on stderr. It is caught
// in memory instead, so that it goes out as every other message does: the
// option's control bytes shown as \xHH, the pointer to --help behind it.
class CaughtStderr {
  public:
    CaughtStderr() : saved_(stderr), caught_(open_memstream(&text_, &size_)) {
        if (caught_ != nullptr) stderr = caught_;
    }
    ~CaughtStderr() {
        stderr = saved_;
        if (caught_ != nullptr) std::fclose(caught_);
        std::free(text_);
    }
    CaughtStderr(const CaughtStderr&) = delete;
    CaughtStderr& operator=(const CaughtStderr&) = delete;

    // The message without the program's name before it and the line end.
    std::string message(const char* name) {
        if (caught_ == nullptr || std::fflush(caught_) != 0) return {};
        std::string_view text(text_, size_);
        const std::string prefix = std::string(name) + ": ";
        if (text.starts_with(prefix)) text.remove_prefix(prefix.size());
        if (text.ends_with('\n')) text.remove_suffix(1);
        return std::string(text);
    }

  private:
    FILE* saved_;
    char* text_ = nullptr;
    size_t size_ = 0;
    FILE* caught_;
};

}  // namespace

Reading read_options(int argc, const char* const* argv, const char* name, Scan& scan,
                     std::string& fault) {
    // getopt_long takes the words as char* const*: with "+" it neither
    // reorders them nor writes them. Its messages name the program as
    // ours do.
    std::vector<char*> words{const_cast<char*>(name)};
    for (int i = 1; i < argc; ++i) words.push_back(const_cast<char*>(argv[i]));
    words.push_back(nullptr);
    const int count = static_cast<int>(words.size()) - 1;
    optind = 0;  // glibc starts again at words[1] and reads the option string anew
    opterr = 1;
    CaughtStderr caught;
    for (;;) {
        const int code = getopt_long(count, words.data(), "+h", long_options.data(), nullptr);
        if (code == -1) break;
        if (code == 'h') return Reading::help;
        if (code < first_code) {
            fault = caught.message(name);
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
