; Puts "hi$" at FFFFh:1010h, past 1 MiB, and prints it from there (09h).
; Ends with 0.
        org 100h
        mov ax, 0FFFFh
        mov es, ax
        mov di, 1010h
        mov si, text
        mov cx, 3
        rep movsb
        mov ds, ax
        mov ah, 09h
        mov dx, 1010h
        int 21h
        mov ax, 4C00h
        int 21h
text:   db "hi$"
