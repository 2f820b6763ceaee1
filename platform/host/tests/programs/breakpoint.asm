; INT 3 (CCh) with the default vector ends the program, whose own end would
; give 7.
        org 100h
        int3
        mov ax, 4C07h
        int 21h
