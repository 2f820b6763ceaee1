; Jumps to F000h:0102h, the IRET of INT 40h's entry, without its INT.
        org 100h
        jmp 0F000h:0102h
