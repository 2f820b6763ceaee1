// SPDX-License-Identifier: GPL-2.0-or-later
#include "frontend/folder_path.hpp"

#include <unistd.h>

#include <cerrno>
#include <vector>

namespace frontend {

// Works out folder paths as text: one function asks the system for the current folder, the other
// joins a base and a path and resolves "." and ".." without looking at the disk, so symbolic links
// are not followed. current_folder doubles its buffer while getcwd answers ERANGE, and gives an
// empty text on any other error. normal_path takes an empty base to mean none.
std::string current_folder() {
    std::string buffer(256, '\0');
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) return {};
        buffer.resize(buffer.size() * 2);
    }
    buffer.resize(buffer.find('\0'));
    return buffer;
}

namespace {

// The elements of `path` between its slashes, empty ones left out.
std::vector<std::string> elements_of(const std::string& path) {
    std::vector<std::string> elements;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) elements.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return elements;
}

}  // namespace

// "/home/u" with "../x/./y" gives "/home/x/y".
std::string normal_path(const std::string& base, const std::string& path) {
    std::string full = path;
    if (path.empty() || path[0] != '/') {
        if (!base.empty()) full = base + (base.back() == '/' ? "" : "/") + path;
    }
    const bool rooted = !full.empty() && full[0] == '/';
    // Whether the last element leaves a "/" at the end.
    bool trailing = false;
    std::vector<std::string> kept;
    for (const std::string& element : elements_of(full)) {
        trailing = false;
        if (element == ".") {
            trailing = true;
        } else if (element != "..") {
            kept.push_back(element);
        } else if (!kept.empty() && kept.back() != "..") {
            // "a/b/.." becomes "a/": what is left names a folder, hence the slash.
            kept.pop_back();
            // A later ordinary element clears this again.
            trailing = true;
        } else if (!rooted) {
            // Kept only in a relative path, which may climb above its start; at the root, ".." is
            // dropped.
            kept.push_back(element);
        }
    }
    if (!full.empty() && full.back() == '/') trailing = true;
    std::string normal = rooted ? "/" : "";
    for (size_t i = 0; i < kept.size(); ++i) normal += (i > 0 ? "/" : "") + kept[i];
    if (kept.empty()) return rooted ? normal : ".";
    if (trailing && kept.back() != "..") normal += '/';
    return normal;
}

}  // namespace frontend
