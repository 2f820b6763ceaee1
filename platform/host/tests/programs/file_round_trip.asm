; Creates OUT.TXT, writes "abc", closes it; opens it, reads the 3 bytes
; back, closes it and writes them to standard output. Ends with the handle
; of the second open.
        org 100h
        mov ah, 3Ch
        xor cx, cx
        mov dx, name
        int 21h
        mov bx, ax
        mov ah, 40h
        mov cx, 3
        mov dx, text
        int 21h
        mov ah, 3Eh
        int 21h
        mov ax, 3D00h
        mov dx, name
        int 21h
        mov bx, ax
        mov si, ax
        mov ah, 3Fh
        mov cx, 3
        mov dx, buffer
        int 21h
        mov ah, 3Eh
        int 21h
        mov ah, 40h
        mov bx, 1
        mov cx, 3
        mov dx, buffer
        int 21h
        mov ax, si
        mov ah, 4Ch
        int 21h
name:   db "OUT.TXT", 0
text:   db "abc"
buffer: times 3 db 0
