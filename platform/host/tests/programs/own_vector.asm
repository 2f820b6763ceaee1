; Takes INT 60h and calls it: its handler's IRET comes back with AL=2Ah,
; the end's return code.
        org 100h
        mov ax, 2560h
        mov dx, handler
        int 21h
        int 60h
        mov ah, 4Ch
        int 21h
handler:
        mov al, 2Ah
        iret
