// SPDX-License-Identifier: GPL-2.0-or-later
// INT 10h, video, on the machine's screen: the mode, the cursor, scrolling,
// characters at the cursor and the teletype. None reports through the carry.
#include <algorithm>

#include "platform/emulated/kernel/machine.hpp"
#include "service.hpp"

namespace platform::emulated {

namespace {

constexpr uint16_t cursor_shape = 0x0607;
constexpr uint16_t colour_vga = 0x0008;

bool control_byte(uint8_t byte) {
    return byte == '\a' || byte == '\b' || byte == '\n' || byte == '\r';
}

DosResult<> set_video_mode(ServiceCall& call) {
    call.machine.change_video_mode(call.in.al(), call.note);
    return served();
}

DosResult<> set_cursor_position(ServiceCall& call) {
    call.machine.move_cursor(call.in.bh(), call.in.dh(), call.in.dl(), call.note);
    return served();
}

DosResult<> get_cursor_position(ServiceCall& call) {
    uint8_t row = 0;
    uint8_t column = 0;
    call.machine.cursor_position(row, column, call.note);
    call.out.set_dx(static_cast<uint16_t>(row << 8 | column));
    call.out.set_cx(cursor_shape);
    return served();
}

// The whole screen up: line feeds at its last row, the cursor kept.
void scroll_whole_screen(Screen& screen, int lines) {
    const int row = screen.cursor_row();
    const int column = screen.cursor_column();
    screen.set_cursor(Screen::rows - 1, 0);
    for (int i = 0; i < lines; ++i) screen.teletype('\n');
    screen.set_cursor(static_cast<uint8_t>(row), static_cast<uint8_t>(column));
}

// Rows CH to DH, columns CL to DL: AL lines (0: all) up (06h) or down
// (07h). Clearing the window, and scrolling the whole screen up, are served.
DosResult<> scroll(ServiceCall& call) {
    Screen& screen = call.machine.screen();
    const CpuRegisters& in = call.in;
    const int top = in.ch();
    const int bottom = std::min<int>(in.dh(), Screen::rows - 1);
    const bool whole =
        top == 0 && bottom == Screen::rows - 1 && in.cl() == 0 && in.dl() >= Screen::columns - 1;
    if (call.note.on())
        call.note.add(" lines=" + Trace::hex8(in.al()) + " rows=" + std::to_string(top) + '-' +
                      std::to_string(bottom));
    if (in.al() == 0 || in.al() > bottom - top) {
        for (int row = top; row <= bottom; ++row) screen.erase(row, in.cl(), in.dl());
    } else if (whole && in.ah() == 0x06) {
        scroll_whole_screen(screen, in.al());
    }
    return served();
}

DosResult<> read_char(ServiceCall& call) {
    const Screen& screen = call.machine.screen();
    const uint8_t glyph = screen.cell(screen.cursor_row(), screen.cursor_column());
    if (call.note.on()) call.note.add(" -> " + Trace::quote_byte(glyph));
    call.out.set_ax(static_cast<uint16_t>(0x0700 | glyph));
    return served();
}

// AL, CX times, at the cursor, which stays; within its row.
DosResult<> write_char(ServiceCall& call) {
    Screen& screen = call.machine.screen();
    const int row = screen.cursor_row();
    const int column = screen.cursor_column();
    const int count = std::min<int>(call.in.cx(), Screen::columns - column);
    if (call.note.on())
        call.note.add(' ' + Trace::quote_byte(call.in.al()) +
                      " count=" + Trace::hex16(call.in.cx()));
    if (!control_byte(call.in.al()))
        for (int i = 0; i < count; ++i) screen.teletype(call.in.al());
    screen.set_cursor(static_cast<uint8_t>(row), static_cast<uint8_t>(column));
    return served();
}

DosResult<> teletype_output(ServiceCall& call) {
    if (call.note.on()) call.note.add(' ' + Trace::quote_byte(call.in.al()));
    call.machine.screen().teletype(call.in.al());
    return served();
}

DosResult<> get_video_mode(ServiceCall& call) {
    call.out.set_al(call.machine.video_mode(call.note));
    call.out.set_ah(Screen::columns);
    call.out.ebx &= 0xFFFF00FFu;  // page 0
    return served();
}

DosResult<> display_combination(ServiceCall& call) {
    if (call.in.al() == 0) {
        call.out.set_al(0x1A);
        call.out.set_bx(colour_vga);
    }
    return served();
}

constexpr Service services[] = {
    {0x00, "set_video_mode", set_video_mode, Report::value},
    {0x02, "set_cursor_position", set_cursor_position, Report::value},
    {0x03, "get_cursor_position", get_cursor_position, Report::value},
    {0x06, "scroll_up", scroll, Report::value},
    {0x07, "scroll_down", scroll, Report::value},
    {0x08, "read_char", read_char, Report::value},
    {0x09, "write_char_and_attribute", write_char, Report::value},
    {0x0A, "write_char", write_char, Report::value},
    {0x0E, "teletype_output", teletype_output, Report::value},
    {0x0F, "get_video_mode", get_video_mode, Report::value},
    {0x1A, "display_combination", display_combination, Report::value},
};

}  // namespace

Services video_services() {
    return services;
}

}  // namespace platform::emulated
