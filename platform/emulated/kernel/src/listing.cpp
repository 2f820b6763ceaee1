// SPDX-License-Identifier: GPL-2.0-or-later
#include <algorithm>
#include <cstring>

#include "platform/emulated/kernel/drive_folder.hpp"
#include "text/strings.hpp"

namespace platform::emulated {

namespace {

// Keeps the found entries of a folder in one vector and, in one shared text buffer, only those
// host names that cannot be worked out from the DOS name. add() picks one of three spellings for a
// host name and host_name() undoes that choice, so both have to use the same lowering. A stored
// entry holds an offset into the buffer, so it has a meaning only with the listing that made it,
// and only until clear().
std::string lower_case(std::string_view name) {
    std::string lower(name);
    for (char& c : lower) c = text::lower(c);
    return lower;
}

}  // namespace

std::string_view ListedEntry::dos_name() const {
    const void* end = std::memchr(name, '\0', name_size);
    // A name that fills all name_size bytes has no terminator, so its length is then the whole
    // field.
    const size_t length = end == nullptr ? name_size : static_cast<const char*>(end) - name;
    return {name, length};
}

void Listing::clear() {
    entries.clear();
    host_names.clear();
}

bool Listing::add(const FolderEntry& entry, std::string_view host_name) {
    if (entry.name.empty() || entry.name.size() > ListedEntry::name_size) return false;
    ListedEntry listed{};
    std::copy(entry.name.begin(), entry.name.end(), listed.name);
    listed.attributes = entry.attributes;
    listed.time = entry.time;
    listed.date = entry.date;
    listed.size = entry.size;
    if (host_name.empty() || host_name == entry.name) {
        listed.spelling = Spelling::as_dos_name;
    } else if (host_name == lower_case(entry.name)) {
        listed.spelling = Spelling::lower_case;
    } else {
        listed.spelling = Spelling::stored;
        // An offset, not a pointer, because the buffer may move as it grows. With a first stored
        // name of 5 characters at 0, the next starts at 6.
        listed.host_name = static_cast<uint32_t>(host_names.size());
        host_names.append(host_name);
        // host_name() reads up to this terminator.
        host_names.push_back('\0');
    }
    entries.push_back(listed);
    return true;
}

std::string Listing::host_name(const ListedEntry& entry) const {
    switch (entry.spelling) {
        case Spelling::as_dos_name:
            return std::string(entry.dos_name());
        case Spelling::lower_case:
            return lower_case(entry.dos_name());
        case Spelling::stored:
            break;
    }
    return std::string(host_names.c_str() + entry.host_name);
}

}  // namespace platform::emulated
