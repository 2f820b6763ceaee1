; The child of the parent tests: ends with 5.
        org 100h
        mov ax, 4C05h
        int 21h
