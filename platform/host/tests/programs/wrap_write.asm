; Puts "wrap" at FFFFh:1010h, past 1 MiB, and writes it to standard output
; from there. Ends with the count written, 4.
        org 100h
        mov ax, 0FFFFh
        mov es, ax
        mov di, 1010h
        mov si, text
        mov cx, 4
        rep movsb
        mov ds, ax
        mov ax, 4000h
        mov bx, 1
        mov cx, 4
        mov dx, 1010h
        int 21h
        mov ah, 4Ch
        int 21h
text:   db "wrap"
