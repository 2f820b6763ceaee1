// SPDX-License-Identifier: GPL-2.0-or-later
// ZIP archives for the tests of extraction, as bytes: members added one by
// one behind a program part, written by the archive tests' ZIP writer.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "zip_writer.hpp"

namespace unpack_tests {

using Bytes = std::vector<uint8_t>;

// Collects members and turns them into the bytes of a ZIP archive, with optional program bytes in
// front. add() queues copies in order, and build() translates them into recipes for the archive
// tests' writer.
inline Bytes bytes_of(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

struct Member {
    std::string name;
    Bytes data;
    bool deflated = true;
    // DOS time keeps the hour from bit 11 up: 12 << 11 is 0x6000.
    uint16_t time = 0x6000;  // 12:00:00
    // DOS date counts years from 1980: 11 << 9, 6 << 5 and 1 together give 0x16C1.
    uint16_t date = 0x16C1;  // 1991-06-01
};

class ZipBuilder {
  public:
    explicit ZipBuilder(Bytes program = {}) : program_(std::move(program)) {}

    // Returns the builder itself so that calls can be chained, even on a temporary, as build()
    // hands back an independent value.
    ZipBuilder& add(const Member& member) {
        members_.push_back(member);
        return *this;
    }

    Bytes build() const {
        std::vector<archive_testing::MemberRecipe> recipes;
        for (const Member& member : members_) {
            archive_testing::MemberRecipe recipe;
            recipe.name = member.name;
            recipe.data.assign(member.data.begin(), member.data.end());
            // ZIP method 8 is deflate and 0 is stored.
            recipe.method = member.deflated ? 8 : 0;
            recipe.time = member.time;
            recipe.date = member.date;
            recipe.level = 9;
            recipes.push_back(std::move(recipe));
        }
        const std::string program(program_.begin(), program_.end());
        const std::string bytes = archive_testing::write_zip(recipes, "", program).bytes;
        return Bytes(bytes.begin(), bytes.end());
    }

  private:
    Bytes program_;
    std::vector<Member> members_;
};

}  // namespace unpack_tests
