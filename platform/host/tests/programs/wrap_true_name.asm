; Gives the true name of IN.TXT (60h) into FFFFh:1010h, past 1 MiB. Ends
; with its first byte, the drive's letter, as the CPU reads it.
        org 100h
        mov ah, 60h
        mov si, name
        mov bx, 0FFFFh
        mov es, bx
        mov di, 1010h
        int 21h
        mov ds, bx
        mov al, [1010h]
        mov ah, 4Ch
        int 21h
name:   db "IN.TXT", 0
