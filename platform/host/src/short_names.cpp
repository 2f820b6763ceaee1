// SPDX-License-Identifier: GPL-2.0-or-later
#include "short_names.hpp"

#include <algorithm>

#include "platform/emulated/kernel/dos_name.hpp"
#include "text/names.hpp"

namespace platform::host {

namespace {

constexpr size_t stem_length = 6;
constexpr size_t name_length = 8;
constexpr size_t extension_length = 3;
// ~1 to ~999999: the stem keeps at least one character.
constexpr unsigned last_number = 999999;

// The first `most` characters of `text` that DOS can spell, in upper case.
std::string spelt(std::string_view text, size_t most) {
    std::string kept;
    for (const char c : text) {
        if (kept.size() == most) break;
        const char upper = emulated::dos_upper(c);
        if (text::is_name_char(upper)) kept += upper;
    }
    return kept;
}

// The stem and extension a short name is made of. Leading dots are no
// extension's (".profile" is PROFIL~1); the extension is what follows the
// last dot after them. A name with no character DOS can spell in its stem
// gets "_".
void parts_of(std::string_view host_name, std::string& stem, std::string& extension) {
    const size_t start = std::min(host_name.find_first_not_of('.'), host_name.size());
    const std::string_view name = host_name.substr(start);
    const size_t dot = name.rfind('.');
    const std::string_view base = dot == std::string_view::npos ? name : name.substr(0, dot);
    extension = dot == std::string_view::npos ? std::string()
                                              : spelt(name.substr(dot + 1), extension_length);
    stem = spelt(base, stem_length);
    if (stem.empty()) stem.push_back('_');
}

std::string numbered(const std::string& stem, unsigned number, const std::string& extension) {
    char digits[8];
    size_t count = 0;
    for (; number != 0 && count < sizeof digits; number /= 10)
        digits[count++] = static_cast<char>('0' + number % 10);
    std::string name = stem;
    name.resize(std::min(stem.size(), name_length - 1 - count));
    name.push_back('~');
    while (count > 0) name.push_back(digits[--count]);
    if (!extension.empty()) {
        name.push_back('.');
        name.append(extension);
    }
    return name;
}

}  // namespace

bool may_be_short_name(std::string_view dos_name) {
    const std::string_view base = dos_name.substr(0, dos_name.find('.'));
    const size_t tilde = base.rfind('~');
    if (tilde == std::string_view::npos || tilde == 0 || tilde + 1 == base.size() ||
        base[tilde + 1] == '0')
        return false;
    for (const char c : base.substr(tilde + 1)) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

void ShortNames::add(std::string_view host_name) {
    std::string dos_name;
    if (emulated::dos_name_for_host(host_name, dos_name)) {
        add_dos_name(dos_name);
    } else {
        add_long_name(host_name);
    }
}

void ShortNames::add_dos_name(const std::string& dos_name) {
    if (may_be_short_name(dos_name)) taken_.insert(dos_name);
}

std::vector<ShortName> ShortNames::assign() {
    std::sort(long_names_.begin(), long_names_.end());
    // The next number to try for each stem and extension, so that many
    // names of one start cost no search from ~1 each.
    std::unordered_map<std::string, unsigned> next_number;
    std::vector<ShortName> given;
    given.reserve(long_names_.size());
    std::string stem;
    std::string extension;
    for (std::string& host_name : long_names_) {
        parts_of(host_name, stem, extension);
        unsigned& number = next_number.try_emplace(stem + "." + extension, 1).first->second;
        for (; number <= last_number; ++number) {
            std::string dos_name = numbered(stem, number, extension);
            if (!taken_.insert(dos_name).second) continue;
            given.push_back({std::move(host_name), std::move(dos_name)});
            ++number;
            break;
        }
    }
    long_names_.clear();
    return given;
}

std::vector<ShortName> short_names(const std::vector<std::string>& host_names) {
    ShortNames names;
    for (const std::string& name : host_names) names.add(name);
    return names.assign();
}

}  // namespace platform::host
