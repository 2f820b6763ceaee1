; Takes INT 60h, sets IF and calls it: the handler finds IF and TF cleared,
; as the CPU delivers an interrupt. Ends with AL bit 1 = IF, bit 0 = TF as
; the handler saw them.
        org 100h
        mov ax, 2560h
        mov dx, handler
        int 21h
        sti
        int 60h
handler:
        pushf
        pop ax
        mov al, ah
        and al, 3
        mov ah, 4Ch
        int 21h
