// SPDX-License-Identifier: GPL-2.0-or-later
// A temporary folder for the targets that run DOS services on a real host
// folder: `inside` is the folder mounted as C:, `outside` lies beside it and
// no service may ever see or change it.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fuzz {

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every entry below `folder`, links not followed, with each file's content.
inline std::string snapshot(const std::filesystem::path& folder) {
    std::string text;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        text += entry.path().string() + '\n';
        if (entry.is_regular_file() && !entry.is_symlink()) text += read_file(entry.path());
    }
    return text;
}

class SandboxFolders {
  public:
    std::filesystem::path root;
    std::filesystem::path inside;
    std::filesystem::path outside;

    // `outside` holds secret.txt; a target adds its own files, then calls
    // keep_outside().
    SandboxFolders() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "quorlix-fuzz-XXXXXX").string();
        root = mkdtemp(pattern.data());
        inside = root / "inside";
        outside = root / "outside";
        std::filesystem::create_directories(outside);
        std::ofstream(outside / "secret.txt") << "secret";
    }
    ~SandboxFolders() { std::filesystem::remove_all(root); }
    SandboxFolders(const SandboxFolders&) = delete;
    SandboxFolders& operator=(const SandboxFolders&) = delete;

    void keep_outside() { outside_before_ = snapshot(outside); }
    bool outside_unchanged() const { return snapshot(outside) == outside_before_; }

  private:
    std::string outside_before_;
};

}  // namespace fuzz
