; Direct console output and input (06h), a long-name call, an installation
; check and the InDOS flag, each a line under its own number.
        org 100h
        mov dl, 41h
        mov ah, 06h
        int 21h
        mov dl, 0FFh
        mov ah, 06h
        int 21h
        mov ax, 7139h
        stc
        int 21h
        mov ax, 1600h
        int 2Fh
        mov ah, 34h
        int 21h
        mov al, [es:0]          ; the critical error flag
        mov ah, 4Ch
        int 21h
