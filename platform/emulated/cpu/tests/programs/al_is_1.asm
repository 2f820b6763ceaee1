; Sets AL to 1, the immediate at 101h, and stops.
        org 100h
        mov al, 1
        int 0FFh
