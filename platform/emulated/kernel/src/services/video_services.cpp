// SPDX-License-Identifier: GPL-2.0-or-later
// INT 10h, video, on the machine's screen: the mode, the cursor, scrolling,
// characters at the cursor and the teletype. None reports through the carry.
#include "platform/emulated/kernel/machine.hpp"
#include "service.hpp"

namespace platform::emulated {

namespace {

constexpr uint16_t colour_vga = 0x0008;

DosResult<> set_video_mode(ServiceCall& call) {
    call.machine.change_video_mode(call.in.al(), call.note);
    return served();
}

DosResult<> set_cursor_position(ServiceCall& call) {
    call.machine.move_cursor(call.in.bh(), call.in.dh(), call.in.dl(), call.note);
    return served();
}

// The cursor of page BH; the trace's line says the active page's.
DosResult<> get_cursor_position(ServiceCall& call) {
    uint8_t row = 0;
    uint8_t column = 0;
    call.machine.cursor_position(row, column, call.note);
    const Screen& screen = call.machine.screen();
    const int cursor = screen.cursor_of(call.in.bh());
    call.out.set_dx(static_cast<uint16_t>(cursor / 256 << 8 | cursor % 256));
    call.out.set_cx(screen.cursor_shape());
    return served();
}

// Rows CH to DH, columns CL to DL of the active page: AL lines (0: all) up
// (06h) or down (07h), the new lines in attribute BH.
DosResult<> scroll(ServiceCall& call) {
    const CpuRegisters& in = call.in;
    if (call.note.on())
        call.note.add(" lines=" + Trace::hex8(in.al()) + " window=" + std::to_string(in.ch()) +
                      ',' + std::to_string(in.cl()) + '-' + std::to_string(in.dh()) + ',' +
                      std::to_string(in.dl()));
    call.machine.screen().scroll(in.ah() == 0x06, in.al(), in.bh(), in.ch(), in.cl(), in.dh(),
                                 in.dl());
    return served();
}

DosResult<> read_char(ServiceCall& call) {
    const uint16_t cell = call.machine.screen().read_cell(call.in.bh());
    if (call.note.on()) call.note.add(" -> " + Trace::hex16(cell));
    call.out.set_ax(cell);
    return served();
}

// AL, CX times, at the cursor of page BH, which stays; no control byte acts.
// 09h writes the attribute in BL too.
DosResult<> write_char(ServiceCall& call) {
    if (call.note.on())
        call.note.add(' ' + Trace::quote_byte(call.in.al()) +
                      " count=" + Trace::hex16(call.in.cx()));
    const uint8_t attribute = call.in.bl();
    call.machine.screen().write_cells(call.in.bh(), call.in.al(),
                                      call.in.ah() == 0x09 ? &attribute : nullptr, call.in.cx());
    return served();
}

DosResult<> teletype_output(ServiceCall& call) {
    if (call.note.on()) call.note.add(' ' + Trace::quote_byte(call.in.al()));
    call.machine.screen().teletype(call.in.al());
    return served();
}

DosResult<> get_video_mode(ServiceCall& call) {
    const Screen& screen = call.machine.screen();
    call.out.set_al(call.machine.video_mode(call.note));
    call.out.set_ah(static_cast<uint8_t>(screen.column_count()));
    call.out.set_bx(static_cast<uint16_t>(screen.active_page() << 8 | call.in.bl()));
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
