; A BOUND out of range with the default INT 5 vector ends the program, whose
; own end would give 7.
        org 100h
        mov ax, 10
        bound ax, [limits]
        mov ax, 4C07h
        int 21h
limits: dw 0, 5
