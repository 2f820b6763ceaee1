// SPDX-License-Identifier: GPL-2.0-or-later
// What the emulated PC needs from its host: key presses, someone who shows the
// screen, a clock, and a place for the trace. The machine calls these and
// nothing else of the host.
#pragma once

#include <cstdint>
#include <string>

namespace platform::emulated {

class Screen;

// One key press as the PC's keyboard gives it: the character, and the scan
// code. A character of 00h marks an extended key (a function or cursor key),
// whose scan code DOS hands out at the next read.
struct Key {
    uint8_t character = 0;
    uint8_t scan_code = 0;
    friend bool operator==(const Key&, const Key&) = default;
};

class KeySource {
  public:
    // Gives the next key press; false when there will be none any more.
    virtual bool next_key(Key& key) = 0;
    // Without waiting: takes a Ctrl-C typed and not yet read, with the keys
    // typed before it (DOS empties its type-ahead at a break); false when
    // there is none. Looked at while a program runs on the CPU.
    virtual bool take_break() { return false; }
    // Whether keys may wait to be read; asked from another thread while a
    // program runs on the CPU, whose run is ended to look for a break only
    // then.
    virtual bool keys_may_wait() const { return false; }
    // Without waiting: whether next_key() would give a key now, as DOS's
    // and the BIOS's status calls answer (from the program's own thread).
    virtual bool key_ready() { return false; }

  protected:
    ~KeySource() = default;
};

// Told what the screen's teletype does, so that a host can show the screen
// as it stands or the text as it is written.
class ScreenObserver {
  public:
    // The bell (07h) was written to the screen.
    virtual void bell(const Screen& screen) = 0;
    // A program is about to wait for a key: the screen as the user sees it.
    virtual void before_key_read(const Screen& screen) = 0;
    // The cursor is about to leave its row for the next one: a line feed,
    // or a glyph written in the last column. The screen has not scrolled yet.
    virtual void before_line_end(const Screen&) {}
    // The screen is about to be blanked (set video mode).
    virtual void before_clear(const Screen&) {}
    // The cursor is about to be set to `row`, `column` (already clamped).
    virtual void before_cursor_set(const Screen&, int /*row*/, int /*column*/) {}
    // A program on the CPU has written to the screen and goes on without
    // reading a key: the screen as it stands, to be shown now.
    virtual void output_pending(const Screen&) {}

  protected:
    ~ScreenObserver() = default;
};

// The host's clocks: a monotonic one tells when output that a program keeps
// writing is to be shown, and drives the BIOS tick count; the time of day
// sets the count at the start. Both may be asked from the CPU's slice
// thread as well as from the machine's own.
class HostClock {
  public:
    virtual uint64_t milliseconds() = 0;
    // Milliseconds since the local midnight (0 where the host tells none).
    virtual uint64_t milliseconds_since_midnight() { return 0; }

  protected:
    ~HostClock() = default;
};

class TraceSink {
  public:
    virtual void trace_line(const std::string& line) = 0;

  protected:
    ~TraceSink() = default;
};

}  // namespace platform::emulated
