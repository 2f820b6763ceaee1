// SPDX-License-Identifier: GPL-2.0-or-later
// TAILDUMP.COM: appends to C:\TAILS.BIN what its parent handed it: the command
// tail at 80h (count byte, text and CR) and the first 12 bytes of the first
// default FCB at 5Ch (drive, name, extension). Ends with return code 0.
    .code16
    .section .text.start, "ax"
    .globl _start
_start:
    movw $0x3D01, %ax               // open for writing
    movw $file_name, %dx
    int $0x21
    jnc 1f
    movb $0x3C, %ah                 // or create it
    xorw %cx, %cx
    int $0x21
    jc 9f
1:  movw %ax, %bx
    movw $0x4202, %ax               // to the end of the file
    xorw %cx, %cx
    xorw %dx, %dx
    int $0x21
    movb 0x80, %cl                  // count byte, text, CR
    xorb %ch, %ch
    addw $2, %cx
    movw $0x80, %dx
    movb $0x40, %ah
    int $0x21
    movw $12, %cx                   // drive, name and extension of the FCB
    movw $0x5C, %dx
    movb $0x40, %ah
    int $0x21
    movb $0x3E, %ah                 // close
    int $0x21
9:  movw $0x4C00, %ax
    int $0x21

file_name:
    .asciz "C:\\TAILS.BIN"
