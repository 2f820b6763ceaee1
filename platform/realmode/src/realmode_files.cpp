// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/realmode/realmode_files.hpp"

#include "platform/far.hpp"
#include "platform/program_prefix.hpp"

// g++ -m16 keeps ES equal to DS and uses the 32-bit registers: every register
// an interrupt may change is an output or a clobber.

namespace platform::realmode {

namespace {

// AX, BX, CX, DX in; AX (result or error code), BX, CX, DX out, and true
// when the carry is clear. Inlined, so that each service loads its registers
// directly instead of going through a block in memory.
struct Registers {
    uint16_t ax, bx, cx, dx;
};

[[gnu::always_inline]] inline bool dos_call(Registers& r) {
    bool failed;
    asm volatile("int $0x21"
                 : "=@ccc"(failed), "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx)
                 :
                 : "memory");
    return !failed;
}

uint16_t near_address(const void* p) {
    return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p));
}

bool path_call(uint16_t ax, const char* path, uint16_t cx = 0) {
    Registers r{ax, 0, cx, near_address(path)};
    return dos_call(r);
}

bool handle_call(uint16_t ax, const char* path, uint16_t cx, uint16_t& handle) {
    Registers r{ax, 0, cx, near_address(path)};
    if (!dos_call(r)) return false;
    handle = r.ax;
    return true;
}

// Read (3Fh) or write (40h) of `count` bytes at `buffer`; `done` is what DOS
// moved, 0 on an error.
bool transfer_call(uint16_t ax, uint16_t handle, const void* buffer, uint16_t count,
                   uint16_t& done) {
    Registers r{ax, handle, count, near_address(buffer)};
    const bool ok = dos_call(r);
    done = ok ? r.ax : 0;
    return ok;
}

}  // namespace

bool RealModeFiles::make_directory(const char* path) {
    return path_call(0x3900, path);
}

bool RealModeFiles::create_file(const char* path, uint16_t& handle) {
    return handle_call(0x3C00, path, 0, handle);
}

bool RealModeFiles::open_file(const char* path, uint8_t mode, uint16_t& handle) {
    return handle_call(static_cast<uint16_t>(0x3D00 | mode), path, 0, handle);
}

bool RealModeFiles::close_file(uint16_t handle) {
    Registers r{0x3E00, handle, 0, 0};
    return dos_call(r);
}

bool RealModeFiles::read_file(uint16_t handle, void* buffer, uint16_t count, uint16_t& done) {
    return transfer_call(0x3F00, handle, buffer, count, done);
}

bool RealModeFiles::write_file(uint16_t handle, const void* data, uint16_t count, uint16_t& done) {
    return transfer_call(0x4000, handle, data, count, done);
}

bool RealModeFiles::delete_file(const char* path) {
    return path_call(0x4100, path);
}

// DS:DX the old name, ES:DI the new one; ES is DS already.
bool RealModeFiles::rename_file(const char* from, const char* to) {
    bool failed;
    uint16_t ax = 0x5600;
    asm volatile("int $0x21"
                 : "=@ccc"(failed), "+a"(ax), "+d"(from), "+D"(to)
                 :
                 : "ebx", "ecx", "esi", "memory");
    return !failed;
}

bool RealModeFiles::seek_file(uint16_t handle, uint8_t origin, int32_t offset, uint32_t& position) {
    const auto distance = static_cast<uint32_t>(offset);
    Registers r{static_cast<uint16_t>(0x4200 | origin), handle,
                static_cast<uint16_t>(distance >> 16), static_cast<uint16_t>(distance)};
    if (!dos_call(r)) return false;
    position = static_cast<uint32_t>(r.dx) << 16 | r.ax;
    return true;
}

bool RealModeFiles::get_attributes(const char* path, uint8_t& attributes) {
    Registers r{0x4300, 0, 0, near_address(path)};
    if (!dos_call(r)) return false;
    attributes = static_cast<uint8_t>(r.cx);
    return true;
}

bool RealModeFiles::device_info(uint16_t handle, uint16_t& info) {
    Registers r{0x4400, handle, 0, 0};
    if (!dos_call(r)) return false;
    info = r.dx;
    return true;
}

bool RealModeFiles::set_file_time(uint16_t handle, uint16_t time, uint16_t date) {
    Registers r{0x5701, handle, time, date};
    return dos_call(r);
}

// DS:SI the path, ES:DI the 128-byte result; ES is DS already.
bool RealModeFiles::full_path(const char* path, char* full) {
    bool failed;
    uint16_t ax = 0x6000;
    asm volatile("int $0x21"
                 : "=@ccc"(failed), "+a"(ax), "+S"(path), "+D"(full)
                 :
                 : "ebx", "ecx", "edx", "memory");
    return !failed;
}

bool RealModeFiles::break_checking() {
    Registers r{0x3300, 0, 0, 0};
    dos_call(r);
    return (r.dx & 0xFF) != 0;
}

void RealModeFiles::set_break_checking(bool on) {
    Registers r{0x3301, 0, 0, on ? uint16_t{1} : uint16_t{0}};
    dos_call(r);
}

void RealModeFiles::write_output(const char* text, uint16_t count) {
    Registers r{0x4000, 1, count, near_address(text)};
    dos_call(r);
}

// 08h cannot tell the end of a redirected file (DOS versions differ in what
// it gives there), and 3Fh reads the console a whole line at a time: the
// console is read with 08h, anything else with 3Fh, which gives 0 bytes at
// the end.
bool RealModeFiles::read_input(uint8_t& byte) {
    constexpr uint16_t console = device_info_bit::device | device_info_bit::console_input;
    uint16_t info = 0;
    if (device_info(0, info) && (info & console) == console) {
        Registers r{0x0800, 0, 0, 0};
        dos_call(r);
        byte = static_cast<uint8_t>(r.ax);
        return true;
    }
    uint16_t done = 0;
    return transfer_call(0x3F00, 0, &byte, 1, done) && done == 1;
}

// The environment: NAME=VALUE entries each ended by a NUL, an empty entry,
// a word (the count of strings that follow, 1) and the path.
bool RealModeFiles::program_path(char* path, uint16_t size) {
    const uint16_t env = ProgramPrefix({0, data_segment()}).env_segment();
    uint16_t offset = 0;
    // An environment is at most 32 KiB; a block without its end is no path.
    while (far_get({offset, env}) != 0 || far_get({static_cast<uint16_t>(offset + 1), env}) != 0) {
        if (++offset >= 0x8000) return false;
    }
    offset = static_cast<uint16_t>(offset + 4);
    for (uint16_t i = 0; i < size; ++i) {
        path[i] = static_cast<char>(far_get({static_cast<uint16_t>(offset + i), env}));
        if (path[i] == 0) return i != 0;
    }
    path[size - 1] = 0;
    return false;
}

void RealModeFiles::command_tail(char* tail) {
    const ProgramPrefix prefix({0, data_segment()});
    uint8_t count = prefix.tail_count();
    if (count > ProgramPrefix::longest_tail) count = ProgramPrefix::longest_tail;
    for (uint8_t i = 0; i < count; ++i) {
        tail[i] = static_cast<char>(far_get(far_add(prefix.tail_text(), i)));
    }
    tail[count] = 0;
}

void RealModeFiles::end_program(uint8_t return_code) {
    Registers r{static_cast<uint16_t>(0x4C00 | return_code), 0, 0, 0};
    dos_call(r);
    __builtin_unreachable();
}

}  // namespace platform::realmode
