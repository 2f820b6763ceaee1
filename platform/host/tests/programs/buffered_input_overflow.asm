; Two 0Ah reads into buffers of 10: the first line is longer, its rest up
; to the line's end is refused. Ends with the first length times 16 plus the
; second.
        org 100h
        mov ah, 0Ah
        mov dx, first
        int 21h
        mov ah, 0Ah
        mov dx, second
        int 21h
        mov al, [first + 1]
        mov cl, 4
        shl al, cl
        add al, [second + 1]
        mov ah, 4Ch
        int 21h
first:  db 10, 0
        times 11 db 0
second: db 10, 0
        times 11 db 0
