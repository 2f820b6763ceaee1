; BOUND at 103h of 9 against the bounds 0 and 8.
        org 100h
        mov ax, 9
        bound ax, [cs:bounds]
bounds: dw 0, 8
