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
    // DOS does not clear memory.
    movw $quorlix_bss_start, %di
    movw $quorlix_bss_end, %cx
    subw %di, %cx
    xorb %al, %al
    rep stosb
    // Constructors of static objects, should there be any.
    movw $quorlix_init_array_start, %si
1:  cmpw $quorlix_init_array_end, %si
    jae 2f
    calll *(%si)
    addw $4, %si
    jmp 1b
2:  calll quorlix_entry
    movw $0x4C00, %ax
    int $0x21

// Read through CS while DS and SS are not yet the program's own again, after
// load and execute.
    .globl quorlix_program_segment
    .globl quorlix_saved_stack_address
quorlix_program_segment:
    .word 0
quorlix_saved_stack_address:
    .word 0
