; Prints "Hello" through 09h and ends with 7.
        org 100h
        mov dx, text
        mov ah, 09h
        int 21h
        mov ax, 4C07h
        int 21h
text:   db "Hello$"
