// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/emulated/kernel/trace.hpp"

#include "platform/emulated/devices/host_interfaces.hpp"

namespace platform::emulated {

namespace {
// Turns service calls into lines of text for the trace. A call's name, its note and its result are
// joined into one line, which is passed on or kept. The quoting and hexadecimal helpers make
// values readable, with bytes outside printable ASCII written as escapes.
constexpr char hex_digits[] = "0123456789ABCDEF";

// Works from the highest digit down: 1Ah with two digits is shifted by 4, then by 0, giving "1A".
// Bits above the requested digits are dropped.
void append_hex(std::string& text, unsigned value, int digits) {
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        text += hex_digits[(value >> shift) & 0xF];
}

void append_quoted_byte(std::string& text, uint8_t byte) {
    if (byte == '"' || byte == '\\') {
        text += '\\';
        text += static_cast<char>(byte);
    } else if (byte >= 0x20 && byte <= 0x7E) {
        text += static_cast<char>(byte);
    } else {
        text += "\\x";
        append_hex(text, byte, 2);
    }
}
}  // namespace

void Trace::line(const std::string& text) {
    // The sink goes first: a line it receives is not kept as well, and with neither sink nor
    // keeping the line is dropped.
    if (sink_ != nullptr) {
        sink_->trace_line(text);
    } else if (keep_) {
        kept_.push_back(text);
    }
}

std::string Trace::quote(const char* text) {
    std::string quoted = "\"";
    for (const char* p = text; *p != '\0'; ++p)
        append_quoted_byte(quoted, static_cast<uint8_t>(*p));
    return quoted + '"';
}

std::string Trace::quote_byte(uint8_t byte) {
    std::string quoted = "\"";
    append_quoted_byte(quoted, byte);
    return quoted + '"';
}

std::string Trace::hex8(uint8_t value) {
    std::string text;
    append_hex(text, value, 2);
    return text + 'h';
}

std::string Trace::hex16(uint16_t value) {
    std::string text;
    append_hex(text, value, 4);
    return text + 'h';
}

CallNote& CallNote::none() {
    static CallNote quiet;
    return quiet;
}

void Trace::call(const std::string& name, const CallNote& note, Report report,
                 const DosResult<>& result) {
    std::string text = name + note.text();
    // A failure shows its code for every kind of report; success adds CF=0 only for Report::carry.
    if (!result) {
        text += " -> CF=1 AX=" + hex16(result.error());
    } else if (report == Report::carry) {
        text += " -> CF=0" + note.after_carry();
    }
    line(text);
}

}  // namespace platform::emulated
