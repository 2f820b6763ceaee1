// SPDX-License-Identifier: GPL-2.0-or-later
// Where the PC's screen shows on the host: mirrored on a terminal that can
// hold it (screen mode), or as a stream of text lines (stream mode) for a
// pipe, a file, a dumb or small terminal.
#pragma once

#include "platform/emulated/devices/host_interfaces.hpp"
#include "platform/emulated/devices/screen.hpp"
#include "platform/host/stream_text.hpp"
#include "platform/host/terminal.hpp"
#include "platform/host/terminal_capabilities.hpp"

namespace platform::host {

// How the PC's screen is shown (--display): chosen by where the output goes,
// or forced.
enum class DisplayChoice { automatic, screen, stream };

// Screen mode when `choice` says so, or, left automatic, when the output is
// a terminal of at least 80x25 whose TERM can address the cursor; stream
// mode otherwise. On a terminal the choice is made again after a resize.
// Output is written before every key read, before a host child runs, while a
// DOS program keeps writing, at the end, and whenever much has gathered; a
// failed write throws WriteFailure.
class Display final : public emulated::ScreenObserver {
  public:
    Display(int fd, DisplayChoice choice);
    // The mirror uses the capabilities held here.
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    // Chooses the mode; on a terminal too small for the screen, says so on
    // the first line, which stream mode never clears.
    void start();
    // The last state; the terminal's attributes reset and its cursor shown.
    void finish(const emulated::Screen& screen);
    // After a resize or a continue: the mode chosen again for the new size,
    // and the screen drawn anew.
    void refresh(const emulated::Screen& screen);
    // A host child gets the terminal: what is buffered goes out first. After
    // it, screen mode redraws once the PC's screen changes, or at once if
    // the terminal's size changed meanwhile.
    void before_child(const emulated::Screen& screen);
    // `interrupted`: the child ended by the terminal's Ctrl-C, whose "^C"
    // the terminal echoed; what follows starts on a new line.
    void after_child(const emulated::Screen& screen, bool interrupted);

    bool screen_mode() const { return screen_mode_; }

    void bell(const emulated::Screen& screen) override;
    void before_key_read(const emulated::Screen& screen) override;
    void before_line_end(const emulated::Screen& screen) override;
    void before_clear(const emulated::Screen& screen) override;
    void before_cursor_set(const emulated::Screen& screen, int row, int column) override;
    // Screen mode shows the screen as it stands; stream mode writes the
    // lines that are complete.
    void output_pending(const emulated::Screen& screen) override;

  private:
    // Whether the terminal can take the 80x25 screen now; with its size,
    // which is kept as the size last known.
    bool screen_fits(TerminalSize& size);
    void enter_screen_mode(const emulated::Screen* screen);
    void enter_stream_mode(const TerminalSize& size, const emulated::Screen* screen);
    void flush();
    void flush_if_large();

    int fd_;
    DisplayChoice choice_;
    bool to_terminal_;
    TerminalCapabilities capabilities_;
    TerminalMirror mirror_;
    StreamText stream_;
    TerminalSize known_size_;
    bool screen_mode_ = false;
    bool failed_ = false;
};

}  // namespace platform::host
