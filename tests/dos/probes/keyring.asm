; SPDX-License-Identifier: GPL-2.0-or-later
; KEYRING.COM: the BIOS's keyboard ring in the data area as programs use it:
; its bounds, keys stuffed at the tail (moving the tail on) and read with
; INT 16h, the ring wrapping at its end, and a ring emptied by the program
; (head = tail). Run with no keys typed.
%include "probe.inc"

; Stuffs the word %1 at the tail and moves the tail on, wrapping at the end.
%macro STUFF 1
        mov bx, [es:1Ch]
        mov word [es:bx], %1
        add bx, 2
        cmp bx, [es:82h]
        jb %%in_ring
        mov bx, [es:80h]
%%in_ring:
        mov [es:1Ch], bx
%endmacro

; The zero flag of the last call, as 0040h or 0000h.
%macro ZERO_FLAG 1
        pushf
        pop ax
        and ax, 40h
        NOTE %1, ax
%endmacro

        PROBE_START
        mov ax, 40h
        mov es, ax
        NOTE "start", [es:80h]
        NOTE "end", [es:82h]
        mov ax, [es:1Ah]
        sub ax, [es:1Ch]
        NOTE "empty_at_start", ax

        STUFF 3B00h
        STUFF 2C7Ah
        mov ah, 01h
        int 16h
        mov dx, ax
        ZERO_FLAG "stuffed_status_zero_flag"
        NOTE "stuffed_status", dx
        xor ah, ah
        int 16h
        NOTE "stuffed_read", ax
        mov ah, 10h
        int 16h
        NOTE "stuffed_read_extended", ax
        mov ah, 01h
        int 16h
        ZERO_FLAG "read_out_zero_flag"

        ; At the ring's last word: the second key goes to its first.
        mov word [es:1Ah], 3Ch
        mov word [es:1Ch], 3Ch
        STUFF 1071h
        STUFF 1177h
        NOTE "wrapped_tail", [es:1Ch]
        xor ah, ah
        int 16h
        NOTE "wrapped_first", ax
        xor ah, ah
        int 16h
        NOTE "wrapped_second", ax
        NOTE "wrapped_head", [es:1Ah]

        ; Emptied by the program: the status call finds nothing.
        STUFF 1265h
        mov ax, [es:1Ch]
        mov [es:1Ah], ax
        mov ah, 11h
        int 16h
        ZERO_FLAG "emptied_zero_flag"
        PROBE_END

        PROBE_ROUTINES
