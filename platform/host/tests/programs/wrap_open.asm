; Puts "IN.TXT" at FFFFh:1010h, past 1 MiB, and opens the file so named.
; Ends with the handle, 3.
        org 100h
        mov ax, 0FFFFh
        mov es, ax
        mov di, 1010h
        mov si, name
        mov cx, 7
        rep movsb
        mov ds, ax
        mov ax, 3D00h
        mov dx, 1010h
        int 21h
        mov ah, 4Ch
        int 21h
name:   db "IN.TXT", 0
