// SPDX-License-Identifier: GPL-2.0-or-later
// What DIR's parts share: its switches and the running totals.
#pragma once

#include "commands.hpp"

namespace command {

struct Listing {
    bool wide = false;
    bool paged = false;
    bool bare = false;
    bool lower = false;
    bool tree = false;
    bool sorted = false;
    char order[8] = {};               // /O's letters, '-' before a reversed one
    uint8_t attributes_required = 0;  // /A: each bit that must be set
    uint8_t attributes_refused = 0;   // and each that must not be
    bool all_attributes = false;      // /A given: hidden and system files too
    uint16_t lines = 4;               // written since the last pause
    bool has_path = false;
    uint32_t entries = 0;  // in the directory being listed
    uint32_t bytes = 0;
    uint32_t total_entries = 0;  // in all of them, for /S
    uint32_t total_bytes = 0;
    uint32_t directories_listed = 0;
    uint16_t pending_blanks = 0;  // after the last wide entry written
    bool cancelled = false;       // Ctrl-C at a pause
};

// dir_entries.cpp: one entry, as the switches want it; false when Ctrl-C
// at a pause ended the listing. `directory` is the path put before a bare
// name with /S.
bool write_entry(CommandData& data, Listing& listing, const DirEntry& entry, const char* directory);
// Ends a wide listing's last line.
void end_entries(CommandData& data, Listing& listing);
// "N file(s) B bytes".
void write_counts(CommandData& data, uint32_t entries, uint32_t bytes);
// Sorts `count` entries by /O's letters.
void sort_entries(DirEntry* entries, uint16_t count, const char* order);
// A line written, and the pause after a screen of them with /P.
bool count_line(CommandData& data, Listing& listing);

}  // namespace command
