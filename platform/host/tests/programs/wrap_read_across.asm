; Reads 4 bytes of IN.TXT into FFFFh:000Eh, across 1 MiB. Ends with the
; byte the CPU reads at 0000h:0001h, the file's fourth.
        org 100h
        mov ax, 3D00h
        mov dx, name
        int 21h
        mov bx, ax
        mov ax, 0FFFFh
        mov ds, ax
        mov ah, 3Fh
        mov cx, 4
        mov dx, 000Eh
        int 21h
        xor ax, ax
        mov ds, ax
        mov al, [0001h]
        mov ah, 4Ch
        int 21h
name:   db "IN.TXT", 0
