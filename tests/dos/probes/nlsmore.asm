; SPDX-License-Identifier: GPL-2.0-or-later
; NLSMORE.COM: the country and system calls that DOSBox does not answer at
; all (it hangs on them): 65h 23h and A0h-A2h, an unknown 65h ID, 33h and
; 37h subfunctions DOS refuses, and 5Dh 0Ah with the 59h that follows. A
; line per call, as COUNTRY.COM writes them.
    org 100h
%include "say.inc"
start:
    push ds
    pop es
    say "6523"
    mov si, yes_no
.answer:
    lodsb
    or al, al
    jz .answered
    mov dl, al
    mov ax, 6523h
    int 21h
    result
    jmp .answer
.answered:
    newline
    say "65A0"
    mov dl, 84h
    mov ax, 65A0h
    int 21h
    say " dl="
    mov al, dl
    call hex8
    newline
    say "65A1"
    mov si, text_in
    mov di, text_out
    mov cx, text_end - text_in
    rep movsb
    mov ax, 65A1h
    mov dx, text_out
    mov cx, 3
    int 21h
    result
    say " "
    mov di, text_out
    mov cx, text_end - text_in
    call dump
    newline
    say "65A2"
    mov si, text_in
    mov di, text_out
    mov cx, text_end - text_in
    rep movsb
    mov ax, 65A2h
    mov dx, text_out
    int 21h
    result
    say " "
    mov di, text_out
    mov cx, text_end - text_in
    call dump
    newline
    say "6508"
    mov ax, 6508h
    mov bx, 0FFFFh
    mov dx, 0FFFFh
    mov cx, 41
    mov di, buffer
    int 21h
    result
    newline
    say "6503"
    mov ax, 6503h
    mov bx, 0FFFFh
    mov dx, 0FFFFh
    mov cx, 41
    mov di, buffer
    int 21h
    result
    newline
    say "3307"
    mov ax, 3307h
    int 21h
    show_al
    newline
    say "3705"
    mov ax, 3705h
    int 21h
    show_al
    newline
    ; 5Dh 0Ah: the error information that 59h then gives.
    say "5D0A"
    mov ax, 5D0Ah
    mov dx, error_list
    int 21h
    mov ah, 59h
    xor bx, bx
    int 21h
    say " ax="
    call hex16
    say " bx="
    mov ax, bx
    call hex16
    say " ch="
    mov al, ch
    call hex8
    newline
    mov ax, 4C00h
    int 21h
%include "lib.inc"
yes_no: db "yNx", 0
text_in: db "ab", 84h, "c", 0, "de", 0
text_end:
; AX (the error), BX (class and action), CX (locus in CH), then DX, SI, DI,
; DS, ES, a reserved word, the computer and the process.
error_list: dw 0020h, 0A03h, 0200h, 0, 0, 0, 0, 0, 0, 0, 0
text_out: times 16 db 0
buffer: times 64 db 0
