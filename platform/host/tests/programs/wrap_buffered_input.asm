; Reads a line (0Ah) into a buffer of 10 bytes at FFFFh:1010h, past 1 MiB.
; Ends with the line's first byte as the CPU reads it, at 1012h.
        org 100h
        mov ax, 0FFFFh
        mov ds, ax
        mov byte [1010h], 10
        mov ah, 0Ah
        mov dx, 1010h
        int 21h
        mov al, [1012h]
        mov ah, 4Ch
        int 21h
