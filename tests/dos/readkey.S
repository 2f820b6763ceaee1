// SPDX-License-Identifier: GPL-2.0-or-later
// READKEY.COM: reads one key with DOS function 08h and ends with return code
// 0; run under SCREENCAP.COM it records the screen as a program left it.
    .code16
    .section .text.start, "ax"
    .globl _start
_start:
    movb $0x08, %ah
    int $0x21
    movw $0x4C00, %ax
    int $0x21
