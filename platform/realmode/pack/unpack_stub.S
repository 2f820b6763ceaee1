// SPDX-License-Identifier: GPL-2.0-or-later
// The loader of a packed small-model EXE (see pack_exe.py). DOS loads it at
// 100h, with the packed image behind it; it checks the memory as the
// program's own start-up code does, copies its decoder and the packed image
// up to RELOCATED (above the program's image and stack, inside the memory
// the program needs anyway), decodes the image from there to 100h and jumps
// to the program's own start at 100h.
//
// The packed image is a run of groups: a flag byte, then one token for each
// of its bits from the lowest, 1 a literal byte, 0 a match of two bytes: the
// low 12 bits the distance back less 1, the high 4 the length less 3.
//
// Defined by the packer: RELOCATED, NEEDED_PARAGRAPHS, IMAGE_END (100h plus
// the unpacked image's size) and PACKED_BYTES.
    .code16
    .text
start:
    // The prefix's word at 2 is the first paragraph past the program's block.
    movw 2, %ax
    movw %ds, %bx
    subw %bx, %ax
    cmpw $NEEDED_PARAGRAPHS, %ax
    jae 1f
    movw $(0x100 + no_memory - start), %dx
    movb $0x09, %ah
    int $0x21
    movw $0x4C08, %ax
    int $0x21
1:  cld
    movw $(0x100 + decoder - start), %si
    movw $RELOCATED, %di
    movw $(decoder_end - decoder + PACKED_BYTES), %cx
    rep movsb
    movw $RELOCATED, %ax
    jmp *%ax

no_memory:
    .ascii "Not enough memory for this program.\r\n$"

// From here on the code runs at RELOCATED and jumps only relative to itself.
decoder:
    movw $(RELOCATED + decoder_end - decoder), %si
    movw $0x100, %di
2:  lodsb
    movb %al, %dl
    movb $8, %dh
3:  cmpw $IMAGE_END, %di
    jae 6f
    shrb $1, %dl
    jnc 4f
    movsb
    jmp 5f
4:  lodsw
    movw %ax, %cx
    shrw $12, %cx
    addw $3, %cx
    andw $0x0FFF, %ax
    incw %ax
    pushw %si
    movw %di, %si
    subw %ax, %si
    // Byte by byte, since a match may overlap the bytes it writes.
    rep movsb
    popw %si
5:  decb %dh
    jnz 3b
    jmp 2b
6:  movw $0x100, %ax
    jmp *%ax
decoder_end:
