// SPDX-License-Identifier: GPL-2.0-or-later
// The command tail as any parent program may pass it: an arbitrary count byte
// and 127 arbitrary bytes behind it, split on a booted emulated PC.
#include <algorithm>
#include <vector>

#include "base/testing/far_compare.hpp"
#include "fuzz_support.hpp"
#include "installer/installer.hpp"

namespace {

using platform::far_get;
using platform::FarPtr;

// Runs the installer's command tail splitter on one machine that stays booted between inputs and
// compares the result with a second, independent split. Each run rebinds the installer's data,
// writes the input into the program prefix, copies the tail, the segment and the data, and then
// calls the splitter. After it, bytes outside the tail text and the argument table must match the
// copies, and the table must list the expected arguments in order.
constexpr uint16_t tail_area_end = platform::ProgramPrefix::size;
constexpr uint8_t longest_tail = platform::ProgramPrefix::longest_tail;
constexpr size_t table_size = installer::argument_count;

// A carriage return is not in this set, so it counts as ordinary argument text.
bool is_separator(uint8_t byte) {
    return byte == ' ' || byte == ',' || byte == ';' || byte == '\t';
}

// The arguments as the splitting rules give them, written as a plain scan
// over the text; at most as many as the table holds.
std::vector<std::string> expected_arguments(std::string text) {
    // A NUL inside the tail ends the text early; without one, find gives npos and the whole text
    // stays.
    text = text.substr(0, text.find('\0'));
    std::vector<std::string> arguments;
    size_t i = 0;
    // With a table of 20 entries, a 21st argument is dropped.
    while (i < text.size() && arguments.size() < table_size) {
        const char c = text[i];
        if (is_separator(static_cast<uint8_t>(c))) {
            ++i;
            continue;
        }
        size_t end = 0;
        size_t start = i;
        // A quote counts only where an argument starts and is closed by the same character: a "b
        // c"d gives a, b c and d, while a"b stays one argument.
        if (c == '"' || c == '\'') {
            start = i + 1;
            end = text.find(c, start);
        } else {
            end = std::find_if(text.begin() + static_cast<long>(i), text.end(),
                               [](char b) { return is_separator(static_cast<uint8_t>(b)); }) -
                  text.begin();
            // Makes text that runs to the end look like an unclosed quote, so both take the exit
            // below. A lone quote as last character gives an empty argument.
            if (end == text.size()) end = std::string::npos;
        }
        if (end == std::string::npos) {
            arguments.push_back(text.substr(start));
            break;
        }
        arguments.push_back(text.substr(start, end - start));
        // Steps over the closing quote or the separator.
        i = end + 1;
    }
    return arguments;
}

struct Setup : fuzz::TracedMachine {
    std::unique_ptr<installer::InstallerData> data = std::make_unique<installer::InstallerData>();
    Setup() { machine.boot(""); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    static Setup setup;
    platform::emulated::Machine& machine = setup.machine;
    installer::InstallerData& data = *setup.data;
    // Zeroes the data and refills the table, so no argument of an earlier input remains; the next
    // line needs the refilled table.
    installer::bind(data, machine);
    const FarPtr empty = data.argument_table[0];

    const uint16_t psp = machine.program_layout().psp_segment;
    uint8_t* segment = machine.memory().base() + psp * 16u;
    // The prefix's fields as offsets from its start.
    const platform::ProgramPrefix prefix(machine.memory().far(psp, 0));
    const uint16_t tail_count = prefix.default_transfer_area().offset;
    const uint16_t tail_text = prefix.tail_text().offset;
    const uint8_t count = size > 0 ? input[0] : 0;
    segment[tail_count] = count;
    for (uint16_t offset = tail_text; offset < tail_area_end; ++offset) {
        const size_t at = offset - tail_count;
        // Bytes beyond the input become 'A', so nothing is left from the previous run.
        segment[offset] = at < size ? input[at] : 'A';
    }
    // Copied before the split, which may change the tail text in place.
    const std::string tail(reinterpret_cast<const char*>(segment + tail_text),
                           std::min<uint8_t>(count, longest_tail));

    // The whole segment that far pointers from the prefix can reach, and the
    // installer's data, as they were before.
    const std::vector<uint8_t> segment_before(segment, segment + 0x10000);
    std::vector<uint8_t> data_before(sizeof data);
    std::memcpy(data_before.data(), &data, sizeof data);

    installer::split_command_tail(data);

    // This range takes in the count byte, which must survive too.
    FUZZ_CHECK(std::memcmp(segment, segment_before.data(), tail_text) == 0);
    FUZZ_CHECK(std::memcmp(segment + tail_area_end, segment_before.data() + tail_area_end,
                           0x10000 - tail_area_end) == 0);
    const auto* data_bytes = reinterpret_cast<const uint8_t*>(&data);
    const size_t table_start = offsetof(installer::InstallerData, argument_table);
    const size_t table_end = table_start + sizeof data.argument_table;
    FUZZ_CHECK(std::memcmp(data_bytes, data_before.data(), table_start) == 0);
    FUZZ_CHECK(std::memcmp(data_bytes + table_end, data_before.data() + table_end,
                           sizeof data - table_end) == 0);

    std::vector<std::string> arguments;
    bool table_ended = false;
    for (const FarPtr& entry : data.argument_table) {
        if (testing_support::far_equal(entry, empty)) {
            table_ended = true;
            continue;
        }
        // Used entries come first: after one unused entry, no argument may follow.
        FUZZ_CHECK(!table_ended);
        FUZZ_CHECK(entry.segment_base == segment);
        FUZZ_CHECK(entry.offset >= tail_text && entry.offset < tail_area_end);
        std::string argument;
        uint16_t offset = entry.offset;
        for (; offset < tail_area_end && segment[offset] != 0; ++offset) {
            argument += static_cast<char>(segment[offset]);
        }
        // The argument's NUL must lie within the tail area.
        FUZZ_CHECK(offset < tail_area_end);
        arguments.push_back(argument);
    }
    FUZZ_CHECK(arguments == expected_arguments(tail));
    return 0;
}
