; Takes INT 23h and loops for ever; the handler ends the program with 2Ah.
        org 100h
        mov ax, 2523h
        mov dx, handler
        int 21h
        jmp $
handler:
        mov ax, 4C2Ah
        int 21h
