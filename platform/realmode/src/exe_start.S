// SPDX-License-Identifier: GPL-2.0-or-later
// Start-up code of a small-model EXE (see exe.ld): DOS enters at 100h with
// CS = DS = ES = SS pointing to the program segment prefix and SP at the top
// of the stack behind the image.
    .code16
    .section .text.start, "ax"
    .globl _start
_start:
    cld
    movw %ds, quorlix_program_segment
    // The stack's high half is cleared for the 32-bit code.
    movl $quorlix_stack_top, %esp
    // The uninitialised data lies beyond what the header asks of the loader:
    // the prefix's word at 2 is the first paragraph past the program's block.
    movw 2, %ax
    movw %ds, %bx
    subw %bx, %ax
    cmpw $quorlix_paragraphs_needed, %ax
    jae 1f
    movw $quorlix_no_memory, %dx
    movb $0x09, %ah
    int $0x21
    movw $0x4C08, %ax
    int $0x21
1:
#include "run_entry.inc"

quorlix_no_memory:
    .ascii "Not enough memory for this program.\r\n$"

    .globl quorlix_program_segment
    .globl quorlix_saved_stack_address
quorlix_program_segment:
    .word 0
quorlix_saved_stack_address:
    .word 0
