; Writes "line" and a new line 20 times through 09h, then returns.
        org 100h
        mov cx, 20
.again: mov dx, text
        mov ah, 09h
        int 21h
        loop .again
        ret
text:   db "line", 13, 10, "$"
