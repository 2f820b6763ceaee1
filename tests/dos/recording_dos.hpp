// SPDX-License-Identifier: GPL-2.0-or-later
// The real-mode services with a line in the probe log for each file, drive
// and program service, so that a test sees the texts searched, deleted,
// renamed and started on DOS, in order, and what DOS answered.
#pragma once

#include <cstdint>

#include "far_compare.hpp"
#include "platform/realmode/realmode_dos.hpp"
#include "probe_log.hpp"

namespace probe {

class RecordingDos final : public platform::Dos {
  public:
    constexpr RecordingDos(platform::realmode::RealModeDos& dos, ProbeLog& log)
        : dos_(dos), log_(log) {}

    // Areas that the log names instead of printing their address.
    void name_areas(const void* transfer_area, const void* probe_area) {
        transfer_area_ = platform::far_from_near(transfer_area);
        probe_area_ = platform::far_from_near(probe_area);
    }
    void set_quiet(bool quiet) { quiet_ = quiet; }

    void display_char(uint8_t byte) override { dos_.display_char(byte); }
    uint8_t read_key() override { return dos_.read_key(); }
    void select_drive(uint8_t drive) override {
        line("0E ").hex(drive, 2).end_line();
        dos_.select_drive(drive);
    }
    void set_transfer_address(platform::FarPtr area) override {
        line("1A ").text(area_name(area)).end_line();
        dos_.set_transfer_address(area);
    }
    platform::FarPtr get_transfer_address() override {
        const platform::FarPtr area = dos_.get_transfer_address();
        line("2F ").text(area_name(area)).end_line();
        return area;
    }
    bool delete_file(const char* path) override {
        const bool done = dos_.delete_file(path);
        line("41 ").quoted(path).text(done ? " -> ok" : " -> refused").end_line();
        return done;
    }
    bool resize_memory(uint16_t segment, uint16_t paragraphs) override {
        return dos_.resize_memory(segment, paragraphs);
    }
    bool load_and_execute(const char* path, platform::ExecBlock& block,
                          platform::SavedStack& saved_stack) override {
        const bool ran = dos_.load_and_execute(path, block, saved_stack);
        line("4B ").quoted(path).text(ran ? " -> ran" : " -> not loaded").end_line();
        return ran;
    }
    [[noreturn]] void end_program(uint8_t return_code) override {
        log_.close();
        dos_.end_program(return_code);
    }
    uint16_t child_return_code() override {
        const uint16_t word = dos_.child_return_code();
        line("4D -> ").hex(word, 4).end_line();
        return word;
    }
    bool find_first(const char* pattern, uint8_t attributes) override {
        const bool found = dos_.find_first(pattern, attributes);
        line("4E ").quoted(pattern).text(" ").hex(attributes, 2);
        found_entry(found);
        return found;
    }
    bool find_next() override {
        const bool found = dos_.find_next();
        line("4F");
        found_entry(found);
        return found;
    }
    bool rename_file(const char* old_path, const char* new_path) override {
        const bool done = dos_.rename_file(old_path, new_path);
        line("56 ").quoted(old_path).text(" ").quoted(new_path);
        log_.text(done ? " -> ok" : " -> refused").end_line();
        return done;
    }

    uint8_t get_video_mode() override { return dos_.get_video_mode(); }
    void set_video_mode(uint8_t mode) override { dos_.set_video_mode(mode); }
    void set_cursor_position(uint8_t page, uint8_t row, uint8_t column) override {
        dos_.set_cursor_position(page, row, column);
    }
    void teletype_output(uint8_t byte) override { dos_.teletype_output(byte); }

    platform::ProgramLayout program_layout() override { return dos_.program_layout(); }
    platform::FarPtr far_address(uint16_t segment, uint16_t offset) override {
        return dos_.far_address(segment, offset);
    }

  private:
    // Lines written while quiet go nowhere; the start-up's own calls are not
    // part of what a case looks at.
    ProbeLog& line(const char* service) {
        if (quiet_) return silent_;
        return log_.text(service);
    }

    // The name and attribute of the find record in the current transfer area.
    void found_entry(bool found) {
        ProbeLog& out = quiet_ ? silent_ : log_;
        if (!found) {
            out.text(" -> none").end_line();
            return;
        }
        const platform::FindRecord record(dos_.get_transfer_address());
        out.text(" -> ").quoted_far(record.name());
        out.text(" ").hex(record.attribute(), 2);
        out.end_line();
    }

    const char* area_name(platform::FarPtr area) const {
        if (probe::far_equal(area, transfer_area_)) return "transfer_area";
        if (probe::far_equal(area, probe_area_)) return "probe_area";
        return "other";
    }

    platform::realmode::RealModeDos& dos_;
    ProbeLog& log_;
    ProbeLog silent_;  // never opened: what it is given is dropped
    platform::FarPtr transfer_area_{};
    platform::FarPtr probe_area_{};
    bool quiet_ = false;
};

}  // namespace probe
