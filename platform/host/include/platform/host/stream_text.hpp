// SPDX-License-Identifier: GPL-2.0-or-later
// The PC's text output as a stream of UTF-8 lines, for a pipe, a file, or a
// terminal that cannot show the 80x25 screen.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/emulated/devices/host_interfaces.hpp"
#include "platform/emulated/devices/screen.hpp"

namespace platform::host {

// Prints the PC's screen as a teletype would: each row as it stands when
// the cursor leaves it, as code page 437 glyphs with trailing blanks dropped,
// followed by a line end.
// - A line feed or a wrap at the right edge ends the line; a cursor set to
//   another row ends it when anything was written on it since the cursor
//   came; a clear screen ends it and shows as one empty line (none when
//   nothing was printed since the last clear).
// - Before a key read the row so far is printed (up to the cursor), so that
//   a question shows before its answer.
// - Text already printed that the program changes (a carriage return or a
//   backspace and new text over it) is printed again: on a terminal over
//   itself after a carriage return, elsewhere on a new line.
// - The bell goes out only to a terminal.
// Program bytes reach the output only as glyphs. Output is buffered until
// flush().
class StreamText final : public emulated::ScreenObserver {
  public:
    StreamText(int fd, bool to_terminal) : fd_(fd), to_terminal_(to_terminal) {}

    // Takes over a screen that already shows text: its rows up to the
    // cursor's, the cursor's row so far.
    void start_from(const emulated::Screen& screen);
    // Appends `line` of the host's own (UTF-8) on a line of its own.
    void note(const std::string& line);
    // The cursor's row so far and a line end, if anything of it is out.
    void finish(const emulated::Screen& screen);
    // Writes what is buffered; false, with errno set, if a write failed.
    bool flush();

    void bell(const emulated::Screen& screen) override;
    void before_key_read(const emulated::Screen& screen) override;
    void before_line_end(const emulated::Screen& screen) override;
    void before_clear(const emulated::Screen& screen) override;
    void before_cursor_set(const emulated::Screen& screen, int row, int column) override;

    const std::string& pending() const { return buffer_; }

  private:
    // Prints the cursor's row up to column `end` (at least up to its last
    // glyph that is not a blank).
    void bring_out(const emulated::Screen& screen, int end);
    // Ends the output line and starts a fresh row at the cursor.
    void end_line(const emulated::Screen& screen);
    bool row_touched(const emulated::Screen& screen) const;

    int fd_;
    bool to_terminal_;
    std::string buffer_;
    // The part of the cursor's row that is out, as code page bytes.
    std::array<uint8_t, emulated::Screen::max_columns> printed_{};
    int printed_count_ = 0;
    // Glyphs written when the cursor came to its row.
    uint64_t glyphs_on_arrival_ = 0;
    bool mid_line_ = false;
    bool printed_since_clear_ = false;
};

}  // namespace platform::host
