; Reads a line with 0Ah into a buffer of 10: the length, the text and its CR
; behind it. Ends with AL = the byte behind the text.
        org 100h
        mov ah, 0Ah
        mov dx, buffer
        int 21h
        xor bx, bx
        mov bl, [buffer + 1]
        mov al, [buffer + 2 + bx]
        mov ah, 4Ch
        int 21h
buffer: db 10, 0FFh
        times 11 db 0FFh
