; Stuffs F1 (3B00h) and 'z' (2C7Ah) into the BIOS's keyboard ring by writing
; them at its tail and moving the tail on, as installers do; then the status
; call sees F1, INT 16h 00h reads it and DOS's 08h reads 'z'. Ends with 0, or
; the number of the step that went wrong.
        org 100h
        push ds
        mov ax, 40h
        mov ds, ax
        mov bx, [1Ch]
        mov word [bx], 3B00h
        mov word [bx + 2], 2C7Ah
        add bx, 4
        mov [1Ch], bx
        pop ds
        mov al, 1
        mov ah, 1
        int 16h
        jz fail
        cmp ax, 3B00h
        jne fail
        mov al, 2
        xor ah, ah
        int 16h
        cmp ax, 3B00h
        jne fail
        mov ah, 8
        int 21h
        cmp al, 'z'
        mov al, 3
        jne fail
        mov ah, 1
        int 16h
        mov al, 4
        jnz fail
        xor al, al
fail:   mov ah, 4Ch
        int 21h
