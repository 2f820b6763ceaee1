/* SPDX-License-Identifier: GPL-2.0-or-later */
/* A small-model EXE whose code, data and stack share the segment of its
   program segment prefix, as a COM program's do: the 32-byte MZ header names
   FFF0h as CS and SS, which the loader adds to the load segment (the prefix's
   plus 10h), so both come out as the prefix's segment with IP = 100h.

   The header declares only the program's image: whatever follows it in the
   file (the self-extracting archive's ZIP) is not loaded. The loader gives the
   program at least the stack, which lies right behind the image; the start-up
   code checks that the uninitialised data behind the stack fits too. */
OUTPUT_FORMAT(elf32-i386)
OUTPUT_ARCH(i386)
ENTRY(_start)

SECTIONS
{
    .mz_header 0 : AT(0) {
        SHORT(0x5A4D)                               /* "MZ" */
        SHORT(quorlix_file_bytes % 512)             /* bytes in the last page */
        SHORT((quorlix_file_bytes + 511) / 512)     /* 512-byte pages */
        SHORT(0)                                    /* relocations */
        SHORT(2)                                    /* header paragraphs */
        SHORT(quorlix_minimum_paragraphs)           /* beyond the image */
        SHORT(0xFFFF)                               /* as much as there is */
        SHORT(0xFFF0)                               /* SS */
        SHORT(quorlix_stack_top)                    /* SP */
        SHORT(0)                                    /* checksum */
        SHORT(0x0100)                               /* IP */
        SHORT(0xFFF0)                               /* CS */
        SHORT(0x001C)                               /* relocation table */
        SHORT(0)                                    /* overlay */
        LONG(0)
    }
    .text 0x100 : AT(0x20) {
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
    quorlix_image_end = .;
    quorlix_file_bytes = quorlix_image_end - 0x100 + 0x20;

    . = ALIGN(16);
    quorlix_stack_base = .;
    quorlix_stack_top = . + 0x800;
    . = quorlix_stack_top;
    quorlix_minimum_paragraphs = (quorlix_stack_top - quorlix_image_end + 15) / 16;

    .bss (NOLOAD) : {
        quorlix_bss_start = .;
        *(.bss .bss.* .startup_cleared.*)
        *(COMMON)
        quorlix_bss_end = .;
    }
    quorlix_paragraphs_needed = (quorlix_bss_end + 15) / 16;

    /DISCARD/ : {
        *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) *(.group)
    }
}

ASSERT(quorlix_bss_end <= 0xFFF0, "code, data and stack do not fit in one 64 KiB segment")
