; Sets the transfer area at FFFFh:FFF0h and searches for IN.TXT: the found
; name, at 1Eh in the area, wraps within the segment to FFFFh:000Eh. Ends
; with the byte the CPU reads there.
        org 100h
        mov ax, 0FFFFh
        mov ds, ax
        mov ah, 1Ah
        mov dx, 0FFF0h
        int 21h
        push cs
        pop ds
        mov ah, 4Eh
        xor cx, cx
        mov dx, name
        int 21h
        mov ax, 0FFFFh
        mov ds, ax
        mov al, [000Eh]
        mov ah, 4Ch
        int 21h
name:   db "IN.TXT", 0
