// SPDX-License-Identifier: GPL-2.0-or-later
// Shared by the DOS stand-ins of the package's archive and setup program: a
// record of what a program found in its prefix, appended to a file, and the
// few file services (3Ch, 3Dh, 3Eh, 3Fh, 40h, 42h) that the installer itself
// never calls.
#pragma once

#include <cstdint>

#include "platform/realmode/realmode_dos.hpp"

namespace standin {

inline bool file_call(uint16_t& ax, uint16_t bx, uint16_t cx, uint16_t dx) {
    bool carry;
    asm volatile("int $0x21\n\tsetc %1"
                 : "+a"(ax), "=qm"(carry), "+c"(cx), "+d"(dx)
                 : "b"(bx)
                 : "cc", "memory");
    return !carry;
}

inline bool open_file(const char* name, uint8_t mode, uint16_t& handle) {
    handle = static_cast<uint16_t>(0x3D00 | mode);
    return file_call(handle, 0, 0, reinterpret_cast<uintptr_t>(name));
}

inline bool create_file(const char* name, uint16_t& handle) {
    handle = 0x3C00;
    return file_call(handle, 0, 0, reinterpret_cast<uintptr_t>(name));
}

inline uint16_t read_file(uint16_t handle, uint8_t* buffer, uint16_t count) {
    uint16_t ax = 0x3F00;
    return file_call(ax, handle, count, reinterpret_cast<uintptr_t>(buffer)) ? ax : 0;
}

inline void write_file(uint16_t handle, const void* data, uint16_t count) {
    uint16_t ax = 0x4000;
    file_call(ax, handle, count, reinterpret_cast<uintptr_t>(data));
}

inline void seek_to_end(uint16_t handle) {
    uint16_t ax = 0x4202;
    file_call(ax, handle, 0, 0);
}

inline void close_file(uint16_t handle) {
    uint16_t ax = 0x3E00;
    file_call(ax, handle, 0, 0);
}

// One line of text, bytes outside 20h to 7Eh written as <XX>.
struct Line {
    char text[200];
    uint16_t length;

    void put(uint8_t byte) {
        if (length < sizeof text) text[length++] = static_cast<char>(byte);
    }
    void put_text(const char* s) {
        while (*s != 0) put(static_cast<uint8_t>(*s++));
    }
    void put_visible(uint8_t byte) {
        if (byte >= 0x20 && byte < 0x7F && byte != '<' && byte != '>') {
            put(byte);
            return;
        }
        put('<');
        put(static_cast<uint8_t>("0123456789ABCDEF"[byte >> 4]));
        put(static_cast<uint8_t>("0123456789ABCDEF"[byte & 15]));
        put('>');
    }
    void put_far(platform::FarPtr from, uint16_t count) {
        put('[');
        for (uint16_t i = 0; i < count; ++i)
            put_visible(platform::far_get(platform::far_add(from, i)));
        put(']');
    }
};

// Appends "NAME tail=[...] fcb1=[...] fcb2=[...]" to `file`: the tail as its
// count byte gives it, and the eleven name bytes of each default FCB.
inline void record_prefix(platform::Dos& dos, const char* name, const char* file, Line& line) {
    const platform::ProgramPrefix prefix(dos.far_address(dos.program_layout().psp_segment, 0));
    const uint8_t count = prefix.tail_count();
    line.put_text(name);
    line.put_text(" tail=");
    line.put_far(prefix.tail_text(), count);
    line.put_text(" fcb1=");
    line.put_far(platform::far_add(prefix.first_fcb(), 1), 11);
    line.put_text(" fcb2=");
    line.put_far(platform::far_add(prefix.second_fcb(), 1), 11);
    line.put_text("\r\n");
    uint16_t handle = 0;
    if (open_file(file, 1, handle)) {
        seek_to_end(handle);
    } else if (!create_file(file, handle)) {
        return;
    }
    write_file(handle, line.text, line.length);
    close_file(handle);
}

}  // namespace standin
