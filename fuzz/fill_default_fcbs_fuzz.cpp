// SPDX-License-Identifier: GPL-2.0-or-later
// The two default FCBs parsed from arbitrary tail texts. The text is the
// input followed by its CR, with nothing behind the CR, so that any read past
// it is caught.
#include <array>

#include "fuzz_support.hpp"
#include "launcher/launcher.hpp"

namespace {

constexpr char carriage_return = 0x0D;

// Drive, name and extension as eleven bytes, the way the parse rules give
// them, field after field.
struct Field {
    uint8_t drive = 0;
    std::string name_and_extension = std::string(11, ' ');
};

uint8_t upper(char c) {
    const auto byte = static_cast<uint8_t>(c);
    return (byte >= 'a' && byte <= 'z') ? static_cast<uint8_t>(byte - 0x20) : byte;
}

// Parses one field from `i`; false when the CR was reached.
bool parse_field(const std::string& text, size_t& i, Field& field) {
    while (text[i] == ' ') ++i;
    if (text[i] == carriage_return) return false;
    if (text[i + 1] == ':') {
        field.drive = static_cast<uint8_t>(upper(text[i]) - 0x40);
        i += 2;
    }
    size_t stored = 0;
    for (;; ++i) {
        const char c = static_cast<char>(upper(text[i]));
        if (c == ' ') {
            ++i;
            return true;
        }
        if (c == carriage_return) return false;
        if (c == '.') break;
        if (stored < 8) field.name_and_extension[stored++] = c;
    }
    stored = 8;
    for (++i;; ++i) {
        const char c = static_cast<char>(upper(text[i]));
        if (c == ' ') {
            ++i;
            return true;
        }
        if (c == carriage_return) return false;
        if (stored < 11) field.name_and_extension[stored++] = c;
    }
}

void check_fcb(const launcher::Fcb& fcb, const Field& expected) {
    FUZZ_CHECK(fcb.drive == expected.drive);
    FUZZ_CHECK(std::memcmp(fcb.name, expected.name_and_extension.data(), 8) == 0);
    FUZZ_CHECK(std::memcmp(fcb.extension, expected.name_and_extension.data() + 8, 3) == 0);
    for (uint8_t byte : fcb.rest) FUZZ_CHECK(byte == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    std::string text(reinterpret_cast<const char*>(input), size);
    text = text.substr(0, text.find(carriage_return)) + carriage_return;
    auto bytes = std::make_unique<char[]>(text.size());
    std::memcpy(bytes.get(), text.data(), text.size());

    static launcher::Launcher launcher;
    std::memset(&launcher, 0x77, sizeof launcher);
    std::array<uint8_t, sizeof launcher> before;
    std::memcpy(before.data(), &launcher, sizeof launcher);

    launcher::fill_default_fcbs(launcher, bytes.get());

    Field first;
    Field second;
    size_t i = 0;
    if (parse_field(text, i, first)) parse_field(text, i, second);
    check_fcb(launcher.first_fcb, first);
    check_fcb(launcher.second_fcb, second);

    // Nothing but the two FCBs changes.
    const auto* after = reinterpret_cast<const uint8_t*>(&launcher);
    const size_t fcbs_start = offsetof(launcher::Launcher, first_fcb);
    const size_t fcbs_end = offsetof(launcher::Launcher, second_fcb) + sizeof(launcher::Fcb);
    FUZZ_CHECK(std::memcmp(after, before.data(), fcbs_start) == 0);
    FUZZ_CHECK(
        std::memcmp(after + fcbs_end, before.data() + fcbs_end, sizeof launcher - fcbs_end) == 0);
    return 0;
}
