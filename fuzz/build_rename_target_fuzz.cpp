// SPDX-License-Identifier: GPL-2.0-or-later
// New names laid over arbitrary source paths by arbitrary target patterns.
// Input: a byte that decides what the directory probe finds, the target
// pattern, then the source path.
#include "base/testing/far_compare.hpp"
#include "filecmd/filecmd.hpp"
#include "fuzz_support.hpp"

namespace {

constexpr uint8_t probe_fill = 0xA5;
constexpr uint8_t rename_fill = 0xEE;
constexpr size_t record_length = platform::FindRecord::length;

// Find first of the probe: finds an entry when told to, a directory or an
// ordinary file, and writes its record into the current transfer area.
class ProbeDos final : public fuzz::NullDos {
  public:
    bool find_first(const char* pattern, uint8_t attributes) override {
        ++probes;
        FUZZ_CHECK(attributes == platform::attribute::directory);
        FUZZ_CHECK(pattern == target);
        if (!entry_found) return false;
        for (size_t i = 0; i < record_length; ++i) {
            platform::far_set(platform::far_add(transfer_address, static_cast<uint16_t>(i)),
                              static_cast<uint8_t>(0x40 + i));
        }
        platform::FindRecord(transfer_address)
            .set_attribute(is_directory ? platform::attribute::directory
                                        : platform::attribute::archive);
        return true;
    }

    const char* target = nullptr;
    bool entry_found = false;
    bool is_directory = false;
    int probes = 0;
};

bool ends_name(char c) {
    return c == '.' || c == '\0';
}

// The new name, built character by character after the rename rules with
// std::string: a name phase, a dot step, an extension phase and the final
// step.
std::string expected_name(const std::string& target, const std::string& source) {
    const size_t separator = source.find_last_of(":\\");
    const size_t name_start = separator == std::string::npos ? 0 : separator + 1;
    const std::string src = source + '\0';
    size_t cursor = name_start;
    std::string out;
    size_t t = 0;
    bool extension = false;
    for (; t < target.size() && !extension; ++t) {
        const char c = target[t];
        if (c == ':' || c == '\\') {
            out += c;
            cursor = name_start;
        } else if (c == '?') {
            if (ends_name(src[cursor])) {
                out += ' ';
            } else {
                out += src[cursor++];
            }
        } else if (c == '*') {
            while (!ends_name(src[cursor])) out += src[cursor++];
            extension = true;
        } else if (c == '.') {
            extension = true;
        } else {
            out += c;
            if (!ends_name(src[cursor])) ++cursor;
        }
    }
    if (extension) {
        out += '.';
        while (!ends_name(src[cursor])) ++cursor;
        if (src[cursor] == '.') ++cursor;
        for (; t < target.size(); ++t) {
            const char c = target[t];
            if (c == '.') continue;
            if (c == '*') {
                while (src[cursor] != '\0') out += src[cursor++];
                break;
            }
            if (c == '?') {
                if (src[cursor] == '\0') {
                    out += ' ';
                } else {
                    out += src[cursor++];
                }
            } else {
                out += c;
                if (src[cursor] != '\0') ++cursor;
            }
        }
    }
    if (cursor == name_start) out += source.substr(name_start);
    return out;
}

struct Setup {
    ProbeDos dos;
    std::unique_ptr<platform::ProgramArea> area = std::make_unique<platform::ProgramArea>();
    // Alone on the heap, so that a write past its end is caught.
    std::unique_ptr<filecmd::FileCommands> files = std::make_unique<filecmd::FileCommands>();
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    static Setup setup;
    fuzz::Fields fields(input, size);
    const uint8_t probe = fields.next_byte();
    const std::string target = fields.next();
    const std::string source = fields.next();
    const auto target_copy = fuzz::exact_copy(target);
    const auto source_copy = fuzz::exact_copy(source);

    ProbeDos& dos = setup.dos;
    dos.target = target_copy.get();
    dos.entry_found = (probe & 1) != 0;
    dos.is_directory = (probe & 2) != 0;
    dos.probes = 0;
    platform::ProgramArea& area = *setup.area;
    area.dos = &dos;
    filecmd::FileCommands& files = *setup.files;
    files.area = &area;
    std::memset(files.rename_buffer, rename_fill, sizeof files.rename_buffer);
    std::memset(files.probe_area, probe_fill, sizeof files.probe_area);
    const platform::FarPtr transfer = platform::far_from_near(area.transfer_area);
    dos.set_transfer_address(transfer);

    const filecmd::RenameNames names =
        filecmd::build_rename_target(files, target_copy.get(), source_copy.get());

    FUZZ_CHECK(testing_support::far_equal(dos.get_transfer_address(), transfer));
    FUZZ_CHECK(names.old_name == source_copy.get());
    const bool has_wildcard = target.find_first_of("?*") != std::string::npos;
    FUZZ_CHECK(dos.probes == (has_wildcard ? 0 : 1));

    // What the probe area holds: untouched without a probe, the probe's record
    // after one, and the expanded target when a directory was found.
    std::string effective_target = target;
    size_t probe_written = 0;
    if (dos.probes == 1 && dos.entry_found) probe_written = record_length;
    if (dos.probes == 1 && dos.entry_found && dos.is_directory &&
        target.size() + 5 <= sizeof files.probe_area) {
        effective_target = target + "\\*.*";
        FUZZ_CHECK(std::memcmp(files.probe_area, effective_target.c_str(),
                               effective_target.size() + 1) == 0);
        probe_written = std::max(probe_written, effective_target.size() + 1);
    }
    for (size_t i = probe_written; i < sizeof files.probe_area; ++i)
        FUZZ_CHECK(files.probe_area[i] == probe_fill);

    const std::string expected = expected_name(effective_target, source);
    if (expected.size() + 1 <= sizeof files.rename_buffer) {
        FUZZ_CHECK(names.new_name == files.rename_buffer);
        FUZZ_CHECK(std::memcmp(files.rename_buffer, expected.c_str(), expected.size() + 1) == 0);
        for (size_t i = expected.size() + 1; i < sizeof files.rename_buffer; ++i)
            FUZZ_CHECK(static_cast<uint8_t>(files.rename_buffer[i]) == rename_fill);
    } else {
        FUZZ_CHECK(names.new_name == nullptr);
    }
    return 0;
}
