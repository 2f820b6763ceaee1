; Terminate and stay resident (31h) is not served: the program ends with a
; message.
        org 100h
        mov ax, 3100h
        int 21h
