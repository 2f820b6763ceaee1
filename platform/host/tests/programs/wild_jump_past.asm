; Jumps to F000h:0800h, past the interrupts' entries.
        org 100h
        jmp 0F000h:0800h
