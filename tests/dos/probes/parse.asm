; SPDX-License-Identifier: GPL-2.0-or-later
; PARSE.COM: parse file name (29h) over a table of texts and options; a
; line per case: options, text, AL, bytes taken, the FCB's drive, name and
; extension. The FCB holds drive 5 and "OLDNAME OLD" before each parse, so
; that what the options keep shows.
    org 100h
%include "say.inc"
start:
    mov bp, cases
next_case:
    mov al, [bp]
    cmp al, 0FFh
    je finished
    push ds
    pop es
    mov si, old_fcb
    mov di, fcb
    mov cx, 12
    rep movsb
    say "29 fl="
    mov al, [bp]
    call hex8
    say ' "'
    lea si, [bp+1]
    mov cx, 0
.length:
    cmp byte [si], 0
    je .measured
    inc si
    inc cx
    jmp .length
.measured:
    lea si, [bp+1]
    call write_text
    say '" al='
    mov al, [bp]
    lea si, [bp+1]
    mov di, fcb
    mov ah, 29h
    int 21h
    call hex8
    say ' used='
    mov ax, si
    sub ax, bp
    dec ax
    call hex8
    say ' d='
    mov al, [fcb]
    call hex8
    say ' ['
    mov si, fcb+1
    mov cx, 11
    call write_text
    say ']'
    newline
    ; to the next case
    lea si, [bp+1]
.skip:
    lodsb
    or al, al
    jnz .skip
    mov bp, si
    jmp next_case
finished:
    mov ax, 4C00h
    int 21h
%include "lib.inc"
old_fcb: db 5, "OLDNAME OLD"
fcb: times 37 db 0
cases:
    db 0, "FOO.TXT", 0
    db 0, "  foo.txt", 0
    db 1, "  foo.txt", 0
    db 1, ";foo.txt", 0
    db 0, ";foo.txt", 0
    db 1, " , foo", 0
    db 1, ";;foo", 0
    db 1, ": foo", 0
    db 0, "c:foo.bar", 0
    db 0, "q:foo.bar", 0
    db 0, "*.*", 0
    db 0, "fo*.t?t", 0
    db 0, "longfilename.extension", 0
    db 0Eh, "foo", 0
    db 0Eh, "", 0
    db 0, "", 0
    db 2, "", 0
    db 8, ".txt", 0
    db 4, ".txt", 0
    db 0, "a.b.c", 0
    db 0, "foo bar", 0
    db 0, "c:", 0
    db 6, "c:", 0
    db 0, "dir\file.txt", 0
    db 0, "foo+bar", 0
    db 0, "foo", 9, "x", 0
    db 0, "z:foo", 0
    db 0, "*", 0
    db 0, "foo.*", 0
    db 0, "a|b", 0
    db 0, "a<b", 0
    db 0, 'a"b', 0
    db 0, "a[b", 0
    db 0, "a]b", 0
    db 0, "a/b", 0
    db 0, 0E9h, "t", 82h, 0
    db 1, "   ", 0
    db 0, "f?o.*", 0
    db 0, "ab*d.x*z", 0
    db 0, ".", 0
    db 0, "c:.", 0
    db 1, "+foo", 0
    db 1, "=foo", 0
    db 1, ".foo", 0
    db 1, "/foo", 0
    db 0, "foo.", 0
    db 0, "foo.tx.t", 0
    db 0, "c:*", 0
    db 0, "1:foo", 0
    db 0, "@:foo", 0
    db 0, "a", 1, "b", 0
    db 0, "a", 7Fh, "b", 0
    db 0, "ab:cd", 0
    db 0FFh
