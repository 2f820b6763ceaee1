; Creates ..\..\X.TXT from the drive's root: the drive keeps it inside, as
; X.TXT in its root.
        org 100h
        mov ah, 3Ch
        xor cx, cx
        mov dx, name
        int 21h
        mov bx, ax
        mov ah, 3Eh
        int 21h
        mov ax, 4C00h
        int 21h
name:   db "..\..\X.TXT", 0
