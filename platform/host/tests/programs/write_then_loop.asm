; Writes "written" through 09h, then loops for ever with interrupts off.
        org 100h
        mov dx, text
        mov ah, 09h
        int 21h
        cli
        jmp $
text:   db "written$"
