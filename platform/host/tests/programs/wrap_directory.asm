; Puts "NEWDIR" at FFFFh:1010h, past 1 MiB, makes that directory and
; changes into it, then reads the current directory back into FFFFh:1010h.
; Ends with its first byte as the CPU reads it.
        org 100h
        mov ax, 0FFFFh
        mov es, ax
        mov di, 1010h
        mov si, path
        mov cx, 7
        rep movsb
        mov ds, ax
        mov ah, 39h
        mov dx, 1010h
        int 21h
        mov ah, 3Bh
        mov dx, 1010h
        int 21h
        mov ah, 47h
        mov si, 1010h
        xor dx, dx                  ; the current drive
        int 21h
        mov al, [1010h]
        mov ah, 4Ch
        int 21h
path:   db "NEWDIR", 0
