// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/host/display.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/host/signals.hpp"
#include "platform/host/write_failure.hpp"

namespace platform::host {

using emulated::Screen;

namespace {

// Stream mode writes out before this much has gathered, so that a long
// listing does not wait for the end.
constexpr size_t stream_flush_size = 64 * 1024;

std::string small_terminal_line(const TerminalSize& size) {
    return "The terminal is " + std::to_string(size.columns) + "x" + std::to_string(size.rows) +
           ", smaller than the PC's screen of " + std::to_string(Screen::columns) + "x" +
           std::to_string(Screen::rows) + ": its text follows line by line.";
}

// NO_COLOR set to anything but nothing asks for no colours.
bool colour_wanted() {
    const char* no_colour = std::getenv("NO_COLOR");
    return no_colour == nullptr || no_colour[0] == '\0';
}

}  // namespace

Display::Display(int fd, DisplayChoice choice)
    : fd_(fd),
      choice_(choice),
      to_terminal_(isatty(fd) == 1),
      capabilities_(to_terminal_ ? terminal_capabilities(fd) : TerminalCapabilities{}),
      mirror_(fd, &capabilities_, colour_wanted()),
      stream_(fd, to_terminal_) {}

bool Display::screen_fits(TerminalSize& size) {
    // A terminal that cannot tell its size is taken to be large enough.
    if (!terminal_size(fd_, size)) return true;
    known_size_ = size;
    mirror_.set_terminal_size(size.rows, size.columns);
    return size.rows >= Screen::rows && size.columns >= Screen::columns;
}

void Display::start() {
    TerminalSize size;
    if (to_terminal_ && terminal_size(fd_, known_size_))
        mirror_.set_terminal_size(known_size_.rows, known_size_.columns);
    switch (choice_) {
        case DisplayChoice::screen:
            enter_screen_mode(nullptr);
            break;
        case DisplayChoice::stream:
            break;
        case DisplayChoice::automatic:
            if (!to_terminal_ || !capabilities_.addresses_cursor) break;
            if (screen_fits(size)) {
                enter_screen_mode(nullptr);
            } else {
                enter_stream_mode(size, nullptr);
            }
            break;
    }
    flush();
}

void Display::enter_screen_mode(const Screen* screen) {
    screen_mode_ = true;
    mirror_.start();
    if (screen != nullptr) mirror_.update(*screen);
    if (to_terminal_) {
        // On a signal's way out: normal attributes, the cursor shown, and
        // the shell's prompt below the PC's screen.
        const std::string restore =
            capabilities_.reset_attributes + capabilities_.show_cursor + "\r\n";
        signals::set_restore_text(restore.data(), restore.size());
    }
}

void Display::enter_stream_mode(const TerminalSize& size, const Screen* screen) {
    if (screen_mode_) {
        // The mirrored screen would stand mixed with the lines: cleared.
        mirror_.start();
        screen_mode_ = false;
    }
    signals::set_restore_text(nullptr, 0);
    stream_.note(small_terminal_line(size));
    if (screen != nullptr) stream_.start_from(*screen);
}

void Display::finish(const Screen& screen) {
    if (screen_mode_) {
        mirror_.finish(screen);
        mirror_.add_own_sequence(capabilities_.reset_attributes + capabilities_.show_cursor);
    } else {
        stream_.finish(screen);
    }
    flush();
    signals::set_restore_text(nullptr, 0);
}

void Display::refresh(const Screen& screen) {
    if (!to_terminal_) return;
    TerminalSize size;
    if (choice_ == DisplayChoice::automatic && capabilities_.addresses_cursor) {
        if (screen_fits(size)) {
            enter_screen_mode(&screen);
        } else if (screen_mode_) {
            enter_stream_mode(size, &screen);
        }
    } else if (screen_mode_) {
        enter_screen_mode(&screen);
    }
    flush();
}

void Display::before_child(const Screen& screen) {
    if (screen_mode_) {
        mirror_.update(screen);
        mirror_.release();
    } else {
        stream_.before_key_read(screen);
    }
    flush();
}

void Display::after_child(const Screen& screen, bool interrupted) {
    // As a shell does after a job that Ctrl-C ended. A failed write shows
    // at the next one.
    if (interrupted && to_terminal_) write_all(fd_, "\r\n");
    if (screen_mode_) mirror_.detach(screen);
    // The child's process group had the terminal, and with it any resize
    // signal: the size is looked at again.
    TerminalSize size;
    if (to_terminal_ && terminal_size(fd_, size) &&
        (size.rows != known_size_.rows || size.columns != known_size_.columns)) {
        refresh(screen);
    }
}

void Display::bell(const Screen& screen) {
    if (screen_mode_) {
        mirror_.bell(screen);
    } else {
        stream_.bell(screen);
    }
}

void Display::before_key_read(const Screen& screen) {
    if (screen_mode_) {
        mirror_.update(screen);
    } else {
        stream_.before_key_read(screen);
    }
    flush();
}

void Display::before_line_end(const Screen& screen) {
    if (screen_mode_) return;
    stream_.before_line_end(screen);
    flush_if_large();
}

void Display::before_clear(const Screen& screen) {
    if (!screen_mode_) stream_.before_clear(screen);
}

void Display::before_cursor_set(const Screen& screen, int row, int column) {
    if (!screen_mode_) stream_.before_cursor_set(screen, row, column);
}

void Display::output_pending(const Screen& screen) {
    if (screen_mode_) mirror_.update(screen);
    flush();
}

void Display::flush_if_large() {
    if (stream_.pending().size() >= stream_flush_size) flush();
}

void Display::flush() {
    if (failed_) return;
    if (mirror_.flush() && stream_.flush()) return;
    // A terminal that hung up shows nothing more; its hangup ends the run.
    if (to_terminal_ && errno == EIO) return;
    failed_ = true;
    throw WriteFailure{"standard output", errno, true};
}

}  // namespace platform::host
