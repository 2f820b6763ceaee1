; Calls the unknown function EEh with AL=55h and the carry clear: AL comes
; back 00h, AH and the carry as they were. Ends with AH (EEh), 7 when the
; carry was set or AL not cleared.
        org 100h
        mov ax, 0EE55h
        clc
        int 21h
        jc .wrong
        or al, al
        jnz .wrong
        mov al, ah
        mov ah, 4Ch
        int 21h
.wrong: mov ax, 4C07h
        int 21h
