// SPDX-License-Identifier: GPL-2.0-or-later
// INT 10h, video, on the machine's screen, which is video memory: the mode,
// the cursor and its shape, pages, scrolling windows, cells at the cursor,
// the teletype and strings, blinking, fonts and their rows, the adapter's
// description and the video state. None reports through the carry.
#include <vector>

#include "platform/emulated/kernel/dos_runner.hpp"
#include "platform/emulated/kernel/machine.hpp"
#include "service.hpp"
#include "video_bios.hpp"

namespace platform::emulated {

namespace {

constexpr uint16_t colour_vga = 0x0008;

DosResult<> set_video_mode(ServiceCall& call) {
    call.machine.change_video_mode(call.in.al(), call.note);
    return served();
}

DosResult<> set_cursor_shape(ServiceCall& call) {
    if (call.note.on()) call.note.add(" shape=" + Trace::hex16(call.in.cx()));
    call.machine.screen().set_cursor_shape(call.in.ch(), call.in.cl());
    return served();
}

DosResult<> set_cursor_position(ServiceCall& call) {
    call.machine.move_cursor(call.in.bh(), call.in.dh(), call.in.dl(), call.note);
    return served();
}

// The cursor of page BH, and the shape.
DosResult<> get_cursor_position(ServiceCall& call) {
    const Screen& screen = call.machine.screen();
    const int cursor = screen.cursor_of(call.in.bh());
    if (call.note.on())
        call.note.add(" page=" + std::to_string(call.in.bh()) + " -> row=" +
                      std::to_string(cursor / 256) + " column=" + std::to_string(cursor % 256));
    call.out.set_dx(static_cast<uint16_t>(cursor / 256 << 8 | cursor % 256));
    call.out.set_cx(screen.cursor_shape());
    return served();
}

DosResult<> select_page(ServiceCall& call) {
    if (call.note.on()) call.note.add(" page=" + std::to_string(call.in.al()));
    call.machine.screen().set_active_page(call.in.al());
    return served();
}

// Rows CH to DH, columns CL to DL: AL lines (0: all) up (06h) or down
// (07h), the rows coming in blanks of attribute BH.
DosResult<> scroll(ServiceCall& call) {
    const CpuRegisters& in = call.in;
    if (call.note.on())
        call.note.add(" lines=" + Trace::hex8(in.al()) + " attribute=" + Trace::hex8(in.bh()) +
                      " window=" + std::to_string(in.ch()) + ',' + std::to_string(in.cl()) + '-' +
                      std::to_string(in.dh()) + ',' + std::to_string(in.dl()));
    call.machine.screen().scroll(in.ah() == 0x06, in.al(), in.bh(), in.ch(), in.cl(), in.dh(),
                                 in.dl());
    return served();
}

// The cell at page BH's cursor: AH its attribute, AL its character.
DosResult<> read_cell(ServiceCall& call) {
    const uint16_t cell = call.machine.screen().read_cell(call.in.bh());
    if (call.note.on()) call.note.add(" -> " + Trace::hex16(cell));
    call.out.set_ax(cell);
    return served();
}

// AL, CX times, from page BH's cursor on, which stays; 09h with attribute
// BL, 0Ah keeping the cells' own.
DosResult<> write_cells(ServiceCall& call) {
    const CpuRegisters& in = call.in;
    if (call.note.on())
        call.note.add(' ' + Trace::quote_byte(in.al()) + " count=" + Trace::hex16(in.cx()));
    const uint8_t attribute = in.bl();
    call.machine.screen().write_cells(in.bh(), in.al(), in.ah() == 0x09 ? &attribute : nullptr,
                                      in.cx());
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

// Of the palette's functions only blinking (03h) shows in text: BL 0 turns
// attribute bit 7 into a bright background.
DosResult<> palette(ServiceCall& call) {
    if (call.in.al() != 0x03) return served();
    if (call.note.on()) call.note.add(call.in.bl() != 0 ? " blink" : " bright backgrounds");
    call.machine.screen().set_blink(call.in.bl() != 0);
    return served();
}

// Fonts: 11h, 12h and 14h (14, 8 and 16 lines, the rows set anew) change
// the screen; 30h tells the character height, the rows and where a font is.
// A font of the program's own, or one loaded without the rows set, changes
// nothing the terminal shows.
DosResult<> character_generator(ServiceCall& call) {
    Screen& screen = call.machine.screen();
    if (call.note.on()) call.note.add(' ' + Trace::hex8(call.in.al()));
    switch (call.in.al()) {
        case 0x11:
            screen.set_font(14);
            return served();
        case 0x12:
            screen.set_font(8);
            return served();
        case 0x14:
            screen.set_font(16);
            return served();
        case 0x30:
            call.out.set_cx(screen.character_height());
            call.out.set_dl(static_cast<uint8_t>(screen.row_count() - 1));
            call.out.es = bios_segment;
            call.out.ebp = (call.out.ebp & 0xFFFF0000u) | video_bios::font_area;
            return served();
        default:
            return served();
    }
}

// 10h: a colour adapter (BH 0) with 256 KiB (BL 3), no feature bits (CH),
// its switches (CL).
DosResult<> alternate_select(ServiceCall& call) {
    if (call.in.bl() != 0x10) return served();
    call.out.set_bx(0x0003);
    call.out.set_cx(call.machine.screen().switches());
    return served();
}

// CX characters at ES:BP (AL bit 1: each followed by its attribute, else
// all in BL) by teletype on page BH from DH, DL; AL bit 0 leaves the
// cursor behind them.
DosResult<> write_string(ServiceCall& call) {
    const CpuRegisters& in = call.in;
    const bool pairs = (in.al() & 0x02) != 0;
    const int count = in.cx();
    if (call.note.on())
        call.note.add(" mode=" + Trace::hex8(in.al()) + " count=" + Trace::hex16(in.cx()));
    // The string as the program's segment holds it, its offsets wrapping.
    std::vector<uint8_t> text(static_cast<size_t>(count) * (pairs ? 2 : 1));
    const auto offset = static_cast<uint16_t>(in.ebp);
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = call.memory().byte(in.es, static_cast<uint16_t>(offset + i));
    call.machine.screen().write_string(in.bh(), text.data(), count, pairs, in.bl(), in.dh(),
                                       in.dl(), (in.al() & 0x01) != 0);
    return served();
}

DosResult<> display_combination(ServiceCall& call) {
    if (call.in.al() == 0) {
        call.out.set_ax(0x001A);
        call.out.set_bx(colour_vga);
    }
    return served();
}

// BX 0: the video state into the 64 bytes at ES:DI.
DosResult<> state_information(ServiceCall& call) {
    if (call.in.bx() != 0) return served();
    uint8_t state[64];
    call.machine.screen().state_information(state);
    video_bios::point_to_functionality(state);
    for (uint16_t i = 0; i < sizeof state; ++i)
        call.memory().set_byte(call.in.es, static_cast<uint16_t>(call.in.di() + i), state[i]);
    call.forget_code_in_segment(call.in.es, call.in.di(), sizeof state);
    call.out.set_al(0x1B);
    return served();
}

constexpr Service services[] = {
    {0x00, "set_video_mode", set_video_mode, Report::value},
    {0x01, "set_cursor_shape", set_cursor_shape, Report::value},
    {0x02, "set_cursor_position", set_cursor_position, Report::value},
    {0x03, "get_cursor_position", get_cursor_position, Report::value},
    {0x05, "select_page", select_page, Report::value},
    {0x06, "scroll_up", scroll, Report::value},
    {0x07, "scroll_down", scroll, Report::value},
    {0x08, "read_cell", read_cell, Report::value},
    {0x09, "write_char_and_attribute", write_cells, Report::value},
    {0x0A, "write_char", write_cells, Report::value},
    {0x0E, "teletype_output", teletype_output, Report::value},
    {0x0F, "get_video_mode", get_video_mode, Report::value},
    {0x10, "palette", palette, Report::value},
    {0x11, "character_generator", character_generator, Report::value},
    {0x12, "alternate_select", alternate_select, Report::value},
    {0x13, "write_string", write_string, Report::value},
    {0x1A, "display_combination", display_combination, Report::value},
    {0x1B, "state_information", state_information, Report::value},
};

}  // namespace

Services video_services() {
    return services;
}

}  // namespace platform::emulated
