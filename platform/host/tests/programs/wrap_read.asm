; Reads 3 bytes of IN.TXT into FFFFh:1010h, past 1 MiB. Ends with the byte
; the CPU reads at FFFFh:1011h, the file's second.
        org 100h
        mov ax, 3D00h
        mov dx, name
        int 21h
        mov bx, ax
        mov ax, 0FFFFh
        mov ds, ax
        mov ah, 3Fh
        mov cx, 3
        mov dx, 1010h
        int 21h
        mov al, [1011h]
        mov ah, 4Ch
        int 21h
name:   db "IN.TXT", 0
