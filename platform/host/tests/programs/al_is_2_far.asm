; A routine of 3 bytes, called far, that gives AL=2.
        mov al, 2
        retf
