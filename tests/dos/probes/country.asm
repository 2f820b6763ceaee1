; SPDX-License-Identifier: GPL-2.0-or-later
; COUNTRY.COM: country information (38h, 65h, 66h), the switch character
; (37h), the break flag and its kin (33h), the InDOS flag (34h), the calls
; that a single-user DOS without network or long names answers, and INT 2Fh
; installation checks; a line per call.
    org 100h
%include "say.inc"
start:
    push ds
    pop es
    ; 38h: current country
    say "3800"
    mov ax, 3800h
    mov dx, buffer
    mov bx, 0EEEEh
    int 21h
    result
    say " bx="
    mov ax, bx
    call hex16
    say " info="
    mov di, buffer
    mov cx, 12h
    call dump
    say " | "
    mov di, buffer+16h
    mov cx, 12
    call dump
    newline
    ; the case map routine on a few bytes
    say "casemap"
    mov si, map_bytes
.map:
    lodsb
    or al, al
    jz .mapped
    push si
    call far [buffer+12h]
    pop si
    say ' '
    call hex8
    jmp .map
.mapped:
    newline
    say "3801"
    mov ax, 3801h
    mov dx, buffer
    int 21h
    result
    say " bx="
    mov ax, bx
    call hex16
    newline
    say "38FF bx=0001"
    mov ax, 38FFh
    mov bx, 1
    mov dx, buffer
    int 21h
    result
    newline
    say "3802"
    mov ax, 3802h
    mov dx, buffer
    int 21h
    result
    newline
    ; 65h 01h: extended information
    say "6501"
    mov ax, 6501h
    mov bx, 0FFFFh
    mov dx, 0FFFFh
    mov cx, 41
    mov di, buffer
    int 21h
    result
    say " cx="
    mov ax, cx
    call hex16
    say " info="
    mov di, buffer
    mov cx, 7
    call dump
    say " |"
    mov di, buffer+7
    mov cx, 12h
    call dump
    say " | "
    mov di, buffer+7+16h
    mov cx, 12
    call dump
    newline
    ; 02h, 04h, 05h, 06h, 07h: an ID byte and a far pointer to a table
    mov bp, table_ids
.table:
    mov al, [bp]
    or al, al
    jz .tables_done
    say "65"
    mov al, [bp]
    call hex8
    mov ah, 65h
    mov al, [bp]
    mov bx, 0FFFFh
    mov dx, 0FFFFh
    mov cx, 5
    mov di, buffer
    int 21h
    result
    say " cx="
    mov ax, cx
    call hex16
    say " id="
    mov al, [buffer]
    call hex8
    say " table="
    push es
    les di, [buffer+1]
    mov cx, [es:di]
    mov ax, cx
    call hex16
    say ":"
    add di, 2
    cmp cx, 40
    jbe .short
    mov cx, 40
.short:
    call dump
    pop es
    newline
    inc bp
    jmp .table
.tables_done:
    ; the upper-case table's second half in full
    say "upper"
    mov ax, 6502h
    mov bx, 0FFFFh
    mov dx, 0FFFFh
    mov cx, 5
    mov di, buffer
    int 21h
    push es
    les di, [buffer+1]
    add di, 2
    mov cx, 128
    call dump
    pop es
    newline
    say "collate"
    mov ax, 6506h
    mov bx, 0FFFFh
    mov dx, 0FFFFh
    mov cx, 5
    mov di, buffer
    int 21h
    push es
    les di, [buffer+1]
    add di, 2
    mov cx, 256
    call dump
    pop es
    newline
    ; too small a buffer
    say "6501 cx=0004"
    mov ax, 6501h
    mov bx, 0FFFFh
    mov dx, 0FFFFh
    mov cx, 4
    mov di, buffer
    int 21h
    result
    newline
    say "6502 cx=0004"
    mov ax, 6502h
    mov bx, 0FFFFh
    mov dx, 0FFFFh
    mov cx, 4
    mov di, buffer
    int 21h
    result
    newline
    say "6501 country=0002"
    mov ax, 6501h
    mov bx, 0FFFFh
    mov dx, 2
    mov cx, 41
    mov di, buffer
    int 21h
    result
    newline
    ; 20h: one character
    say "6520"
    mov si, map_bytes
.cap:
    lodsb
    or al, al
    jz .capped
    mov dl, al
    mov ax, 6520h
    int 21h
    say ' '
    mov al, dl
    call hex8
    jmp .cap
.capped:
    newline
    say "6521"
    mov si, text_in
    mov di, text_out
    mov cx, text_end - text_in
    rep movsb
    mov ax, 6521h
    mov dx, text_out
    mov cx, 5
    int 21h
    result
    say " "
    mov di, text_out
    mov cx, text_end - text_in
    call dump
    newline
    say "6522"
    mov si, text_in
    mov di, text_out
    mov cx, text_end - text_in
    rep movsb
    mov ax, 6522h
    mov dx, text_out
    int 21h
    result
    say " "
    mov di, text_out
    mov cx, text_end - text_in
    call dump
    newline
    ; 66h
    say "6601"
    mov ax, 6601h
    int 21h
    result
    say " bx="
    mov ax, bx
    call hex16
    say " dx="
    mov ax, dx
    call hex16
    newline
    say "6602 437"
    mov ax, 6602h
    mov bx, 437
    mov dx, 437
    int 21h
    result
    newline
    say "6602 850"
    mov ax, 6602h
    mov bx, 850
    mov dx, 850
    int 21h
    result
    newline
    ; 37h
    say "3700"
    mov ax, 3700h
    mov dx, 0EEEEh
    int 21h
    say " al="
    call hex8
    say " dl="
    mov al, dl
    call hex8
    newline
    say "3701 '-'"
    mov ax, 3701h
    mov dl, '-'
    int 21h
    say " al="
    call hex8
    mov ax, 3700h
    int 21h
    say " dl="
    mov al, dl
    call hex8
    mov ax, 3701h
    mov dl, '/'
    int 21h
    newline
    ; 33h
    mov bp, break_calls
.brk:
    mov al, [bp]
    cmp al, 0FFh
    je .brk_done
    say "33"
    mov al, [bp]
    call hex8
    mov ah, 33h
    mov al, [bp]
    mov dl, [bp+1]
    mov dh, 0EEh
    mov bx, 0EEEEh
    int 21h
    say " al="
    call hex8
    say " dl="
    mov al, dl
    call hex8
    newline
    add bp, 2
    jmp .brk
.brk_done:
    ; 34h
    say "34"
    mov ah, 34h
    int 21h
    say " indos="
    mov al, [es:bx]
    call hex8
    say " critical="
    mov al, [es:bx-1]
    call hex8
    push ds
    pop es
    newline
    ; 71xxh, 5Dh 0Ah, 5Eh, 5Fh
    mov bp, plain_calls
.plain:
    mov ax, [bp]
    or ax, ax
    jz .plain_done
    say "call "
    call hex16
    mov ax, [bp]
    mov bx, 2
    mov cx, 0
    mov dx, buffer
    mov si, buffer
    mov di, buffer+80h
    stc
    int 21h
    result
    newline
    add bp, 2
    jmp .plain
.plain_done:
    ; INT 2Fh installation checks
    mov bp, multiplex_calls
.mux:
    mov ax, [bp]
    or ax, ax
    jz .mux_done
    say "2F "
    call hex16
    mov ax, [bp]
    int 2Fh
    say " al="
    call hex8
    newline
    add bp, 2
    jmp .mux
.mux_done:
    mov ax, 4C00h
    int 21h
%include "lib.inc"
map_bytes: db 'a', 'Z', 7Fh, 80h, 81h, 82h, 84h, 86h, 87h, 91h, 94h, 0A0h, 0A4h, 0E1h, 0FFh, 0
table_ids: db 2, 4, 5, 6, 7, 0
text_in: db "ab", 81h, "c", 0, "de", 0
text_end:
yes_no: db "yYnNx", 0
break_calls: db 0, 0, 1, 0, 0, 0, 1, 1, 2, 0, 2, 1, 5, 0, 6, 0, 0FFh
plain_calls: dw 7100h, 7139h, 714Eh, 71A0h, 5E00h, 5E02h, 5F02h, 5F00h, 0
multiplex_calls: dw 1600h, 1680h, 1A00h, 4800h, 4A00h, 0AD00h, 0B700h, 0
text_out: times 16 db 0
buffer: times 256 db 0
