; SPDX-License-Identifier: GPL-2.0-or-later
; OVERLAY.EXE: an MZ image of one relocated word, for load overlay (4Bh 03h):
; the word at offset 1 of its code is 1234h plus the relocation factor.
header:
        db "MZ"
        dw (image_end - header) % 512           ; bytes in the last page
        dw (image_end - header + 511) / 512     ; pages
        dw 1                                    ; relocations
        dw 2                                    ; header paragraphs
        dw 0, 0FFFFh                            ; least and most memory
        dw 0, 100h                              ; SS, SP
        dw 0                                    ; checksum
        dw 0, 0                                 ; IP, CS
        dw relocations - header
        dw 0                                    ; overlay number
relocations:
        dw 1, 0                                 ; the word at 0000h:0001h
        times 32 - ($ - header) db 0
code:
        mov ax, 1234h
        mov ax, 4C00h
        int 21h
        db "OVERLAY"
image_end:
