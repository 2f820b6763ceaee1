// SPDX-License-Identifier: GPL-2.0-or-later
// Names the cases of a parameterised test after their `name` field, so that
// CTest lists each case in words, the same in every discovery, and a failure
// says which case it was.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace testing_support {

struct CaseName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return std::string(info.param.name);
    }
};

}  // namespace testing_support
