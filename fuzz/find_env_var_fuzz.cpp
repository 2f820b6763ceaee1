// SPDX-License-Identifier: GPL-2.0-or-later
// Environment lookup over arbitrary environment blocks: the first field is
// the name sought, the rest of the input the block, which DOS always ends
// with an empty entry.
#include <algorithm>

#include "fuzz_support.hpp"
#include "launcher/environment.hpp"
#include "text/strings.hpp"

namespace {

constexpr uint16_t env_segment = 0x3000;
// DOS's limit for an environment block, with room for the closing NULs.
constexpr size_t longest_block = 0x7FF0;

char fold(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 0x20) : c;
}

bool equal_folded(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return fold(x) == fold(y); });
}

// Where the lookup ends, entry by entry: the first entry that is all of the
// name followed by "=" gives its value; an entry that ends as a leading part
// of the name (the empty one at the block's end among them) ends the search
// at its NUL.
size_t expected_offset(const std::string& block, const std::string& name) {
    size_t start = 0;
    for (;;) {
        const std::string entry = block.substr(start, block.find('\0', start) - start);
        if (entry.size() <= name.size() && equal_folded(entry, name.substr(0, entry.size())))
            return start + entry.size();
        if (entry.size() > name.size() && entry[name.size()] == '=' &&
            equal_folded(entry.substr(0, name.size()), name))
            return start + name.size() + 1;
        start += entry.size() + 1;
    }
}

class EnvironmentDos final : public fuzz::NullDos {};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    static EnvironmentDos dos;
    fuzz::Fields fields(input, size);
    const std::string name = fields.next();
    std::string block = fields.rest();
    block.resize(std::min(block.size(), longest_block));
    block.append(2, '\0');

    const platform::FarPtr base = dos.far_address(env_segment, 0);
    std::memcpy(base.segment_base, block.data(), block.size());
    const auto name_copy = fuzz::exact_copy(name);

    const platform::FarPtr value = launcher::find_env_var(dos, env_segment, name_copy.get());

    FUZZ_CHECK(value.segment_base == base.segment_base);
    FUZZ_CHECK(value.offset < block.size());
    FUZZ_CHECK(value.offset == expected_offset(block, name));
    FUZZ_CHECK(std::memcmp(base.segment_base, block.data(), block.size()) == 0);
    std::memset(base.segment_base, 0, block.size());
    return 0;
}
