/* SPDX-License-Identifier: GPL-2.0-or-later */
/* A COM image: one segment, loaded at offset 100h behind the program segment
   prefix. The uninitialised data is not stored in the file; the stack's
   1,024 bytes (platform::stack_paragraphs) begin at the first paragraph
   boundary behind it; start-up keeps 512 bytes past their end. */
OUTPUT_FORMAT(elf32-i386)
OUTPUT_ARCH(i386)
ENTRY(_start)

SECTIONS
{
    . = 0x100;
    .text : {
        KEEP(*(.text.start))
        *(.text .text.*)
    }
    .rodata : {
        *(.rodata .rodata.*)
    }
    .data : {
        *(.data .data.*)
        . = ALIGN(4);
        quorlix_init_array_start = .;
        KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*) .init_array))
        quorlix_init_array_end = .;
    }
    .bss (NOLOAD) : {
        quorlix_bss_start = .;
        *(.bss .bss.* .startup_cleared.*)
        *(COMMON)
        quorlix_bss_end = .;
    }
    . = ALIGN(16);
    quorlix_stack_base = .;
    quorlix_stack_top = . + 0x400;

    /DISCARD/ : {
        *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) *(.group)
    }
}

ASSERT(quorlix_stack_top <= 0xFFFE, "code, data and stack do not fit in one 64 KiB segment")
