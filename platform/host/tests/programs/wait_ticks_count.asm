; Waits 18 ticks on the BIOS's count at 0040h:006Ch. Ends with 0.
        org 100h
        mov ax, 40h
        mov es, ax
        mov bx, [es:6Ch]
        add bx, 18
again:  mov ax, [es:6Ch]
        cmp ax, bx
        jb again
        ret
