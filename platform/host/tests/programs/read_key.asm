; Reads a key without echo (08h) and ends with it.
        org 100h
        mov ah, 08h
        int 21h
        mov ah, 4Ch
        int 21h
