// SPDX-License-Identifier: GPL-2.0-or-later
#include "frontend/folder_path.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/testing/host_files.hpp"

namespace frontend {
namespace {

// The same text as std::filesystem gives for absolute(path) in `base`, made
// lexically normal: dots, doubled slashes, ".." at the root and past the
// start, a last slash, names that only look like dots.
TEST(NormalPath, AsTheStandardLibraryMakesIt) {
    // An empty base means that the path stands alone, so "a/.." becomes "." there. "/" and "/x/"
    // already end in a slash, where a careless join would double it.
    const char* const bases[] = {"/home/u", "/", "", "/x/"};
    const char* const paths[] = {"a",
                                 "a/",
                                 "a/.",
                                 "a/..",
                                 "a/../",
                                 "a/../..",
                                 "../..",
                                 "..",
                                 "/..",
                                 "/../a",
                                 "/a/./b/../c/",
                                 "//a//b//",
                                 "/a/b/..",
                                 "/a/b/../",
                                 "/.",
                                 "/./",
                                 "./",
                                 ".",
                                 "./a",
                                 "a/./",
                                 "a/b/../../..",
                                 "/a/..",
                                 "...",
                                 "a/...",
                                 "/a/.../..",
                                 "a//..//b",
                                 "x/../../y",
                                 "../a/..",
                                 "/a/b/c/../../..",
                                 "/a/b/c/../../../..",
                                 "..a/..",
                                 "a/..b",
                                 "/\xff/./x"};
    for (const char* base : bases) {
        for (const char* path : paths) {
            const std::filesystem::path given(path);
            // Builds the expected value by the same rule: an absolute path ignores the base. With
            // base "/home/u", "a/../.." is joined to "/home/u/a/../.." and becomes "/home/",
            // keeping the last slash.
            const std::filesystem::path whole =
                given.is_absolute() || *base == '\0' ? given : std::filesystem::path(base) / given;
            EXPECT_EQ(normal_path(base, path), whole.lexically_normal().string())
                << "base \"" << base << "\", path \"" << path << "\"";
        }
    }
}

TEST(CurrentFolder, IsWhereTheProgramRuns) {
    EXPECT_EQ(current_folder(), std::filesystem::current_path().string());
}

// A folder whose path is longer than a first guess at its length.
TEST(CurrentFolder, NamesALongPath) {
    const testing_support::TemporaryFolder folder("folder-path");
    std::filesystem::path deep = folder.path();
    // Each step adds 18 characters and a slash, so forty of them add 760 bytes to the temporary
    // folder's own path, while each single name stays short enough for the file system.
    for (int i = 0; i < 40; ++i) deep /= "a-long-folder-name";
    std::filesystem::create_directories(deep);
    // Kept because the current folder belongs to the whole process, and later tests depend on it.
    const std::filesystem::path start = std::filesystem::current_path();
    ASSERT_EQ(chdir(deep.c_str()), 0);
    const std::string named = current_folder();
    // Goes back before the results are compared, so that a mismatch does not leave the process
    // inside a folder that is about to be removed.
    ASSERT_EQ(chdir(start.c_str()), 0);
    EXPECT_EQ(named, deep.string());
    // Guards the test itself: should the names above be shortened, the path might no longer be
    // long enough to prove anything.
    EXPECT_GT(named.size(), 512u);
}

}  // namespace
}  // namespace frontend
