; SPDX-License-Identifier: GPL-2.0-or-later
; PAGER.COM: what a pager does with its text on standard input: the text
; copied to standard output up to its end, then "--More--" and a keypress
; read from handle 2 (the console, in raw mode), which is the return code.
        cpu 386
        org 100h

        mov ah, 3Fh
.copy:  xor bx, bx
        mov cx, 128
        mov dx, buffer
        mov ah, 3Fh
        int 21h
        jc .asked
        or ax, ax
        jz .asked
        mov cx, ax
        mov bx, 1
        mov ah, 40h
        int 21h
        jmp .copy
.asked: mov ah, 09h
        mov dx, more
        int 21h
        mov ax, 4401h           ; the console raw: one key, no echo
        mov bx, 2
        mov dx, 00A0h
        int 21h
        mov ah, 3Fh
        mov bx, 2
        mov cx, 1
        mov dx, buffer
        int 21h
        mov ah, 09h
        mov dx, got
        int 21h
        mov ah, 02h
        mov dl, [buffer]
        int 21h
        mov ah, 4Ch
        mov al, [buffer]
        int 21h

more:   db "--More--", 13, 10, "$"
got:    db "key=$"
buffer: times 128 db 0
