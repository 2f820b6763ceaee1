// SPDX-License-Identifier: GPL-2.0-or-later
// The command runner over arbitrary names, PATH and COMSPEC values and tail
// texts. Input: a control byte (bit 0: PATH set, bit 1: COMSPEC set, bits 4-7:
// which load attempt succeeds, 15 for none), the name, PATH's value,
// COMSPEC's value, then the tail text. Every path handed to load and execute
// must be NUL-terminated inside its own buffer.
#include <vector>

#include "base/testing/far_compare.hpp"
#include "fuzz_support.hpp"
#include "launcher/environment.hpp"
#include "launcher/launcher.hpp"
#include "text/strings.hpp"

namespace {

// Runs the launcher against a DOS double that records each load attempt, then rebuilds the
// expected attempts from the same input and compares the two. The double checks path, FCB and
// command tail pointers during the call; the entry point checks memory, status word and the order
// of attempts after it. The set-up is shared by all inputs, so each run clears the structures, the
// records and the environment it wrote. A run ends in one of four ways: a drive change, a loaded
// program, the interpreter, or nothing started because the tail does not fit.
constexpr uint16_t env_segment = 0x3000;
// Differs from the child's word, so the status word alone shows whether a child's result was
// stored.
constexpr uint16_t untouched_status = 0xBEEF;
constexpr uint16_t child_word = 0x4321;
constexpr uint8_t transfer_fill = 0x99;
constexpr size_t path_size = sizeof(platform::ProgramArea::path_buffer);
constexpr size_t comspec_size = sizeof(launcher::Launcher::comspec_path);
constexpr char carriage_return = 0x0D;

// Length of the NUL-terminated text at `text` within `size` bytes; `size`
// when there is no NUL there.
size_t bounded_length(const char* text, size_t size) {
    size_t length = 0;
    while (length < size && text[length] != 0) ++length;
    return length;
}

class LaunchDos final : public fuzz::NullDos {
  public:
    bool load_and_execute(const char* path, platform::ExecBlock& block,
                          platform::SavedStack&) override {
        // The buffer's address, not its text, tells the interpreter from a program, since COMSPEC
        // may spell the same path as an attempt.
        const bool interpreter = path == launcher->comspec_path;
        FUZZ_CHECK(interpreter || path == area->path_buffer);
        const size_t size = interpreter ? comspec_size : path_size;
        const size_t length = bounded_length(path, size);
        FUZZ_CHECK(length < size);
        attempts.emplace_back(path, length);

        FUZZ_CHECK(testing_support::far_equal(block.first_fcb,
                                              platform::far_from_near(&launcher->first_fcb)));
        FUZZ_CHECK(testing_support::far_equal(block.second_fcb,
                                              platform::far_from_near(&launcher->second_fcb)));
        if (interpreter) {
            FUZZ_CHECK(testing_support::far_equal(block.command_tail,
                                                  platform::far_from_near(area->path_buffer)));
            // The interpreter's tail lies in the path buffer: a count byte, then text up to a NUL.
            // The count is skipped in the search because it may itself be 0.
            const size_t text = bounded_length(area->path_buffer + 1, path_size - 1);
            FUZZ_CHECK(text < path_size - 1);
            interpreter_tail.assign(area->path_buffer, text + 1);
        } else {
            FUZZ_CHECK(testing_support::far_equal(block.command_tail,
                                                  platform::far_from_near(area->transfer_area)));
        }
        // The index counts from 0 and the current attempt is already in the list, so 2 lets the
        // third attempt succeed. SIZE_MAX matches none.
        return attempts.size() - 1 == succeeding_attempt;
    }
    uint16_t child_return_code() override { return child_word; }
    void select_drive(uint8_t drive) override { selected.push_back(drive); }

    // Neither pointer is owned; both must be set before the first load.
    launcher::Launcher* launcher = nullptr;
    platform::ProgramArea* area = nullptr;
    size_t succeeding_attempt = 0;
    std::vector<std::string> attempts;
    std::vector<uint8_t> selected;
    std::string interpreter_tail;
};

bool has_dot(const std::string& text) {
    return text.find('.') != std::string::npos;
}

std::vector<std::string> path_entries(const std::string& value) {
    std::vector<std::string> entries;
    // "A;;B" gives "A", "" and "B", but a semicolon at the very end adds no entry, because the
    // loop stops once start reaches the size.
    size_t start = 0;
    while (start < value.size()) {
        const size_t end = value.find(';', start);
        entries.push_back(value.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return entries;
}

// The attempts before the interpreter, in order: the current directory, then
// every PATH entry; each one that fits in the path buffer.
std::vector<std::string> program_attempts(const std::string& name, const std::string& path) {
    std::vector<std::string> places{""};
    for (std::string entry : path_entries(path)) {
        // An empty entry becomes "\", the root folder, and is not skipped.
        if (entry.empty() || entry.back() != '\\') entry += '\\';
        places.push_back(entry);
    }
    std::vector<std::string> attempts;
    for (const std::string& place : places) {
        const std::string candidate = place + name;
        // The dot is sought in the whole candidate, folder included: "C:\A.B\" with the name "X"
        // is tried once as it stands, with no extension added.
        if (has_dot(candidate)) {
            // One byte more for the NUL; below, five for a four-character extension and the NUL. A
            // candidate that is too long is left out and the next place still gets its turn.
            if (candidate.size() + 1 <= path_size) attempts.push_back(candidate);
        } else if (candidate.size() + 5 <= path_size) {
            attempts.push_back(candidate + ".com");
            attempts.push_back(candidate + ".exe");
        }
    }
    return attempts;
}

struct Setup {
    LaunchDos dos;
    std::unique_ptr<platform::ProgramArea> area = std::make_unique<platform::ProgramArea>();
    std::unique_ptr<launcher::Launcher> launcher = std::make_unique<launcher::Launcher>();
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    static Setup setup;
    fuzz::Fields fields(input, size);
    const uint8_t control = fields.next_byte();
    const std::string name = fields.next();
    const std::string path = fields.next();
    const std::string comspec = fields.next();
    std::string text = fields.next();
    // With 125 bytes of text, the count, the CR and the NUL bring the highest index written here
    // to 127.
    text.resize(std::min<size_t>(text.size(), 125));

    // The environment: PATH and COMSPEC as told, then the empty entry.
    std::string block;
    // Fields hold no NUL, so a value cannot end its entry early.
    if (control & 1) block += "PATH=" + path + '\0';
    if (control & 2) block += "COMSPEC=" + comspec + '\0';
    block += '\0';
    LaunchDos& dos = setup.dos;
    const platform::FarPtr env = dos.far_address(env_segment, 0);
    std::memcpy(env.segment_base, block.data(), block.size());

    platform::ProgramArea& area = *setup.area;
    launcher::Launcher& launcher = *setup.launcher;
    std::memset(&area, 0, sizeof area);
    std::memset(&launcher, 0, sizeof launcher);
    area.dos = &dos;
    area.status_word = untouched_status;
    launcher.area = &area;
    launcher.exec_block.env_segment = env_segment;
    // The block must already be in place, as the lookup reads it there.
    launcher.path_value = launcher::find_env_var(dos, env_segment, "PATH");
    dos.launcher = &launcher;
    dos.area = &area;
    dos.succeeding_attempt = control >> 4 == 15 ? SIZE_MAX : control >> 4;
    dos.attempts.clear();
    dos.selected.clear();
    dos.interpreter_tail.clear();

    // The fill comes first, so that every byte behind the closing NUL still shows it unless the
    // runner wrote there.
    std::memset(area.transfer_area, transfer_fill, sizeof area.transfer_area);
    std::memcpy(area.transfer_area + 1, text.data(), text.size());
    area.transfer_area[1 + text.size()] = carriage_return;
    area.transfer_area[2 + text.size()] = 0;
    const auto name_copy = fuzz::exact_copy(name);

    launcher::run_command(launcher, name_copy.get(),
                          reinterpret_cast<char*>(area.transfer_area + 1));

    for (size_t i = 3 + text.size(); i < sizeof area.transfer_area; ++i)
        FUZZ_CHECK(area.transfer_area[i] == transfer_fill);
    FUZZ_CHECK(launcher.program_name == name_copy.get());
    FUZZ_CHECK(std::memcmp(env.segment_base, block.data(), block.size()) == 0);
    // Cleared before any of the returns below, so that a shorter block in the next run is not
    // followed by remains of this one.
    std::memset(env.segment_base, 0, block.size());

    if (name.size() == 2 && name[1] == ':') {
        uint8_t letter = static_cast<uint8_t>(name[0]);
        // "c:" gives 0x63, then 0x43, and drive 2. The byte need not be a letter: "1:" wraps round
        // to 0xF0.
        if (letter >= 0x61) letter = static_cast<uint8_t>(letter - 0x20);
        FUZZ_CHECK(dos.selected == std::vector<uint8_t>{static_cast<uint8_t>(letter - 0x41)});
        FUZZ_CHECK(dos.attempts.empty());
        FUZZ_CHECK(area.status_word == untouched_status);
        return 0;
    }
    FUZZ_CHECK(dos.selected.empty());

    // The count and the trimmed text.
    std::string counted = text.substr(0, text.find(carriage_return));
    // Trailing spaces before the first CR become CRs and the length stays: "a b" with two spaces
    // behind it counts 3 and is kept as "a b" and two CRs. Bytes behind an embedded CR are not
    // touched.
    std::string trimmed = text;
    while (!counted.empty() && counted.back() == ' ') {
        trimmed[counted.size() - 1] = carriage_return;
        counted.pop_back();
    }
    FUZZ_CHECK(area.transfer_area[0] == counted.size());
    FUZZ_CHECK(std::memcmp(area.transfer_area + 1, trimmed.data(), trimmed.size()) == 0);
    FUZZ_CHECK(launcher.tail_pointer == area.transfer_area);

    std::vector<std::string> expected = program_attempts(name, (control & 1) ? path : "");
    // Attempts stop at the one that loads, so later candidates must not appear in the record.
    if (expected.size() > dos.succeeding_attempt) {
        expected.resize(dos.succeeding_attempt + 1);
        FUZZ_CHECK(dos.attempts == expected);
        FUZZ_CHECK(area.status_word == child_word);
        return 0;
    }
    // No program loaded: the interpreter, when its tail fits.
    const std::string tail = "/C " + name + ' ' + trimmed + carriage_return;
    // The count byte and the NUL need room in the path buffer too.
    if (1 + tail.size() + 1 <= path_size) {
        std::string interpreter = (control & 2) ? comspec : "";
        // "C:\COMMAND.COM /P" is cut to "C:\COMMAND.COM". A path that is still too long becomes
        // empty, as when COMSPEC is not set, and the empty path is tried all the same.
        interpreter = interpreter.substr(0, interpreter.find_first_of(" /"));
        if (interpreter.size() + 1 > comspec_size) interpreter.clear();
        expected.push_back(interpreter);
        FUZZ_CHECK(dos.attempts == expected);
        // The count ends at the first CR, not at the tail's end: name "X" with the trimmed "a b"
        // above gives 8. A CR inside the name ends it sooner.
        const char count = static_cast<char>(tail.find(carriage_return));
        FUZZ_CHECK(dos.interpreter_tail == count + tail);
        // Expected whether or not the interpreter loads: after two failed programs, attempt index
        // 2 makes it succeed and 5 makes it fail, with the same status.
        FUZZ_CHECK(area.status_word == child_word);
    } else {
        FUZZ_CHECK(dos.attempts == expected);
        FUZZ_CHECK(area.status_word == untouched_status);
    }
    return 0;
}
