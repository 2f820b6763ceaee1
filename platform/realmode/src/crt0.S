// SPDX-License-Identifier: GPL-2.0-or-later
// Start-up code of a COM program: DOS enters at 100h with CS = DS = ES = SS
// pointing to the program segment prefix.
    .code16
    .section .text.start, "ax"
    .globl _start
_start:
    cld
    movw %ds, quorlix_program_segment
    // Our own stack (see dos.ld); SS stays DS. 32-bit code addresses the
    // stack through ESP, so its high half is cleared too.
    movl $quorlix_stack_top, %esp
#include "run_entry.inc"

// Read through CS while DS and SS are not yet the program's own again, after
// load and execute.
    .globl quorlix_program_segment
    .globl quorlix_saved_stack_address
quorlix_program_segment:
    .word 0
quorlix_saved_stack_address:
    .word 0
