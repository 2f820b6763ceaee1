// SPDX-License-Identifier: GPL-2.0-or-later
// COPYFILE.COM: copies the file named first in its command tail to the one
// named second through file handles (3Dh, 3Ch, 3Fh, 40h): "COPYFILE A B",
// or "COPYFILE A CON" to show it. Return code 0; 1 when the first cannot be
// opened, 2 when the second cannot be created, 3 when a read or write fails.
    .code16
    .section .text.start, "ax"
    .globl _start
_start:
    cld
    movw $0x81, %si
    call skip_blanks
    movw %si, %bx                   // the source's name
    call end_word
    call skip_blanks
    movw %si, %cx                   // the target's name
    call end_word
    pushw %cx
    movw %bx, %dx
    movw $0x3D00, %ax               // open the source to read
    int $0x21
    popw %dx
    movb $1, %bl
    jc 9f
    movw %ax, %di
    movb $0x3C, %ah                 // create the target
    xorw %cx, %cx
    int $0x21
    movb $2, %bl
    jc 9f
    movw %ax, %bp
1:  movb $0x3F, %ah                 // read a block
    movw %di, %bx
    movw $0x4000, %cx
    movw $buffer, %dx
    int $0x21
    jc 8f
    testw %ax, %ax
    jz 2f
    movw %ax, %cx                   // and write it
    movb $0x40, %ah
    movw %bp, %bx
    int $0x21
    jc 8f
    cmpw %ax, %cx
    jne 8f
    jmp 1b
2:  movb $0x3E, %ah                 // close both
    movw %bp, %bx
    int $0x21
    movb $0x3E, %ah
    movw %di, %bx
    int $0x21
    xorb %bl, %bl
    jmp 9f
8:  movb $3, %bl
9:  movb %bl, %al
    movb $0x4C, %ah
    int $0x21

// Moves SI past blanks and tabs.
skip_blanks:
    lodsb
    cmpb $' ', %al
    je skip_blanks
    cmpb $9, %al
    je skip_blanks
    decw %si
    ret

// Ends the word at SI with a NUL and moves SI past it; at the tail's CR,
// SI stays on the NUL, which makes any further word empty.
end_word:
    lodsb
    cmpb $13, %al
    je 1f
    cmpb $' ', %al
    je 2f
    cmpb $9, %al
    je 2f
    testb %al, %al
    jne end_word
1:  decw %si
    movb $0, (%si)
    ret
2:  movb $0, -1(%si)
    ret

// The copy buffer: the rest of the program's 64 KiB segment.
    .set buffer, 0x8000
