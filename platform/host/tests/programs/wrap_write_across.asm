; Puts "ab" at FFFFh:000Eh, the last bytes below 1 MiB, and "cd" at
; 0000h:0000h, and writes the 4 bytes from FFFFh:000Eh to standard output.
; Ends with the count written, 4.
        org 100h
        mov ax, 0FFFFh
        mov es, ax
        mov di, 000Eh
        mov si, text
        mov cx, 2
        rep movsb
        xor ax, ax
        mov es, ax
        xor di, di
        mov cx, 2
        rep movsb
        mov ax, 0FFFFh
        mov ds, ax
        mov ax, 4000h
        mov bx, 1
        mov cx, 4
        mov dx, 000Eh
        int 21h
        mov ah, 4Ch
        int 21h
text:   db "abcd"
