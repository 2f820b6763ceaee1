; Sets TF with the default INT 1 vector: the trap after the next
; instruction ends the program, whose own end would give 7.
        org 100h
        pushf
        pop ax
        or ah, 1
        push ax
        popf
        nop
        mov ax, 4C07h
        int 21h
