// SPDX-License-Identifier: GPL-2.0-or-later
// VIDPROBE.COM X: draws case X (the first letter of its tail) through one way
// of writing on the screen, then writes C:\VIDEO.BIN:
//   64 bytes of results (words the case kept, then INT 10h 0Fh's AX and BX
//       and 03h's CX and DX for the active page),
//   the BIOS data from 0040:0049 to 0040:008A (66 bytes),
//   16,384 bytes of video memory (B000h in mode 7, else B800h).
// The harness compares the file from DOSBox with the emulated PC's.
    .code16
    .section .text.start, "ax"
    .globl _start

// INT 10h with AX, BX, CX and DX.
.macro video ax_value, bx_value=0, cx_value=0, dx_value=0
    movw $\ax_value, %ax
    movw $\bx_value, %bx
    movw $\cx_value, %cx
    movw $\dx_value, %dx
    int $0x10
.endm

// Cursor of page `page` to `row`, `column`.
.macro cursor page, row, column
    video 0x0200, (\page << 8), 0, ((\row << 8) | \column)
.endm

// Teletype of the string at `label` (NUL-ended).
.macro teletype label
    movw $\label, %si
    call teletype_string
.endm

_start:
    movw $results, result_at
    movb 0x82, %al                  // the letter behind the blank
    subb $'a', %al
    cmpb $(case_count), %al
    jae finish
    xorb %ah, %ah
    shlw $1, %ax
    movw %ax, %bx
    call *cases(%bx)
finish:
    movb $0x0F, %ah
    int $0x10
    call keep
    movw %bx, %ax
    call keep
    movb $0x03, %ah
    int $0x10
    movw %cx, %ax
    call keep
    movw %dx, %ax
    call keep
    call dump
    movw $0x4C00, %ax
    int $0x21

cases:
    .word case_teletype, case_repeat, case_scroll, case_pages, case_direct
    .word case_dos, case_string, case_forty, case_mono, case_fifty
    .word case_twenty_eight, case_state
    .set case_count, (. - cases) / 2

// Keeps AX in the next word of the results.
keep:
    pushw %bx
    movw result_at, %bx
    movw %ax, (%bx)
    addw $2, result_at
    popw %bx
    ret

teletype_string:
    lodsb
    testb %al, %al
    jz 1f
    movb $0x0E, %ah
    xorw %bx, %bx
    int $0x10
    jmp teletype_string
1:  ret

// Fills the screen's rows with letters, each row's own letter and
// attribute, through 09h.
fill_rows:
    xorb %dh, %dh
1:  movb $0x02, %ah
    xorb %bh, %bh
    xorb %dl, %dl
    int $0x10
    movb $0x09, %ah
    movb %dh, %al
    addb $'A', %al
    movb %dh, %bl
    addb $0x17, %bl
    movw $80, %cx
    int $0x10
    incb %dh
    cmpb $25, %dh
    jb 1b
    ret

case_teletype:
    video 0x0003
    cursor 0, 24, 0
    video 0x0920, 0x001F, 80        // the bottom row blue
    cursor 0, 0, 0
    teletype text_controls
    cursor 0, 10, 70
    teletype text_long
    cursor 0, 24, 60
    teletype text_long              // wraps on the bottom row: a scroll
    ret

case_repeat:
    video 0x0003
    cursor 0, 2, 75
    video 0x0941, 0x004E, 10        // over the row's end
    cursor 0, 3, 0
    video 0x0A42, 0x0000, 3         // the attributes stay
    cursor 0, 5, 10
    video 0x090D, 0x0071, 4         // a control byte is a glyph
    cursor 0, 24, 78
    video 0x0943, 0x002F, 500       // stops at the end, no scroll
    ret

case_scroll:
    video 0x0003
    call fill_rows
    video 0x0602, 0x1E00, 0x0205, 0x0A28
    video 0x0703, 0x4F00, 0x0C00, 0x144F
    video 0x0600, 0x7000, 0x1646, 0x184F
    video 0x0601, 0x2A00, 0x053C, 0x63C8  // bottom and right past the screen
    video 0x0702, 0x1300, 0x0000, 0x0101
    ret

case_pages:
    video 0x0003
    teletype text_short
    video 0x0501
    cursor 1, 3, 4
    video 0x0950, 0x013C, 5
    teletype text_short             // on the active page, 1
    cursor 2, 7, 8
    video 0x0300, 0x0100
    movw %dx, %ax
    call keep
    video 0x0300, 0x0200
    movw %dx, %ax
    call keep
    video 0x0500
    teletype text_short
    ret

case_direct:
    video 0x0003
    pushw %es
    movw $0xB800, %ax
    movw %ax, %es
    movw $(10 * 160 + 20), %di
    movw $text_cells, %si
    movw $8, %cx
    cld
    rep movsw
    movw $0x0040, %ax
    movw %ax, %es
    movw $0x050A, %es:0x50          // the cursor at row 5, column 10
    popw %es
    teletype text_short
    ret

case_dos:
    video 0x0003
    call fill_rows
    cursor 0, 0, 0
    movb $0x09, %ah
    movw $text_dollar, %dx
    int $0x21
    movb $0x02, %ah
    movb $'x', %dl
    int $0x21
    movb $0x40, %ah
    movw $1, %bx
    movw $(text_long_end - text_long), %cx
    movw $text_long, %dx
    int $0x21
    ret

case_string:
    video 0x0003
    pushw %es
    pushw %ds
    popw %es
    movw $text_short, %bp
    video 0x1300, 0x001E, 5, 0x0203       // attribute BL, the cursor stays
    movw $text_short, %bp
    video 0x1301, 0x002F, 5, 0x0403       // the cursor moves
    movw $text_pairs, %bp
    video 0x1302, 0x0000, 4, 0x064E       // character and attribute pairs
    movw $text_pairs, %bp
    video 0x1303, 0x0000, 4, 0x1800       // pairs, the cursor moves
    movw $text_controls, %bp
    video 0x1301, 0x0047, 12, 0x0A00      // controls act
    popw %es
    ret

case_forty:
    video 0x0001
    call fill_rows
    cursor 0, 24, 30
    teletype text_long
    ret

case_mono:
    video 0x0007
    cursor 0, 3, 3
    video 0x0941, 0x0070, 5
    cursor 0, 4, 3
    video 0x0942, 0x0001, 5
    cursor 0, 24, 70
    teletype text_long
    ret

case_fifty:
    video 0x0003
    video 0x1112, 0x0000
    cursor 0, 49, 70
    video 0x0958, 0x001E, 5
    teletype text_long
    video 0x1130, 0x0300
    movw %cx, %ax
    call keep
    movw %dx, %ax
    call keep
    ret

case_twenty_eight:
    video 0x0003
    video 0x1111, 0x0000
    cursor 0, 27, 0
    teletype text_long
    ret

case_state:
    video 0x0003
    video 0x0100, 0, 0x2000              // the cursor off
    video 0x1003, 0x0000                 // blinking off
    cursor 0, 4, 4
    video 0x0959, 0x00CE, 1
    video 0x0800
    call keep
    video 0x1A00
    call keep
    movw %bx, %ax
    call keep
    video 0x1200, 0x0010
    movw %bx, %ax
    call keep
    video 0x0100, 0, 0x0B0C              // another shape
    ret

// C:\VIDEO.BIN: the results, the BIOS data, video memory.
dump:
    movb $0x3C, %ah
    xorw %cx, %cx
    movw $file_name, %dx
    int $0x21
    movw %ax, %bx
    movb $0x40, %ah
    movw $64, %cx
    movw $results, %dx
    int $0x21
    pushw %ds
    movw $0x0040, %ax
    movw %ax, %ds
    movb $0x40, %ah
    movw $66, %cx
    movw $0x49, %dx
    int $0x21
    movw $0xB800, %dx
    cmpb $7, 0x49
    jne 1f
    movw $0xB000, %dx
1:  movw %dx, %ds
    movb $0x40, %ah
    movw $16384, %cx
    xorw %dx, %dx
    int $0x21
    popw %ds
    movb $0x3E, %ah
    int $0x21
    ret

text_controls:
    .asciz "Hello\r\nWorld\b\b!\x07\r\n\ttab"
text_long:
    .ascii "The quick brown fox jumps over the lazy dog, twice."
text_long_end:
    .byte 0
text_short:
    .asciz "Short"
text_dollar:
    .ascii "DOS line\r\nsecond$"
text_pairs:
    .byte 'p', 0x1C, 'a', 0x2D, 'i', 0x3E, 'r', 0x4F
text_cells:
    .byte 'D', 0x1E, 'i', 0x2E, 'r', 0x3E, 'e', 0x4E, 'c', 0x5E, 't', 0x6E, '!', 0xFE, 0, 0x00
file_name:
    .asciz "C:\\VIDEO.BIN"
result_at:
    .word 0
results:
    .fill 64, 1, 0
