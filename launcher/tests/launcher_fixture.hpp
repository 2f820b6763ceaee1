// SPDX-License-Identifier: GPL-2.0-or-later
// A runner wired to a RecordingDos, with helpers to pass a tail and read back
// the FCBs and buffers.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "launcher/environment.hpp"
#include "launcher/launcher.hpp"
#include "recording_dos.hpp"
#include "text/strings.hpp"

namespace launcher::testing {

// Drive, then the eleven name and extension bytes.
struct FcbFields {
    uint8_t drive;
    std::string name_and_extension;
    friend bool operator==(const FcbFields&, const FcbFields&) = default;
};

// The FCB arrays are padded with spaces and have no NUL, so both lengths are given explicitly.
inline FcbFields fields_of(const Fcb& fcb) {
    std::string text(reinterpret_cast<const char*>(fcb.name), 8);
    text.append(reinterpret_cast<const char*>(fcb.extension), 3);
    return {fcb.drive, text};
}

inline bool rest_is_zero(const Fcb& fcb) {
    for (uint8_t byte : fcb.rest) {
        if (byte != 0) return false;
    }
    return true;
}

// GoogleTest finds this by argument-dependent lookup and uses it to show the fields when a
// comparison fails.
inline void PrintTo(const FcbFields& fields, std::ostream* out) {
    *out << "drive " << int{fields.drive} << " \"" << fields.name_and_extension << "\"";
}

inline const FcbFields blank_fcb{0, "           "};

class LauncherFixture : public ::testing::Test {
  protected:
    // Nonzero, so a test can tell a stored return code of 0 from a run that stored none.
    static constexpr uint16_t untouched_status = 0xBEEF;

    void SetUp() override {
        area.dos = &dos;
        area.status_word = untouched_status;
        launcher.area = &area;
        launcher.exec_block.env_segment = RecordingDos::env_segment;
        set_environment({"COMSPEC=Z:\\COMMAND.COM", "PATH=Z:\\"});
    }

    // The path value is a far pointer into the block, so it must be looked up again whenever the
    // entries change.
    void set_environment(const std::vector<std::string>& entries) {
        dos.set_environment(entries);
        launcher.path_value = launcher::find_env_var(dos, RecordingDos::env_segment, "PATH");
    }

    // Writes `text`, CR and NUL behind the transfer area's count byte and runs
    // the command.
    void run(const char* name, const std::string& text) {
        // Byte 0 is left for the count, which the runner writes after trimming: "a b " becomes 3,
        // then "a b" and CR. The transfer area must hold the text and three more bytes.
        std::memcpy(area.transfer_area + 1, text.c_str(), text.size());
        area.transfer_area[1 + text.size()] = 0x0D;
        area.transfer_area[2 + text.size()] = 0;
        run_command(launcher, name, reinterpret_cast<char*>(area.transfer_area + 1));
        // Strictly less, because the path's NUL needs a byte of the buffer too.
        for (const Attempt& attempt : dos.attempts) {
            EXPECT_LT(attempt.path.size(), sizeof area.path_buffer) << attempt.path;
        }
    }

    // Takes a count because the bytes may include a zero count or the closing NUL.
    std::string transfer_bytes(size_t count) const {
        return std::string(reinterpret_cast<const char*>(area.transfer_area), count);
    }
    std::string path_buffer_bytes(size_t count) const {
        return std::string(area.path_buffer, count);
    }

    RecordingDos dos;
    platform::ProgramArea area{};
    // Zeroed, so there is no failure listener and the search passes over every place that does not
    // load.
    Launcher launcher{};
};

}  // namespace launcher::testing
