// SPDX-License-Identifier: GPL-2.0-or-later
#include "launcher/environment.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/testing/case_names.hpp"
#include "base/testing/far_text.hpp"
#include "platform/testing/recording_dos.hpp"

namespace {

using platform::FarPtr;
using testing_support::CaseName;
using testing_support::far_distance;
using testing_support::far_string;
using testing_support::RecordingDos;

// One lookup in one environment block. The expected place stands beside the text because an empty
// string alone cannot tell a variable set to nothing from a missing one.
struct EnvCase {
    const char* name;
    std::vector<std::string> entries;
    const char* variable;
    std::string value;
    // Each earlier entry counts its length plus its NUL, then the name and equals sign follow: 22
    // + 1 + 5 = 28 in second_entry. An absent name gives the NUL that ends the block.
    int offset;  // of the value from the block's start
};

class FindEnvVar : public ::testing::TestWithParam<EnvCase> {};

TEST_P(FindEnvVar, FindsTheValueOrAnEmptyString) {
    RecordingDos dos;
    dos.set_environment(GetParam().entries);
    const FarPtr result =
        launcher::find_env_var(dos, RecordingDos::env_segment, GetParam().variable);
    EXPECT_EQ(far_string(result), GetParam().value);
    EXPECT_EQ(far_distance(dos.far_address(RecordingDos::env_segment, 0), result),
              GetParam().offset);
}

// PAT without an equals sign agrees with PATH up to its own NUL, so the search stops at offset 3
// and PATH=b is not reached. The characters { and [ lie 20h apart like a and A, so upper-casing
// must change letters only for the second entry to match, at 7 + 5 = 12.
INSTANTIATE_TEST_SUITE_P(
    Blocks, FindEnvVar,
    ::testing::Values(
        EnvCase{"second_entry",
                {"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\DOS;C:\\BIN"},
                "PATH",
                "C:\\DOS;C:\\BIN",
                28},
        EnvCase{"lower_case_entry", {"path=a"}, "PATH", "a", 5},
        EnvCase{"mixed_case_entry", {"PaTh=a"}, "PATH", "a", 5},
        EnvCase{"lower_case_name", {"PATH=a"}, "path", "a", 5},
        EnvCase{"longer_name_skipped", {"PATHX=a", "PATH=b"}, "PATH", "b", 13},
        EnvCase{"shorter_name_skipped", {"PAT=a", "PATH=b"}, "PATH", "b", 11},
        EnvCase{"first_of_two_wins", {"PATH=a", "PATH=b"}, "PATH", "a", 5},
        EnvCase{"absent", {"COMSPEC=x"}, "PATH", "", 10}, EnvCase{"empty_block", {}, "PATH", "", 0},
        EnvCase{"empty_value", {"PATH=", "X=y"}, "PATH", "", 5},
        EnvCase{"entry_without_equals_before", {"PAT", "PATH=b"}, "PATH", "", 3},
        EnvCase{"name_without_equals", {"PATH", "PATH=b"}, "PATH", "", 4},
        EnvCase{"brackets_are_not_letters", {"PAT{=a", "PAT[=b"}, "PAT[", "b", 12},
        EnvCase{
            "comspec", {"PATH=a", "COMSPEC=Z:\\COMMAND.COM"}, "COMSPEC", "Z:\\COMMAND.COM", 15}),
    CaseName{});

}  // namespace
