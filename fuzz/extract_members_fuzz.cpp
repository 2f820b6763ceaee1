// SPDX-License-Identifier: GPL-2.0-or-later
// Extraction of arbitrary archives onto a drive in memory: every file and
// folder it makes lies inside the target folder under 8.3 names, the archive
// itself stays as it was, and no file is left open.
#include <memory>
#include <string>

#include "fuzz_support.hpp"
#include "platform/testing/memory_files.hpp"
#include "unpack/extract.hpp"

namespace {

// One part of a path: 1 to 8 name bytes, then at most a dot and 3 more.
bool is_short_name(const std::string& part) {
    const size_t dot = part.find('.');
    const std::string name = part.substr(0, dot);
    const std::string extension = dot == std::string::npos ? "" : part.substr(dot + 1);
    return !name.empty() && name.size() <= 8 && extension.size() <= 3 &&
           extension.find('.') == std::string::npos;
}

bool lies_in_target(const std::string& path) {
    const std::string prefix = "PKG\\";
    if (path.compare(0, prefix.size(), prefix) != 0) return false;
    size_t start = prefix.size();
    for (;;) {
        const size_t end = path.find('\\', start);
        if (!is_short_name(path.substr(start, end - start))) return false;
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    static const auto work = std::make_unique<unpack::Workspace>();
    testing_support::MemoryFiles files;
    const std::vector<uint8_t> archive(input, input + size);
    files.add_file("VORTALIN.EXE", archive);
    files.add_folder("PKG");
    // Every other question answered yes, so that both ways are taken.
    files.input = "ynynynynynynynyn";
    files.free_bytes = 1 << 20;
    unpack::Request request{};
    request.archive_path = "VORTALIN.EXE";
    request.target = "PKG";
    request.verbose = true;
    const unpack::Outcome outcome = unpack::extract(files, request, *work);
    FUZZ_CHECK(static_cast<uint8_t>(outcome) <=
               static_cast<uint8_t>(unpack::Outcome::write_failed));
    FUZZ_CHECK(files.open_handles() == 0);
    FUZZ_CHECK(files.node("VORTALIN.EXE").data == archive);
    for (const auto& [path, node] : files.nodes) {
        if (path == "VORTALIN.EXE" || path == "PKG") continue;
        FUZZ_CHECK(lies_in_target(path));
    }
    return 0;
}
