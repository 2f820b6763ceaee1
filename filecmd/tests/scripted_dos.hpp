// SPDX-License-Identifier: GPL-2.0-or-later
// A Dos whose searches are answered from a fixed list of entries and that
// records every search, transfer-address change, delete and rename.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "filecmd/filecmd.hpp"
#include "platform/dos.hpp"
#include "platform/testing/neutral_dos.hpp"

namespace filecmd::testing {

struct Search {
    std::string text;
    uint8_t attributes;
    friend bool operator==(const Search&, const Search&) = default;
};

class ScriptedDos final : public testing_support::NeutralDos {
  public:
    // What a find first of exactly that text finds: names (and attribute
    // bytes) handed out one per find first / find next.
    std::map<std::string, std::vector<std::pair<std::string, uint8_t>>> answers;

    std::vector<Search> searches;
    std::vector<std::string> deleted;
    std::vector<std::pair<std::string, std::string>> renamed;
    std::vector<platform::FarPtr> transfer_addresses;
    platform::FarPtr transfer_address{};

    void set_transfer_address(platform::FarPtr area) override {
        transfer_addresses.push_back(area);
        transfer_address = area;
    }
    platform::FarPtr get_transfer_address() override { return transfer_address; }

    bool find_first(const char* pattern, uint8_t attributes) override {
        searches.push_back({pattern, attributes});
        const auto answer = answers.find(pattern);
        if (answer == answers.end()) return false;
        pending_[record()] = answer->second;
        return hand_out();
    }
    bool find_next() override {
        searches.push_back({"(next)", 0});
        return hand_out();
    }
    bool delete_file(const char* path) override {
        deleted.emplace_back(path);
        return true;
    }
    bool rename_file(const char* old_path, const char* new_path) override {
        renamed.emplace_back(old_path, new_path);
        return true;
    }

  private:
    uint8_t* record() const { return transfer_address.segment_base + transfer_address.offset; }

    // Writes the next entry of the search that the current transfer area
    // holds into that area.
    bool hand_out() {
        std::vector<std::pair<std::string, uint8_t>>& pending = pending_[record()];
        if (pending.empty()) return false;
        const auto [name, attribute] = pending.front();
        pending.erase(pending.begin());
        uint8_t* area = record();
        std::memset(area, 0, platform::FindRecord::length);
        platform::FindRecord found(platform::far_from_near(area));
        found.set_attribute(attribute);
        std::memcpy(area + platform::FindRecord::name_offset, name.c_str(), name.size() + 1);
        return true;
    }

    std::map<uint8_t*, std::vector<std::pair<std::string, uint8_t>>> pending_;
};

// The file commands' state bound to a ScriptedDos.
struct Fixture {
    ScriptedDos dos;
    platform::ProgramArea area{};
    FileCommands files{};

    Fixture() {
        area.dos = &dos;
        files.area = &area;
    }
};

}  // namespace filecmd::testing
