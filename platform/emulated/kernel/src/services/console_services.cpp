// SPDX-License-Identifier: GPL-2.0-or-later
// INT 21h, the console: 01h-0Ch. None reports through the carry.
#include <algorithm>

#include "platform/emulated/kernel/machine.hpp"
#include "service.hpp"

namespace platform::emulated {

namespace {

constexpr uint16_t max_transfer = 0xFFFF;

DosResult<> read_key_with_echo(ServiceCall& call) {
    const uint8_t byte = call.machine.key_without_echo(call.note);
    call.machine.display(byte);
    call.out.set_al(byte);
    return served();
}

DosResult<> display_char(ServiceCall& call) {
    call.machine.display(call.in.dl(), call.note);
    call.out.set_al(call.in.dl());
    return served();
}

// DL=FFh reads a key without waiting: ZF set and AL=00h when none is there.
DosResult<> direct_input(ServiceCall& call) {
    call.line.rename("direct_input");
    if (!call.machine.key_ready()) {
        call.note.add(" -> none");
        call.out.set_al(0);
        call.out.eflags |= cpu_flag::zero;
        return served();
    }
    call.out.set_al(call.machine.direct_key(call.note));
    call.out.eflags &= ~cpu_flag::zero;
    return served();
}

// Any other DL is written.
DosResult<> direct_console(ServiceCall& call) {
    if (call.in.dl() == 0xFF) return direct_input(call);
    call.line.rename("direct_output");
    return display_char(call);
}

DosResult<> read_key_direct(ServiceCall& call) {
    call.out.set_al(call.machine.direct_key(call.note));
    return served();
}

DosResult<> read_key(ServiceCall& call) {
    call.out.set_al(call.machine.key_without_echo(call.note));
    return served();
}

// Up to the "$", within the segment.
DosResult<> display_string(ServiceCall& call) {
    std::string text;
    for (uint16_t i = 0; i < max_transfer; ++i) {
        const uint8_t byte =
            call.memory().byte(call.in.ds, static_cast<uint16_t>(call.in.dx() + i));
        if (byte == '$') break;
        call.machine.display(byte);
        if (call.note.on()) text += static_cast<char>(byte);
    }
    if (call.note.on()) call.note.add(' ' + Trace::quote(text.c_str()));
    if (call.machine.output_redirected()) call.note.add(" -> redirected");
    call.out.set_al('$');
    return served();
}

// Redirected keys beyond the buffer are refused up to the line's end, as DOS
// refuses them at the keyboard.
void refuse_rest_of_line(Machine& machine) {
    uint8_t rest = 0;
    while (machine.read_handle(0, &rest, 1).value_or(0) == 1 && rest != '\r' && rest != '\n') {
    }
}

// The buffer at DS:DX: its size, then the length read and the line with its CR.
DosResult<> read_line(ServiceCall& call) {
    const uint16_t buffer = call.in.dx();
    Memory& memory = call.memory();
    const uint8_t room = memory.byte(call.in.ds, buffer);
    if (room == 0) return served();
    uint8_t line[256];
    const uint16_t got = call.machine.read_handle(0, line, room).value_or(0);
    uint16_t length = 0;
    while (length < got && line[length] != '\r' && line[length] != '\n') ++length;
    if (length == got && got == room && call.machine.keys_redirected())
        refuse_rest_of_line(call.machine);
    length = std::min<uint16_t>(length, static_cast<uint16_t>(room - 1));
    memory.set_byte(call.in.ds, static_cast<uint16_t>(buffer + 1), static_cast<uint8_t>(length));
    for (uint16_t i = 0; i < length; ++i)
        memory.set_byte(call.in.ds, static_cast<uint16_t>(buffer + 2 + i), line[i]);
    memory.set_byte(call.in.ds, static_cast<uint16_t>(buffer + 2 + length), '\r');
    call.forget_code_in_segment(call.in.ds, buffer, uint32_t{room} + 2);
    if (call.note.on())
        call.note.add(" -> " +
                      Trace::quote(std::string(reinterpret_cast<char*>(line), length).c_str()));
    return served();
}

// At once: FFh when a key is there.
DosResult<> input_status(ServiceCall& call) {
    const bool ready = call.machine.key_ready();
    call.note.add(ready ? " -> ready" : " -> none");
    call.out.set_al(ready ? 0xFF : 0x00);
    return served();
}

// The type-ahead is empty already; then the read that AL names, if any.
DosResult<> flush_and_read(ServiceCall& call) {
    const uint8_t then = call.in.al();
    if (call.note.on()) call.note.add(' ' + Trace::hex8(then));
    switch (then) {
        case 0x01:
            return read_key_with_echo(call);
        case 0x06:
            return direct_console(call);
        case 0x07:
            return read_key_direct(call);
        case 0x08:
            return read_key(call);
        case 0x0A:
            return read_line(call);
        default:
            return served();
    }
}

constexpr Service services[] = {
    {0x01, "read_key_with_echo", read_key_with_echo, Report::value},
    {0x02, "display_char", display_char, Report::value},
    {0x06, "direct_console", direct_console, Report::value},
    {0x07, "read_key_direct", read_key_direct, Report::value},
    {0x08, "read_key", read_key, Report::value},
    {0x09, "display_string", display_string, Report::value},
    {0x0A, "read_line", read_line, Report::value},
    {0x0B, "input_status", input_status, Report::value},
    {0x0C, "flush_and_read", flush_and_read, Report::value},
};

}  // namespace

Services dos_console_services() {
    return services;
}

}  // namespace platform::emulated
