; Takes INT 1, 3 and 4, then sets off each: single step, INT 3 and INTO
; with OF set. Each handler counts in BL and returns; TF is cleared by the
; first. Ends with AL = the count, 3.
        org 100h
        xor bx, bx
        mov ax, 2501h
        mov dx, trap
        int 21h
        mov ax, 2503h
        mov dx, counted
        int 21h
        mov ax, 2504h
        int 21h
        pushf
        pop ax
        or ah, 1
        push ax
        popf
        nop                     ; the trap comes after this
        int3
        mov al, 7Fh
        add al, 1
        into
        mov al, bl
        mov ah, 4Ch
        int 21h
; The single-step handler clears TF in the flags its IRET takes.
trap:   inc bl
        push bp
        mov bp, sp
        and word [bp + 6], 0FEFFh
        pop bp
        iret
counted:
        inc bl
        iret
