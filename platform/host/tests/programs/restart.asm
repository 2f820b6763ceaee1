; Jumps to FFFFh:0000h, as a program restarts the PC.
        org 100h
        jmp 0FFFFh:0000h
