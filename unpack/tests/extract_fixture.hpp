// SPDX-License-Identifier: GPL-2.0-or-later
// A drive in memory holding a self-extracting archive, and the workspace that
// extraction needs (too large for the stack).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/testing/memory_files.hpp"
#include "unpack/extract.hpp"
#include "unpack/programs.hpp"
#include "zip_builder.hpp"

namespace unpack_tests {

// Stands for the program part in front of the archive.
inline Bytes program_part() {
    return bytes_of("MZ the program part of the self-extracting archive");
}

inline std::string text_of(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

class ExtractFixture : public ::testing::Test {
  protected:
    testing_support::MemoryFiles files;
    std::unique_ptr<unpack::ProgramData> data = std::make_unique<unpack::ProgramData>();

    void put_archive(const Bytes& archive, const std::string& path = "VORTALIN.EXE") {
        files.add_file(path, archive);
    }
    unpack::Request request_for(const std::string& target = "") {
        target_ = target;
        unpack::Request request{};
        request.archive_path = "VORTALIN.EXE";
        request.target = target_.c_str();
        request.verbose = true;
        return request;
    }
    unpack::Outcome extract(const unpack::Request& request) {
        const unpack::Outcome outcome = unpack::extract(files, request, data->work);
        EXPECT_EQ(files.open_handles(), 0u) << "a file was left open";
        return outcome;
    }
    std::string file_text(const std::string& path) { return text_of(files.node(path).data); }

  private:
    std::string target_;
};

}  // namespace unpack_tests
