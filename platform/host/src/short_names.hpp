// SPDX-License-Identifier: GPL-2.0-or-later
// The short names that host names without a DOS name appear under, as
// systems that host DOS make them: "Long File Name.document" is
// LONGFI~1.DOC. The first six characters of the name that DOS can spell,
// ~N, and the first three of the extension, in upper case; N is the
// smallest number that no DOS name of the folder and no short name given
// before has, the names taking them in byte order. A folder's short names
// therefore depend on its names alone: the same names give the same short
// names on every run.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace platform::host {

struct ShortName {
    std::string host_name;
    std::string dos_name;
};

// Whether a DOS name has the form of a short name, a "~" and a number
// without leading zeros ending its name part behind at least one character:
// only such names cost a pass over a folder to look up.
bool may_be_short_name(std::string_view dos_name);

// Collects the names of one folder, then gives their short names.
class ShortNames {
  public:
    // Every name of the folder, in any order.
    void add(std::string_view host_name);
    // add() for a name known to have no DOS name, and for one whose DOS
    // name is `dos_name`.
    void add_long_name(std::string_view host_name) { long_names_.emplace_back(host_name); }
    void add_dos_name(const std::string& dos_name);
    // Whether a name without a DOS name was added.
    bool any() const { return !long_names_.empty(); }
    // The short name of each name without a DOS name, in byte order of
    // the host names. A name whose numbers ran out gets none.
    std::vector<ShortName> assign();

  private:
    std::vector<std::string> long_names_;
    // The DOS names of the folder of a short name's form, which one must
    // not repeat.
    std::unordered_set<std::string> taken_;
};

// The short names of the folder whose names are `host_names`.
std::vector<ShortName> short_names(const std::vector<std::string>& host_names);

}  // namespace platform::host
