; SPDX-License-Identifier: GPL-2.0-or-later
; FCBS.COM: the FCB file services on files of the current directory: create,
; sequential, random and block transfers, size, close and open, searches,
; rename and delete with wildcards; a line per call with AL and what the
; call left in the FCB and the transfer area. The case lays out A.DAT,
; B.TXT and the directory SUB first.
    org 100h
%include "say.inc"

; Parses the name at `%1` into the FCB at `%2` (the drive byte first).
%macro parse 2
    mov si, %1
    mov di, %2
    mov ax, 2900h
    int 21h
%endmacro

; Calls FCB service %1 on `fcb` and shows AL.
%macro call_fcb 2
    say %2
    mov dx, fcb
    mov ah, %1
    int 21h
    show_al
%endmacro

%macro show_word 2
    say %1
    mov ax, [%2]
    call hex16
%endmacro

start:
    push ds
    pop es
    mov dx, area
    mov ah, 1Ah
    int 21h
    ; Create NEW.DAT and write three records of ten bytes.
    call clear_fcb
    parse new_name, fcb
    call_fcb 16h, "16 create"
    say " d="
    mov al, [fcb]
    call hex8
    show_word " recsize=", fcb+0Eh
    show_word " size=", fcb+10h
    newline
    mov word [fcb+0Eh], 10
    mov si, records
    mov bp, 3
.write:
    mov di, area
    mov cx, 10
    rep movsb
    call_fcb 15h, "15 write"
    say " record="
    mov al, [fcb+20h]
    call hex8
    show_word " size=", fcb+10h
    newline
    dec bp
    jnz .write
    call_fcb 10h, "10 close"
    newline

    ; Open it again: size and record size as open leaves them.
    call clear_fcb
    parse new_name, fcb
    call_fcb 0Fh, "0F open"
    say " d="
    mov al, [fcb]
    call hex8
    show_word " block=", fcb+0Ch
    show_word " recsize=", fcb+0Eh
    show_word " size=", fcb+10h
    newline
    mov word [fcb+0Eh], 10
    call_fcb 14h, "14 read"
    call show_area
    mov byte [fcb+20h], 2
    call_fcb 14h, "14 read record 2"
    call show_area
    call_fcb 14h, "14 read past the end"
    say " record="
    mov al, [fcb+20h]
    call hex8
    newline
    ; Random read of record 1; a block read of five from record 1.
    mov word [fcb+21h], 1
    mov word [fcb+23h], 0
    call_fcb 21h, "21 random read"
    call show_area
    mov word [fcb+21h], 1
    mov cx, 5
    call_fcb 27h, "27 block read"
    say " cx="
    mov ax, cx
    call hex16
    show_word " random=", fcb+21h
    say " record="
    mov al, [fcb+20h]
    call hex8
    say " "
    mov di, area
    mov cx, 24
    call dump
    newline
    ; 24h: the random record from block 1, record 3.
    mov word [fcb+0Ch], 1
    mov byte [fcb+20h], 3
    say "24 set random"
    mov dx, fcb
    mov ah, 24h
    int 21h
    show_word " random=", fcb+21h
    newline
    ; A random write in the middle, a block write of none to cut the file.
    mov si, replacement
    mov di, area
    mov cx, 10
    rep movsb
    mov word [fcb+21h], 1
    mov word [fcb+23h], 0
    call_fcb 22h, "22 random write"
    newline
    mov word [fcb+21h], 2
    xor cx, cx
    call_fcb 28h, "28 block write of none"
    say " cx="
    mov ax, cx
    call hex16
    show_word " size=", fcb+10h
    newline
    ; The transfer area at FFF8h of the next segment: a record would wrap.
    push ds
    mov ax, ds
    add ax, 1000h
    mov ds, ax
    mov dx, 0FFF8h
    mov ah, 1Ah
    int 21h
    pop ds
    mov byte [fcb+20h], 0
    mov word [fcb+0Ch], 0
    call_fcb 14h, "14 read into a wrapping area"
    say " record="
    mov al, [fcb+20h]
    call hex8
    newline
    mov dx, area
    mov ah, 1Ah
    int 21h
    call_fcb 10h, "10 close"
    newline

    ; 23h on an unopened FCB: records of seven bytes.
    call clear_fcb
    parse new_name, fcb
    mov word [fcb+0Eh], 7
    call_fcb 23h, "23 size"
    show_word " random=", fcb+21h
    newline
    call clear_fcb
    parse missing_name, fcb
    call_fcb 0Fh, "0F open missing"
    newline
    call_fcb 23h, "23 size missing"
    newline

    ; Searches: the names of *.DAT, then every entry of an extended FCB
    ; that asks for directories.
    call clear_fcb
    parse dat_pattern, fcb
    call_fcb 11h, "11 find"
    call show_found
    newline
.next_dat:
    call_fcb 12h, "12 find"
    cmp al, 0
    jne .dat_done
    call show_found
    newline
    jmp .next_dat
.dat_done:
    newline
    call clear_extended
    parse sub_pattern, extended+7
    mov dx, extended
    mov ah, 11h
    int 21h
.next_directory:
    cmp al, 0
    jne .directories_done
    ; only the directory: its name and attributes
    test byte [area+7+1+0Bh], 10h
    jz .not_directory
    say "11 extended found ["
    mov si, area+7+1
    mov cx, 11
    call write_text
    say "] attr="
    mov al, [area+7+1+0Bh]
    call hex8
    say " header="
    mov di, area
    mov cx, 7
    call dump
    newline
.not_directory:
    mov dx, extended
    mov ah, 12h
    int 21h
    jmp .next_directory
.directories_done:

    ; Rename *.DAT to *.BAK (the new name at 10h), then delete *.BAK.
    call clear_fcb
    parse dat_pattern, fcb
    parse bak_pattern, fcb+10h
    call_fcb 17h, "17 rename"
    newline
    call_fcb 17h, "17 rename again"
    newline
    call clear_fcb
    parse bak_pattern, fcb
    call_fcb 13h, "13 delete"
    newline
    call_fcb 13h, "13 delete again"
    newline
    call_fcb 11h, "11 find deleted"
    newline
    mov ax, 4C00h
    int 21h

clear_fcb:
    push di
    push cx
    mov di, fcb
    mov cx, 40
    xor al, al
    rep stosb
    pop cx
    pop di
    ret

clear_extended:
    mov di, extended
    mov cx, 44
    xor al, al
    rep stosb
    mov byte [extended], 0FFh
    mov byte [extended+6], 10h
    ret

; The first ten bytes of the transfer area.
show_area:
    push si
    push cx
    say " "
    mov si, area
    mov cx, 10
    call bracketed
    newline
    pop cx
    pop si
    ret

; The unopened FCB a search left: drive, name, attributes, size.
show_found:
    say " d="
    mov al, [area]
    call hex8
    say " "
    mov si, area+1
    mov cx, 11
    call bracketed
    say " attr="
    mov al, [area+1+0Bh]
    call hex8
    show_word " size=", area+1+1Ch
    ret

%include "lib.inc"
new_name: db "NEW.DAT", 0
missing_name: db "MISSING.DAT", 0
dat_pattern: db "*.DAT", 0
bak_pattern: db "*.BAK", 0
sub_pattern: db "*.*", 0
records: db "0123456789ABCDEFGHIJabcdefghij"
replacement: db "----------"
fcb: times 40 db 0
extended: times 44 db 0
area: times 256 db 0
