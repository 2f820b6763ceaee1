; Writes "A" through the BIOS teletype and ends with 0.
        org 100h
        mov ax, 0E41h
        int 10h
        mov ax, 4C00h
        int 21h
