// SPDX-License-Identifier: GPL-2.0-or-later
// A DOS program on the emulated PC's CPU that makes random handle and memory
// calls: duplicate and force duplicate (45h, 46h), close, read, write and
// seek (3Eh, 3Fh, 40h, 42h) on random handles, open and create (3Dh, 3Ch)
// to have files behind them, and allocate, free and resize (48h, 49h, 4Ah)
// on blocks it was given and on random segments. It runs as the child of a
// built-in parent on a real host folder mounted as C:, beside a folder that
// no program may see or change. No call takes the host program down.
// Input: calls of 8 bytes each: function, a, x, (unused), b (word), c (word).
#include <vector>

#include "child_program.hpp"
#include "platform/emulated/kernel/dos_image.hpp"

namespace {

constexpr size_t call_size = 8;
constexpr size_t max_calls = 1024;

// The program's layout from 100h: a jump over the table of the segments
// that 48h gave, and the file names.
constexpr uint16_t table = 0x102;
constexpr uint16_t table_entries = 8;
constexpr const char* names[] = {"FILE.TXT", "NEW.TXT", "SUB\\X.DAT", "NUL", "CON"};
constexpr uint16_t names_start = table + table_entries * 2;

class Program {
  public:
    Program() {
        code_ = {0xEB, 0x00};  // jmp over the data; its distance is set below
        code_.resize(names_start - 0x100, 0);
        for (const char* name : names) {
            name_offsets_.push_back(static_cast<uint16_t>(0x100 + code_.size()));
            for (const char* c = name; *c != 0; ++c) code_.push_back(static_cast<uint8_t>(*c));
            code_.push_back(0);
        }
        code_[1] = static_cast<uint8_t>(code_.size() - 2);
        // Keep 128 KiB (ES is the prefix at the start), so that 48h finds
        // memory; DS is a buffer segment 64 KiB above the prefix.
        word(0xBB, 0x2000);
        bytes({0xB4, 0x4A, 0xCD, 0x21});
        bytes({0x8C, 0xC8});  // mov ax,cs
        word(0x05, 0x1000);   // add ax,1000h
        bytes({0x8E, 0xD8});  // mov ds,ax
    }

    void add(const uint8_t* call) {
        const uint8_t function = call[0] % 11;
        const uint8_t a = call[1];
        const uint8_t x = call[2];
        const auto b = static_cast<uint16_t>(call[4] | call[5] << 8);
        const auto c = static_cast<uint16_t>(call[6] | call[7] << 8);
        switch (function) {
            case 0:  // force duplicate
                word(0xBB, handle(a));
                word(0xB9, handle(x));
                dos(0x46);
                break;
            case 1:  // duplicate
                word(0xBB, handle(a));
                dos(0x45);
                break;
            case 2:  // close
                word(0xBB, handle(a));
                dos(0x3E);
                break;
            case 3:  // read
            case 4:  // write
                word(0xBB, handle(a));
                word(0xB9, b);
                word(0xBA, c);
                dos(function == 3 ? 0x3F : 0x40);
                break;
            case 5:  // seek, origin 3 too
                word(0xBB, handle(a));
                word(0xB9, b);
                word(0xBA, c);
                word(0xB8, static_cast<uint16_t>(0x4200 | (x & 3)));
                bytes({0xCD, 0x21});
                break;
            case 6:  // allocate; the segment goes into the table
                word(0xBB, b);
                dos(0x48);
                bytes({0x72, 0x04, 0x2E, 0xA3});  // jc over; mov cs:[entry],ax
                little(entry(a));
                break;
            case 7:  // free
                block(a, x, c);
                dos(0x49);
                break;
            case 8:  // resize
                block(a, x, c);
                word(0xBB, b);
                dos(0x4A);
                break;
            case 9:  // open, any access and sharing bits
                with_name(a % 5, [&] { word(0xB8, static_cast<uint16_t>(0x3D00 | (x & 0x73))); });
                break;
            case 10:  // create, with attributes
                with_name(a % 4, [&] {
                    word(0xB9, x & 0x27);
                    bytes({0xB4, 0x3C});
                });
                break;
        }
    }

    std::vector<uint8_t> finish() {
        word(0xB8, 0x4C00);
        bytes({0xCD, 0x21});
        return code_;
    }

  private:
    // Mostly the 20 slots and a few past them; sometimes any word.
    static uint16_t handle(uint8_t v) {
        return v < 0xE0 ? static_cast<uint16_t>(v % 24) : static_cast<uint16_t>(0xFF00 | v);
    }
    static uint16_t entry(uint8_t a) {
        return static_cast<uint16_t>(table + (a % table_entries) * 2);
    }

    // ES: a segment from the table (0 where 48h gave none) or any word.
    void block(uint8_t a, uint8_t x, uint16_t segment) {
        if (x & 1) {
            word(0xB8, segment);
            bytes({0x8E, 0xC0});  // mov es,ax
        } else {
            bytes({0x2E, 0x8E, 0x06});  // mov es,cs:[entry]
            little(entry(a));
        }
    }

    // DS:DX the name, set up by `load` (AX, or CX and AH), then INT 21h.
    template <typename Load>
    void with_name(int index, Load load) {
        bytes({0x1E, 0x0E, 0x1F});  // push ds; push cs; pop ds
        word(0xBA, name_offsets_[static_cast<size_t>(index)]);
        load();
        bytes({0xCD, 0x21, 0x1F});  // int 21h; pop ds
    }

    void dos(uint8_t function) { bytes({0xB4, function, 0xCD, 0x21}); }
    void word(uint8_t opcode, uint16_t value) {
        code_.push_back(opcode);
        little(value);
    }
    void little(uint16_t value) {
        code_.push_back(static_cast<uint8_t>(value));
        code_.push_back(static_cast<uint8_t>(value >> 8));
    }
    void bytes(std::initializer_list<uint8_t> list) { code_.insert(code_.end(), list); }

    std::vector<uint8_t> code_;
    std::vector<uint16_t> name_offsets_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    static fuzz::ProgramFolders folders("some text of the file");
    if (size / call_size > max_calls) return 0;
    Program program;
    for (size_t at = 0; at + call_size <= size; at += call_size) program.add(input + at);
    const std::vector<uint8_t> image = program.finish();
    FUZZ_CHECK(image.size() <= platform::emulated::max_com_size);
    folders.fill_inside(image.data(), image.size());
    fuzz::run_child_program(folders, "typed keys for the reads of handle 0\r");
    return 0;
}
