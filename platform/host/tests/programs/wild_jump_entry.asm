; Jumps to F000h:0123h, the number byte of INT 48h's entry: no code.
        org 100h
        jmp 0F000h:0123h
