; Direct disk access (INT 13h) is not served: the program ends with a
; message.
        org 100h
        mov ax, 0200h
        int 13h
