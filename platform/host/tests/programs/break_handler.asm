; Takes INT 23h and reads a key: a Ctrl-C goes to the handler, which sets
; the flag and returns with IRET, and the read is made again. Ends with the
; key read plus the flag.
        org 100h
        mov ax, 2523h
        mov dx, handler
        int 21h
        mov ah, 08h
        int 21h
        add al, [flag]
        mov ah, 4Ch
        int 21h
handler:
        mov byte [cs:flag], 1
        iret
flag:   db 0
