; Divides by zero with the default INT 0 vector: the program ends with a
; message.
        org 100h
        xor ax, ax
        div al
