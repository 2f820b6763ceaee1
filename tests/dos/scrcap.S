// SPDX-License-Identifier: GPL-2.0-or-later
// SCRCAP.COM: stays resident and appends records to C:\SCREENS.BIN:
//   "S" and the 4,000 bytes of the text screen at B800:0000 (character and
//       attribute of each of the 80x25 cells), before DOS carries out each
//       call of function 08h (read key without echo) and each read from
//       standard input with function 3Fh (handle 0);
//   "B" for each bell written with the BIOS teletype (INT 10h, AX 0E07h)
//       while DOS is not busy.
// The harness turns the records into screens of text.
    .code16
    .section .text.start, "ax"
    .globl _start
_start:
    jmp install

dos_hook:
    cmpb $0x08, %ah
    je 2f
    cmpb $0x3F, %ah
    jne 1f
    cmpw $0, %bx
    jne 1f
2:
    pushw %cx
    pushw %dx
    pushw %ds
    pushw %cs
    popw %ds
    movw $screen_tag, %dx
    movw $1, %cx
    call append
    movw $0xB800, %cx
    movw %cx, %ds
    xorw %dx, %dx
    movw $4000, %cx
    call append
    popw %ds
    popw %dx
    popw %cx
1:  ljmp *%cs:previous_dos

video_hook:
    cmpw $0x0E07, %ax
    jne 1f
    pushw %es
    pushw %bx
    lesw %cs:busy_flag, %bx
    cmpb $0, %es:(%bx)
    popw %bx
    popw %es
    jne 1f
    pushw %cx
    pushw %dx
    pushw %ds
    pushw %cs
    popw %ds
    movw $bell_tag, %dx
    movw $1, %cx
    call append
    popw %ds
    popw %dx
    popw %cx
1:  ljmp *%cs:previous_video

// Appends CX bytes at DS:DX to the file; keeps every register.
append:
    pushw %ax
    pushw %bx
    pushw %cx
    pushw %dx
    pushw %ds
    movw %ds, %cs:chunk_segment
    movw %dx, %cs:chunk_offset
    movw %cx, %cs:chunk_length
    pushw %cs
    popw %ds
    movw $0x3D01, %ax               // open for writing
    movw $file_name, %dx
    call dos
    jc 9f
    movw %ax, %bx
    movw $0x4202, %ax               // to the end of the file
    xorw %cx, %cx
    xorw %dx, %dx
    call dos
    movb $0x40, %ah                 // write
    movw %cs:chunk_length, %cx
    movw %cs:chunk_offset, %dx
    movw %cs:chunk_segment, %ds
    call dos
    movb $0x3E, %ah                 // close
    call dos
9:  popw %ds
    popw %dx
    popw %cx
    popw %bx
    popw %ax
    ret

// The previous INT 21h handler, called as an interrupt so that dos_hook is
// not entered again.
dos:
    pushf
    lcall *%cs:previous_dos
    ret

previous_dos:
    .word 0, 0
previous_video:
    .word 0, 0
busy_flag:
    .word 0, 0
chunk_offset:
    .word 0
chunk_segment:
    .word 0
chunk_length:
    .word 0
screen_tag:
    .ascii "S"
bell_tag:
    .ascii "B"
file_name:
    .asciz "C:\\SCREENS.BIN"
resident_end:

install:
    movb $0x3C, %ah                 // create the file empty
    xorw %cx, %cx
    movw $file_name, %dx
    int $0x21
    jc failed
    movw %ax, %bx
    movb $0x3E, %ah
    int $0x21
    movb $0x34, %ah                 // ES:BX = DOS's busy flag
    int $0x21
    movw %bx, busy_flag
    movw %es, busy_flag + 2
    movw $0x3521, %ax               // ES:BX = current INT 21h handler
    int $0x21
    movw %bx, previous_dos
    movw %es, previous_dos + 2
    movw $0x3510, %ax
    int $0x21
    movw %bx, previous_video
    movw %es, previous_video + 2
    movw $0x2521, %ax               // INT 21h = DS:DX
    movw $dos_hook, %dx
    int $0x21
    movw $0x2510, %ax
    movw $video_hook, %dx
    int $0x21
    movw $0x3100, %ax               // stay resident: PSP and hooks
    movw $resident_end + 15, %dx
    shrw $4, %dx
    int $0x21
failed:
    movw $0x4C01, %ax
    int $0x21
