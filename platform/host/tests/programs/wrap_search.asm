; Sets the transfer area at FFFFh:1010h, past 1 MiB, and searches for
; IN.TXT. Ends with the first byte of the found name (at 1Eh in the area)
; as the CPU reads it.
        org 100h
        mov ax, 0FFFFh
        mov ds, ax
        mov ah, 1Ah
        mov dx, 1010h
        int 21h
        push cs
        pop ds
        mov ah, 4Eh
        xor cx, cx
        mov dx, name
        int 21h
        mov ax, 0FFFFh
        mov ds, ax
        mov al, [1010h + 1Eh]
        mov ah, 4Ch
        int 21h
name:   db "IN.TXT", 0
